// The stage music through the whole chain: our loader and sequencer, ticked by the mixer once
// per 10 ms of samples, rendered by FluidSynth. Checks its length, its levels and that its
// sections differ. Set VELDRANE_RENDER_WAV=FILE to keep the rendering as a WAVE to listen to,
// VELDRANE_SOUNDFONT=FILE to render with another soundfont than Debian's default.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "music/Chmidi.h"
#include "platform/sdl/FluidSynth.h"
#include "platform/sdl/SdlAudio.h"

namespace {

constexpr int32_t Rate = platform::SdlAudioHost::SampleRate;

void Put(std::FILE* f, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) std::fputc(static_cast<int>((v >> (8 * i)) & 0xFF), f);
}

void WriteWave(const char* path, const std::vector<int16_t>& samples) {
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return;
  const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
  std::fputs("RIFF", f);
  Put(f, 36 + bytes, 4);
  std::fputs("WAVEfmt ", f);
  Put(f, 16, 4);
  Put(f, 1, 2);
  Put(f, 2, 2);
  Put(f, Rate, 4);
  Put(f, Rate * 4, 4);
  Put(f, 4, 2);
  Put(f, 16, 2);
  std::fputs("data", f);
  Put(f, bytes, 4);
  std::fwrite(samples.data(), 2, samples.size(), f);
  std::fclose(f);
}

double Db(double power) {
  return 10.0 * std::log10(power + 1e-12);
}

TEST(FluidRenderTest, Bgm1IsMusicFromStartToEnd) {
  const char* chosen = std::getenv("VELDRANE_SOUNDFONT");
  const std::string soundFont = chosen ? chosen : platform::FluidSynthesizer::DefaultSoundFont;
  std::FILE* font = std::fopen(soundFont.c_str(), "rb");
  if (!font) GTEST_SKIP() << "no General MIDI soundfont installed";
  std::fclose(font);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  platform::SdlAudioOptions options;
  options.soundFont = soundFont;
  options.headless = true;
  options.manualMix = true;
  auto host = platform::SdlAudioHost::Start(options);
  ASSERT_TRUE(host->HasDevice());

  Chmidi player;
  ASSERT_TRUE(player.Open(false));
  // The mixing here runs far ahead of real time: the song starts once the soundfont is in.
  ASSERT_TRUE(host->WaitForSoundFont());
  ASSERT_TRUE(player.Play("BGM1", false));
  const char* keep = std::getenv("VELDRANE_RENDER_WAV");
  std::vector<int16_t> wave;
  std::vector<float> block(2 * 441);
  std::vector<double> power;  // mean square of each second
  std::vector<double> peak;
  int64_t frames = 0;
  int64_t bent = 0;  // samples the output limiter had to bend
  while (player.playing && frames < 400 * Rate) {
    host->Mix(block.data(), 441);
    for (size_t i = 0; i < block.size(); ++i) {
      const size_t second = static_cast<size_t>((frames + static_cast<int64_t>(i / 2)) / Rate);
      if (power.size() <= second) {
        power.push_back(0);
        peak.push_back(0);
      }
      const double x = block[i];
      power[second] += x * x / (2.0 * Rate);
      peak[second] = std::max(peak[second], std::fabs(x));
      bent += std::fabs(x) > 0.75 ? 1 : 0;
      if (keep) wave.push_back(static_cast<int16_t>(std::lrint(x * 32767.0)));
    }
    frames += 441;
  }
  if (keep) WriteWave(keep, wave);

  const double seconds = static_cast<double>(frames) / Rate;
  EXPECT_GE(seconds, 290.0);
  EXPECT_LE(seconds, 305.0);
  EXPECT_FALSE(player.playing);

  double total = 0;
  double loudest = 0;
  for (size_t s = 0; s < power.size(); ++s) {
    total += power[s] / static_cast<double>(power.size());
    loudest = std::max(loudest, peak[s]);
    if (s % 10 == 0) {
      std::printf("  %3zu s  rms %6.1f dB  peak %5.2f\n", s, Db(power[s]), peak[s]);
    }
    // No second of the song is silent (the first holds only its set-up and first notes).
    if (s >= 1 && s + 1 < power.size()) {
      EXPECT_GT(Db(power[s]), -45.0) << "second " << s;
    }
  }
  std::printf("  whole: rms %.1f dB, peak %.2f, %.4f%% bent\n", Db(total), loudest,
              100.0 * static_cast<double>(bent) / (2.0 * static_cast<double>(frames)));
  EXPECT_GT(Db(total), -28.0);
  EXPECT_LT(Db(total), -10.0);
  EXPECT_LE(loudest, 1.0);
  EXPECT_LT(static_cast<double>(bent) / (2.0 * static_cast<double>(frames)), 0.001);

  // The sections differ: the breakdown (179-192 s) is quieter than the theme after it.
  auto mean = [&](size_t from, size_t to) {
    double sum = 0;
    for (size_t s = from; s < to && s < power.size(); ++s) sum += power[s];
    return Db(sum / static_cast<double>(to - from));
  };
  EXPECT_LT(mean(180, 190), mean(195, 215) - 3.0);
  player.Close();
}

}  // namespace
