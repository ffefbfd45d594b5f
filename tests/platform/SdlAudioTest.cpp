// The SDL audio back end under SDL's dummy driver, mixed by hand: voices converted to the
// device format, overlapping and limited, the MIDI output's timer once per 10 ms of samples,
// and the soft failures (no device, no soundfont).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "music/Chmidi.h"
#include "music/FakeMidi.h"
#include "platform/AudioDevice.h"
#include "platform/MidiOutput.h"
#include "platform/Resources.h"
#include "platform/sdl/FluidSynth.h"
#include "platform/sdl/SdlAudio.h"
#include "support/LoadGate.h"
#include "support/RegisteredResources.h"

namespace {

using platform::SdlAudioHost;

bool HaveSoundFont() {
  std::FILE* f = std::fopen(platform::FluidSynthesizer::DefaultSoundFont, "rb");
  if (f) std::fclose(f);
  return f != nullptr;
}

std::unique_ptr<SdlAudioHost> StartHost(const char* driver, const std::string& soundFont = "",
                                        std::function<void()> beforeSoundFontLoads = nullptr,
                                        int32_t soundVolume = 100, int32_t musicVolume = 100) {
  setenv("SDL_AUDIODRIVER", driver, 1);
  platform::SdlAudioOptions options;
  options.headless = true;
  options.manualMix = true;
  options.soundFont = soundFont;
  options.soundVolume = soundVolume;
  options.musicVolume = musicVolume;
  return SdlAudioHost::Start(options, std::move(beforeSoundFontLoads));
}

// 16-bit mono at 22050 Hz: `n` samples of one value.
std::vector<uint8_t> Constant(size_t n, int16_t value) {
  std::vector<uint8_t> b;
  for (size_t i = 0; i < n; ++i) {
    b.push_back(static_cast<uint8_t>(value & 0xFF));
    b.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
  }
  return b;
}

platform::WaveFormat Mono16() {
  platform::WaveFormat f;
  f.formatTag = platform::WaveFormatPcm;
  f.channels = 1;
  f.samplesPerSec = 22050;
  f.avgBytesPerSec = 44100;
  f.blockAlign = 2;
  f.bitsPerSample = 16;
  return f;
}

std::vector<float> Mix(SdlAudioHost& host, int32_t frames) {
  std::vector<float> out(2 * static_cast<size_t>(frames), 7.0f);
  host.Mix(out.data(), frames);
  return out;
}

class SdlAudioTest : public ::testing::Test {
 protected:
  void TearDown() override { host.reset(); }
  std::unique_ptr<SdlAudioHost> host;
};

TEST_F(SdlAudioTest, VoicesAreConvertedMixedAndEndOnTheirOwn) {
  host = StartHost("dummy");
  ASSERT_TRUE(host->HasDevice());
  std::unique_ptr<platform::AudioDevice> device = platform::OpenAudioDevice();
  ASSERT_NE(device, nullptr);
  // 1000 samples at 22050 Hz: about 2000 frames at the device's 44100.
  const std::vector<uint8_t> samples = Constant(1000, 8192);
  auto voice = device->CreateVoice(Mono16(), samples.data(), static_cast<uint32_t>(samples.size()));
  ASSERT_NE(voice, nullptr);
  auto second = device->DuplicateVoice(*voice);
  ASSERT_NE(second, nullptr);

  std::vector<float> out = Mix(*host, 256);
  for (float s : out) ASSERT_EQ(s, 0.0f);  // nothing plays yet: silence, not what was there

  ASSERT_TRUE(voice->SetPosition(0));
  ASSERT_TRUE(voice->Play());
  out = Mix(*host, 1000);
  EXPECT_NEAR(out[2 * 500], 0.25f, 0.01f);
  EXPECT_EQ(out[2 * 500], out[2 * 500 + 1]);  // mono goes to both sides

  // The duplicate has its own position: started now, it adds on top of the first.
  ASSERT_TRUE(second->SetPosition(0));
  ASSERT_TRUE(second->Play());
  out = Mix(*host, 500);
  EXPECT_NEAR(out[2 * 250], 0.5f, 0.02f);

  // Rewinding the first voice while it sounds starts it again from the beginning.
  ASSERT_TRUE(voice->SetPosition(0));
  out = Mix(*host, 3000);
  EXPECT_NEAR(out[2 * 1000], 0.5f, 0.02f);   // both sound
  EXPECT_NEAR(out[2 * 1700], 0.25f, 0.01f);  // the duplicate has ended
  EXPECT_EQ(out[2 * 2900], 0.0f);            // and then the first
  // 1000 samples at 22050 Hz last 2000 frames at 44100.
  int32_t last = 0;
  for (int32_t i = 0; i < 3000; ++i) {
    if (out[2 * static_cast<size_t>(i)] > 0.1f) last = i;
  }
  EXPECT_NEAR(last, 2000, 16);
  out = Mix(*host, 100);
  EXPECT_EQ(out[0], 0.0f);
}

TEST_F(SdlAudioTest, LoudSumsAreBentBelowFullScale) {
  host = StartHost("dummy");
  auto device = platform::OpenAudioDevice();
  ASSERT_NE(device, nullptr);
  const std::vector<uint8_t> loud = Constant(4000, 30000);
  std::vector<std::unique_ptr<platform::SoundVoice>> voices;
  for (int i = 0; i < 4; ++i) {
    voices.push_back(
        device->CreateVoice(Mono16(), loud.data(), static_cast<uint32_t>(loud.size())));
    ASSERT_NE(voices.back(), nullptr);
    voices.back()->Play();
  }
  const std::vector<float> out = Mix(*host, 2000);
  const float top = out[2 * 1000];
  EXPECT_LE(top, 1.0f);
  EXPECT_GT(top, 0.95f);
  for (float s : out) ASSERT_LE(std::fabs(s), 1.0f);
  // One voice alone is only bent a little.
  voices.resize(1);
  voices[0]->SetPosition(0);
  const std::vector<float> single = Mix(*host, 2000);
  EXPECT_LT(single[2 * 1000], 0.9f);
  EXPECT_GT(single[2 * 1000], 0.8f);
}

// The volumes are linear gains on what is heard: 100 passes every sample bit for bit, 50 halves
// it exactly, 0 adds nothing at all.
TEST_F(SdlAudioTest, TheSoundVolumeScalesEachVoiceAndZeroIsSilence) {
  // Two voices of different lengths, under the limiter's knee, so that a sample's gain shows.
  const std::vector<uint8_t> low = Constant(1000, 6000);
  const std::vector<uint8_t> high = Constant(600, -9000);
  std::vector<std::vector<float>> heard;
  for (int32_t volume : {100, 50, 0}) {
    host = StartHost("dummy", "", nullptr, volume, 100);
    auto device = platform::OpenAudioDevice();
    ASSERT_NE(device, nullptr);
    auto a = device->CreateVoice(Mono16(), low.data(), static_cast<uint32_t>(low.size()));
    auto b = device->CreateVoice(Mono16(), high.data(), static_cast<uint32_t>(high.size()));
    ASSERT_TRUE(a && b);
    a->Play();
    b->Play();
    heard.push_back(Mix(*host, 2500));
    a.reset();
    b.reset();
    device.reset();
    host.reset();
  }
  const std::vector<float>& full = heard[0];
  size_t sounding = 0;
  for (size_t i = 0; i < full.size(); ++i) {
    sounding += full[i] != 0.0f;
    ASSERT_EQ(heard[1][i], full[i] * 0.5f) << i;
    ASSERT_EQ(heard[2][i], 0.0f) << i;
    ASSERT_FALSE(std::signbit(heard[2][i])) << i;
  }
  EXPECT_GT(sounding, 3000u);
}

std::atomic<bool> noteSent{false};
platform::MidiOutput* noteOutput = nullptr;
void SendNote(void*) {
  if (noteSent.exchange(true)) return;
  noteOutput->ShortMessage(0xC0 | 0 << 8);               // piano
  noteOutput->ShortMessage(0x90 | 60 << 8 | 100 << 16);  // middle C
}

// Opens the MIDI output and, once the soundfont is in, starts its 10 ms timer, whose first tick
// sends SendNote's note. A note sent while the soundfont loads is dropped, so every run starts
// from a loaded one.
void StartNoteTimer(SdlAudioHost& host, std::unique_ptr<platform::MidiOutput>* output) {
  *output = platform::OpenMidiOutput();
  ASSERT_NE(*output, nullptr);
  noteOutput = output->get();
  noteSent = false;
  ASSERT_TRUE(host.WaitForSoundFont());
  ASSERT_TRUE((*output)->StartTimer(10, &SendNote, nullptr));
}

TEST_F(SdlAudioTest, TheMusicVolumeScalesTheSynthesizerAndZeroIsSilence) {
  if (!HaveSoundFont()) GTEST_SKIP() << "no General MIDI soundfont installed";
  std::vector<std::vector<float>> heard;
  for (int32_t volume : {100, 50, 0}) {
    host = StartHost("dummy", "", nullptr, 100, volume);
    std::unique_ptr<platform::MidiOutput> output;
    ASSERT_NO_FATAL_FAILURE(StartNoteTimer(*host, &output));
    // Blocks of one tick: the note goes out at the start of the first block, and from there
    // every run renders the same samples.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::vector<float> block;
    while (!noteSent && std::chrono::steady_clock::now() < deadline) block = Mix(*host, 441);
    ASSERT_TRUE(noteSent);
    std::vector<float> song = block;
    for (int i = 0; i < 20; ++i) {
      block = Mix(*host, 441);
      song.insert(song.end(), block.begin(), block.end());
    }
    heard.push_back(song);
    output->StopTimer();
    output.reset();
    host.reset();
  }
  size_t compared = 0;
  for (size_t i = 0; i < heard[0].size(); ++i) {
    ASSERT_EQ(heard[2][i], 0.0f) << i;
    if (std::fabs(heard[0][i]) > 0.75f) continue;  // bent by the limiter
    ASSERT_EQ(heard[1][i], heard[0][i] * 0.5f) << i;
    compared += heard[0][i] != 0.0f;
  }
  EXPECT_GT(compared, 1000u) << "the note was heard at full volume";
}

// --headless: SDL's dummy device takes samples at the real rate and plays them to no one. The
// song's timer still runs on them (the note goes out), but nothing of it is synthesized.
TEST_F(SdlAudioTest, ADeviceThatPlaysToNoOneKeepsTheSongsTimeAndSynthesizesNothing) {
  if (!HaveSoundFont()) GTEST_SKIP() << "no General MIDI soundfont installed";
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  platform::SdlAudioOptions options;
  options.headless = true;
  host = SdlAudioHost::Start(options);
  ASSERT_TRUE(host->HasDevice());
  std::unique_ptr<platform::MidiOutput> output;
  ASSERT_NO_FATAL_FAILURE(StartNoteTimer(*host, &output));
  std::vector<float> song;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while ((!noteSent || song.size() < 2 * 44100) && std::chrono::steady_clock::now() < deadline) {
    const std::vector<float> block = Mix(*host, 441);
    song.insert(song.end(), block.begin(), block.end());
  }
  ASSERT_TRUE(noteSent) << "the song's timer never fired";
  for (size_t i = 0; i < song.size(); ++i) ASSERT_EQ(song[i], 0.0f) << i;
  output->StopTimer();
}

TEST_F(SdlAudioTest, FormatsTheDeviceCannotPlayAreRefused) {
  host = StartHost("dummy");
  auto device = platform::OpenAudioDevice();
  ASSERT_NE(device, nullptr);
  const std::vector<uint8_t> bytes = Constant(64, 100);
  struct Row {
    const char* name;
    platform::WaveFormat format;
    bool plays;
  } rows[] = {
      {"16-bit mono", Mono16(), true},
      {"8-bit stereo", {1, 2, 11025, 22050, 2, 8}, true},
      {"ADPCM", {2, 1, 22050, 11025, 256, 4}, false},
      {"24-bit", {1, 1, 22050, 66150, 3, 24}, false},
      {"no channels", {1, 0, 22050, 0, 0, 16}, false},
      {"block alignment wrong", {1, 2, 22050, 88200, 2, 16}, false},
      {"no rate", {1, 1, 0, 0, 2, 16}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(device->CreateVoice(row.format, bytes.data(), 128) != nullptr, row.plays);
  }
  // An empty data chunk makes a voice that plays nothing.
  auto empty = device->CreateVoice(Mono16(), bytes.data(), 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->Play());
  EXPECT_EQ(Mix(*host, 64)[10], 0.0f);
}

// A sound's samples grow at the device's rate (stereo floats, 352.8 kB a second): a long one,
// above all at a low rate, is cut to its first MaxVoiceSeconds, with a message.
TEST_F(SdlAudioTest, LongSoundsAreCutToTheirFirstSeconds) {
  host = StartHost("dummy");
  auto device = platform::OpenAudioDevice();
  ASSERT_NE(device, nullptr);
  constexpr uint32_t Max = platform::AudioDevice::MaxVoiceSeconds;
  static_assert(Max >= 2 && Max <= 10, "a few seconds");
  struct Row {
    const char* name;
    platform::WaveFormat format;
    uint32_t frames;  // of the sound's own rate
    bool cut;
  } rows[] = {
      {"8-bit mono at 1 kHz, 4 MB", {1, 1, 1000, 1000, 1, 8}, 4u << 20, true},
      {"16-bit mono at 22050 Hz, exactly the limit", Mono16(), Max * 22050, false},
      {"16-bit mono at 22050 Hz, one frame more", Mono16(), Max * 22050 + 1, true},
      {"16-bit stereo at 44100 Hz, a second under",
       {1, 2, 44100, 176400, 4, 16},
       (Max - 1) * 44100,
       false},
      {"8-bit stereo at 96 kHz, a second over",
       {1, 2, 96000, 192000, 2, 8},
       (Max + 1) * 96000,
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Every sample a little above the middle, so that the whole sound is heard.
    std::vector<uint8_t> bytes(static_cast<size_t>(row.frames) * row.format.blockAlign);
    for (size_t i = 0; i < bytes.size(); ++i) {
      bytes[i] = row.format.bitsPerSample == 8 ? 200 : (i % 2 ? 0x20 : 0x00);
    }
    testing::internal::CaptureStderr();
    auto voice = device->CreateVoice(row.format, bytes.data(), static_cast<uint32_t>(bytes.size()));
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(said.find("cut to its first") != std::string::npos, row.cut) << said;
    ASSERT_TRUE(voice->Play());
    // Mixed in whole seconds until it falls silent: the last frame heard gives its length.
    int64_t last = -1;
    for (int64_t second = 0; second <= Max + 1; ++second) {
      const std::vector<float> out = Mix(*host, SdlAudioHost::SampleRate);
      for (int64_t i = 0; i < SdlAudioHost::SampleRate; ++i) {
        if (out[2 * static_cast<size_t>(i)] > 0.1f) last = second * SdlAudioHost::SampleRate + i;
      }
    }
    const int64_t expected =
        row.cut ? int64_t{Max} * SdlAudioHost::SampleRate
                : int64_t{row.frames} * SdlAudioHost::SampleRate / row.format.samplesPerSec;
    // SDL's resampler may drop a few milliseconds at the very end.
    EXPECT_NEAR(static_cast<double>(last + 1), static_cast<double>(expected), 200.0);
  }
}

TEST_F(SdlAudioTest, WithoutADeviceEverythingIsRefusedSoftly) {
  host = StartHost("no-such-driver");
  EXPECT_FALSE(host->HasDevice());
  EXPECT_EQ(platform::OpenAudioDevice(), nullptr);
  std::vector<float> out = Mix(*host, 64);
  EXPECT_EQ(out[5], 0.0f);
}

TEST_F(SdlAudioTest, WithoutASoundFontThereIsNoOutputAndTheMessageGoesToStderr) {
  host = StartHost("dummy", "no/such/font.sf2");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(platform::OpenMidiOutput(), nullptr);
  testing::internal::CaptureStderr();
  platform::ShowMidiError("MIDIマッパーを開けませんでした。");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "veldrane: MIDIマッパーを開けませんでした。\n");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

std::atomic<int32_t> ticks{0};
void CountTick(void*) {
  ++ticks;
}

// The timer keeps to the samples from its start, also while the soundfont is still loading.
TEST_F(SdlAudioTest, TheTimerFiresOncePerTenMillisecondsOfSamples) {
  if (!HaveSoundFont()) GTEST_SKIP() << "no General MIDI soundfont installed";
  std::unique_ptr<platform::MidiOutput> output;
  testing_support::LoadGate gate;  // after the output: it opens before the output waits on it
  host = StartHost("dummy", "", gate.Hook());
  output = platform::OpenMidiOutput();
  ASSERT_NE(output, nullptr);
  gate.WaitForLoads(1);
  ticks = 0;
  ASSERT_TRUE(output->StartTimer(10, &CountTick, nullptr));
  // The first tick comes with the first sample: one second of samples in uneven blocks holds
  // exactly 100 ticks.
  int32_t left = 44100;
  for (int32_t block : {512, 1, 440, 2048, 333}) {
    while (left >= block) {
      Mix(*host, block);
      left -= block;
    }
  }
  Mix(*host, left);
  EXPECT_EQ(ticks.load(), 100);
  output->StopTimer();
  Mix(*host, 4410);
  EXPECT_EQ(ticks.load(), 100);
  gate.Open();
  EXPECT_TRUE(host->WaitForSoundFont());
  EXPECT_EQ(ticks.load(), 100);
}

TEST_F(SdlAudioTest, WithoutADeviceATimerThreadTicks) {
  if (!HaveSoundFont()) GTEST_SKIP() << "no General MIDI soundfont installed";
  std::unique_ptr<platform::MidiOutput> output;
  testing_support::LoadGate gate;  // it ticks while the soundfont loads
  host = StartHost("no-such-driver", "", gate.Hook());
  output = platform::OpenMidiOutput();
  ASSERT_NE(output, nullptr);
  gate.WaitForLoads(1);
  ticks = 0;
  ASSERT_TRUE(output->StartTimer(10, &CountTick, nullptr));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (ticks < 3 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_GE(ticks.load(), 3);
  output->StopTimer();
  const int32_t after = ticks.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(ticks.load(), after);
}

// A song started while the soundfont is still loading keeps time with its start, and its
// set-up reaches the synthesizer once that is ready, so the first note heard is on the right
// instrument, at the right level and place. The song is mixed with the soundfont held back for
// 0.64 s of samples, with the soundfont in from the start, and, to show that the set-up is
// heard, in from the start but without the set-up. (The held synthesizer's chorus and reverb
// run 0.64 s behind, so its output is near the other's, not the same bits.)
TEST_F(SdlAudioTest, TheSongKeepsTimeWhileTheSoundFontLoads) {
  if (!HaveSoundFont()) GTEST_SKIP() << "no General MIDI soundfont installed";
  auto song = [](bool setUp) {
    midi_test::Track t;
    if (setUp) {
      t.Event(0, {0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7});
      t.Event(0, {0xC0, 0x49}).Event(0, {0xB0, 0x07, 0x50}).Event(0, {0xB0, 0x0A, 0x10});
    }
    // A note over before the load ends, its release cut short by "all sound off".
    t.Event(0, {0x90, 0x3C, 0x64}).Event(24, {0x80, 0x3C, 0x00}).Event(24, {0xB0, 0x78, 0x00});
    t.Event(192, {0x90, 0x43, 0x64}).Event(120, {0x80, 0x43, 0x00}).End(0);  // at 1 s
    return midi_test::Smf(0, 120, {t});
  };
  constexpr int32_t Held = 64 * 441;  // 64 ticks
  constexpr int32_t Total = 150 * 441;

  auto play = [&](bool late, bool setUp) {
    platform::RegisterResource("SONG", "MIDI", song(setUp));
    std::vector<float> heard;
    testing_support::LoadGate gate;
    if (!late) gate.Open();
    host = StartHost("dummy", "", gate.Hook());
    {
      Chmidi player;
      EXPECT_TRUE(player.Open(false));
      if (late) {
        gate.WaitForLoads(1);
      } else {
        EXPECT_TRUE(host->WaitForSoundFont());
      }
      EXPECT_TRUE(player.Play("SONG", false));
      for (int32_t done = 0; done < Total; done += 441) {
        if (late && done == Held) {
          EXPECT_GT(player.tracks[0].pendingTicks, 100u) << "the song went on while it loaded";
          gate.Open();
          EXPECT_TRUE(host->WaitForSoundFont());
        }
        const std::vector<float> block = Mix(*host, 441);
        heard.insert(heard.end(), block.begin(), block.end());
      }
      player.Close();
    }
    host.reset();
    platform::ClearRegisteredResources();
    return heard;
  };
  const std::vector<float> late = play(true, true);
  const std::vector<float> ready = play(false, true);
  const std::vector<float> bare = play(false, false);

  auto firstSound = [](const std::vector<float>& a, size_t from) {
    for (size_t i = 2 * from; i < a.size(); ++i) {
      if (std::fabs(a[i]) > 1e-3f) return static_cast<int64_t>(i / 2);
    }
    return int64_t{-1};
  };
  // Each note is heard within a tick of falling due: the first at once, the second in the
  // 100th tick, at frame 99 x 441.
  EXPECT_LT(firstSound(ready, 0), 2 * 441) << "the first note sounds when the soundfont is in";
  const int64_t second = firstSound(ready, 20000);
  EXPECT_GE(second, 99 * 441);
  EXPECT_LT(second, 101 * 441);
  EXPECT_EQ(firstSound(late, 0), second) << "nothing before it, and it comes on time";

  // Loudness of each side from the second note on: level and pan as the song set them.
  auto rms = [&](const std::vector<float>& a, size_t side) {
    double sum = 0;
    size_t n = 0;
    for (size_t i = 2 * static_cast<size_t>(second) + side; i < a.size(); i += 2, ++n) {
      sum += static_cast<double>(a[i]) * a[i];
    }
    return std::sqrt(sum / static_cast<double>(n));
  };
  auto difference = [&](const std::vector<float>& a, const std::vector<float>& b) {
    double sum = 0;
    for (size_t i = 2 * static_cast<size_t>(second); i < a.size(); ++i) {
      sum += (static_cast<double>(a[i]) - b[i]) * (static_cast<double>(a[i]) - b[i]);
    }
    return std::sqrt(sum / static_cast<double>(a.size() - 2 * static_cast<size_t>(second)));
  };
  for (size_t side : {0, 1}) {
    SCOPED_TRACE(side ? "right" : "left");
    EXPECT_NEAR(rms(late, side), rms(ready, side), 0.1 * rms(ready, side));
  }
  EXPECT_GT(rms(ready, 0), 3 * rms(ready, 1)) << "panned left";
  EXPECT_LT(rms(bare, 0), 2 * rms(bare, 1)) << "without the set-up: in the middle";
  // The same instrument: the held mix is far nearer the ready one than the mix without set-up.
  EXPECT_LT(difference(late, ready), 0.2 * difference(bare, ready));
}

}  // namespace
