// The FluidSynth synthesizer while its soundfont is still loading: what it is sent meanwhile
// sets it up as if it had been ready all along, and the notes sent meanwhile are not played.
// Each case renders the same note on a synthesizer held back by a slow load and on one that
// was ready, and on one that never got the set-up, to show that the set-up made a difference.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/sdl/FluidSynth.h"
#include "support/LoadGate.h"

namespace {

using platform::FluidSynthesizer;

constexpr int32_t Rate = 44100;

bool HaveSoundFont() {
  std::FILE* f = std::fopen(FluidSynthesizer::DefaultSoundFont, "rb");
  if (f) std::fclose(f);
  return f != nullptr;
}

// "B0 07 64" for a short message, "sysex F0 .. F7" for a long one.
void Send(FluidSynthesizer& synth, const std::string& text) {
  std::vector<uint8_t> bytes;
  const bool sysex = text.rfind("sysex ", 0) == 0;
  for (size_t i = sysex ? 6 : 0; i + 1 < text.size(); i += 3) {
    bytes.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
  }
  if (sysex) {
    synth.LongMessage(bytes.data(), bytes.size());
  } else {
    synth.ShortMessage(bytes[0] | static_cast<uint32_t>(bytes[1]) << 8 |
                       static_cast<uint32_t>(bytes[2]) << 16);
  }
}

std::vector<float> Render(FluidSynthesizer& synth, int32_t frames) {
  std::vector<float> out(2 * static_cast<size_t>(frames));
  synth.Render(out.data(), frames);
  return out;
}

float Largest(const std::vector<float>& a) {
  float m = 0;
  for (float x : a) m = std::max(m, std::fabs(x));
  return m;
}

float LargestDifference(const std::vector<float>& a, const std::vector<float>& b) {
  float m = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) m = std::max(m, std::fabs(a[i] - b[i]));
  return m;
}

std::unique_ptr<FluidSynthesizer> Ready(const std::vector<std::string>& setUp) {
  auto synth = FluidSynthesizer::Open(FluidSynthesizer::DefaultSoundFont, Rate);
  if (!synth || !synth->WaitLoaded()) return nullptr;
  for (const std::string& m : setUp) Send(*synth, m);
  return synth;
}

TEST(FluidSynthTest, WhatIsSentWhileTheSoundFontLoadsTakesEffectOnceItIsIn) {
  if (!HaveSoundFont()) GTEST_SKIP() << "no General MIDI soundfont installed";
  std::vector<std::string> sweep;
  for (int32_t v = 127; v >= 20; --v) {
    char m[16];
    std::snprintf(m, sizeof m, "B0 07 %02X", v);
    sweep.push_back(m);
  }
  struct Row {
    const char* name;
    std::vector<std::string> setUp;
  } rows[] = {
      {"a program change", {"C0 49 00"}},
      {"volume and pan", {"B0 07 30", "B0 0A 00"}},
      {"a pitch bend over a range set by parameter number",
       {"B0 65 00", "B0 64 00", "B0 06 0C", "B0 26 00", "B0 65 7F", "B0 64 7F", "E0 00 70"}},
      {"a GS reset, then a bank and a program",
       {"sysex F0 41 10 42 12 40 00 7F 00 41 F7", "B0 00 00", "C0 18 00", "B0 5B 00"}},
      {"a volume swept a hundred times", sweep},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    testing_support::LoadGate gate;
    auto late = FluidSynthesizer::Open(FluidSynthesizer::DefaultSoundFont, Rate, nullptr, gate.Hook());
    ASSERT_NE(late, nullptr);
    gate.WaitForLoads(1);
    for (const std::string& m : row.setUp) Send(*late, m);
    EXPECT_FALSE(late->Loaded());
    gate.Open();
    ASSERT_TRUE(late->WaitLoaded());
    auto ready = Ready(row.setUp);
    auto bare = Ready({});
    ASSERT_TRUE(ready && bare);
    std::vector<float> heard[3];
    FluidSynthesizer* synths[3] = {late.get(), ready.get(), bare.get()};
    for (int k = 0; k < 3; ++k) {
      Send(*synths[k], "90 3C 64");
      heard[k] = Render(*synths[k], Rate / 2);
    }
    const float loudest = std::max(Largest(heard[1]), Largest(heard[2]));
    EXPECT_GT(Largest(heard[1]), 1e-4f) << "the note sounds";
    EXPECT_LT(LargestDifference(heard[0], heard[1]), 1e-6f) << "as if the set-up came in time";
    EXPECT_GT(LargestDifference(heard[2], heard[1]), 0.1f * loudest) << "and the set-up is heard";
  }
}

TEST(FluidSynthTest, NotesSentWhileTheSoundFontLoadsAreNotPlayed) {
  if (!HaveSoundFont()) GTEST_SKIP() << "no General MIDI soundfont installed";
  testing_support::LoadGate gate;
  auto late = FluidSynthesizer::Open(FluidSynthesizer::DefaultSoundFont, Rate, nullptr, gate.Hook());
  ASSERT_NE(late, nullptr);
  gate.WaitForLoads(1);
  Send(*late, "C0 49 00");
  Send(*late, "90 3C 64");  // held over the end of the load
  Send(*late, "90 40 64");
  Send(*late, "80 40 00");  // ended before it
  EXPECT_EQ(Largest(Render(*late, 4410)), 0.0f) << "silence while loading";
  late->AllNotesOff();  // a stop while loading is kept as the pedals' release
  gate.Open();
  ASSERT_TRUE(late->WaitLoaded());
  EXPECT_LT(Largest(Render(*late, Rate / 2)), 1e-6f) << "no note sounds after it either";
  // The program change did take effect: the next note is the flute's.
  auto ready = Ready({"C0 49 00"});
  ASSERT_NE(ready, nullptr);
  Render(*ready, Rate / 2);  // both at the same point of their output
  Send(*late, "90 3C 64");
  Send(*ready, "90 3C 64");
  const std::vector<float> a = Render(*late, Rate / 2);
  const std::vector<float> b = Render(*ready, Rate / 2);
  EXPECT_GT(Largest(b), 0.01f);
  EXPECT_LT(LargestDifference(a, b), 1e-6f);
}

}  // namespace
