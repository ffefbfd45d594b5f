// The mixer both audio back ends play through, fed by a converter and a song of the test's own
// so that every sample is known: song and voices summed under both gains and bent by the
// limiter, the song's blocks cut at the timer's ticks, voice positions, ends and duplicates, and
// the device's format checks and its cut of long sounds.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/MidiTimer.h"
#include "platform/SoundMixer.h"

namespace {

using platform::MixerDevice;
using platform::MixerMusic;
using platform::MixerSamples;
using platform::SoundMixer;
using platform::SoundVoice;
using platform::WaveFormat;

constexpr int32_t Rate = 44100;

// What the converter below saw last, and whether it is to fail.
std::vector<uint32_t> convertedBytes;
bool failConversion = false;

// Each source block becomes rate / source rate frames (a whole number in every test) of its
// first byte over 64 on the left, and the same negated on the right.
bool Convert(const WaveFormat& format, const uint8_t* samples, uint32_t bytes, int32_t rate,
             MixerSamples* out) {
  convertedBytes.push_back(bytes);
  if (failConversion) return false;
  const uint32_t repeat = static_cast<uint32_t>(rate) / format.samplesPerSec;
  for (uint32_t at = 0; at < bytes; at += format.blockAlign) {
    for (uint32_t r = 0; r < repeat; ++r) {
      out->push_back(samples[at] / 64.0f);
      out->push_back(-samples[at] / 64.0f);
    }
  }
  return true;
}

WaveFormat Pcm(uint16_t channels, uint32_t rate, uint16_t bits) {
  const uint16_t block = static_cast<uint16_t>(channels * bits / 8);
  return WaveFormat{platform::WaveFormatPcm, channels, rate, rate * block, block, bits};
}

// A song of one level (left; the right is its negation) whose log holds each tick as 0 and
// each block rendered as its length.
class Song : public MixerMusic {
 public:
  platform::MidiTimer& Timer() override { return timer; }
  void Render(float* out, int32_t frames) override {
    log.push_back(frames);
    for (int32_t i = 0; i < frames; ++i) {
      out[2 * i] = level;
      out[2 * i + 1] = -level;
    }
  }
  static void OnTick(void* self) { static_cast<Song*>(self)->log.push_back(0); }

  platform::MidiTimer timer{false};
  float level = 0.25f;
  std::vector<int32_t> log;
};

class SoundMixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    convertedBytes.clear();
    failConversion = false;
  }
  // A voice of `frames` frames at the mixer's rate, every one of value byte / 64.
  std::unique_ptr<SoundVoice> Voice(uint8_t byte, size_t frames) {
    const std::vector<uint8_t> bytes(frames, byte);
    return device.CreateVoice(Pcm(1, Rate, 8), bytes.data(), static_cast<uint32_t>(frames));
  }
  std::vector<float> Mix(int32_t frames) {
    std::vector<float> out(2 * static_cast<size_t>(frames), 7.0f);
    mixer.Mix(out.data(), frames);
    return out;
  }

  SoundMixer mixer{Rate};
  MixerDevice device{&mixer, &Convert};
};

TEST_F(SoundMixerTest, SongAndVoicesAreSummedUnderTheirGainsAndBentAboveTheKnee) {
  struct Row {
    const char* name;
    float soundGain, musicGain;
    bool song;
    std::vector<uint8_t> voices;  // each voice's value times 64
    float left;                   // the right side is its negation
  };
  const Row rows[] = {
      {"song and a voice at full gain", 1, 1, true, {24}, 0.625f},
      {"the voice at half gain", 0.5f, 1, true, {24}, 0.4375f},
      {"the song at half gain", 1, 0.5f, true, {24}, 0.5f},
      {"the song silent", 1, 0, true, {24}, 0.375f},
      {"the voices silent", 0, 1, true, {24, 8}, 0.25f},
      {"everything silent", 0, 0, true, {24}, 0.0f},
      {"no song", 1, 1, false, {24, 8}, 0.5f},
      {"nothing at all: silence, not what the buffer held", 1, 1, false, {}, 0.0f},
      {"right at the knee", 1, 1, true, {16, 16}, 0.75f},
      // 0.75 + 0.25 tanh((a - 0.75) / 0.25) above the knee.
      {"over the knee", 1, 1, true, {32, 32}, 0.99100692f},
      {"far over the knee", 1, 1, false, {255, 255, 255}, 1.0f},
      {"the gains first, then the bend", 1, 0.5f, true, {48}, 0.86552929f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SoundMixer mixer(Rate);
    MixerDevice device(&mixer, &Convert);
    mixer.SetGains(row.soundGain, row.musicGain);
    Song song;
    if (row.song) mixer.SetMusic(&song);
    std::vector<std::unique_ptr<SoundVoice>> voices;
    for (uint8_t v : row.voices) {
      const std::vector<uint8_t> bytes(100, v);
      voices.push_back(device.CreateVoice(Pcm(1, Rate, 8), bytes.data(), 100));
      ASSERT_NE(voices.back(), nullptr);
      ASSERT_TRUE(voices.back()->Play());
    }
    std::vector<float> out(2 * 50, 7.0f);
    mixer.Mix(out.data(), 50);
    for (size_t i = 0; i < 50; ++i) {
      ASSERT_FLOAT_EQ(out[2 * i], row.left) << i;
      ASSERT_EQ(out[2 * i + 1], -out[2 * i]) << i;
      ASSERT_LE(std::fabs(out[2 * i]), 1.0f);
    }
    // Silenced, the song is still rendered where it is; zero is a plain one.
    if (row.song) {
      EXPECT_EQ(song.log, (std::vector<int32_t>{50}));
    }
    if (row.left == 0.0f) {
      EXPECT_FALSE(std::signbit(out[0]));
    }
    mixer.SetMusic(nullptr);
  }
}

// At a gain of 1 a sample under the knee passes bit for bit: what the web back end, which sets
// no gains, has always heard.
TEST_F(SoundMixerTest, FullGainAddsTheSamplesExactly) {
  const std::vector<uint8_t> bytes = {1, 3, 5, 7, 11, 13, 17, 19};
  auto voice = device.CreateVoice(Pcm(1, Rate, 8), bytes.data(), 8);
  ASSERT_NE(voice, nullptr);
  voice->Play();
  const std::vector<float> out = Mix(8);
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(out[2 * i], bytes[i] / 64.0f);
    EXPECT_EQ(out[2 * i + 1], -(bytes[i] / 64.0f));
  }
}

TEST_F(SoundMixerTest, TheSongTicksOncePerPeriodOfSamplesWhateverTheBlocks) {
  struct Row {
    const char* name;
    int32_t periodMs;  // 0: the timer is not started
    std::vector<int32_t> blocks;
    std::vector<int32_t> log;  // 0 a tick, else a block rendered
  };
  const Row rows[] = {
      {"the first tick with the first sample, then every 441 frames",
       10,
       {100, 441, 1, 700},
       {0, 100, 341, 0, 100, 1, 340, 0, 360}},
      {"blocks of exactly one period", 10, {441, 441}, {0, 441, 0, 441}},
      {"a block of many periods", 10, {1000}, {0, 441, 0, 441, 0, 118}},
      {"20 ms", 20, {1000}, {0, 882, 0, 118}},
      {"a stopped timer: blocks of 10 ms, no tick", 0, {500}, {441, 59}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SoundMixer mixer(Rate);
    Song song;
    if (row.periodMs > 0) {
      ASSERT_TRUE(song.timer.Start(row.periodMs, &Song::OnTick, &song));
    }
    mixer.SetMusic(&song);
    for (int32_t frames : row.blocks) {
      std::vector<float> out(2 * static_cast<size_t>(frames));
      mixer.Mix(out.data(), frames);
    }
    EXPECT_EQ(song.log, row.log);
    mixer.ForgetMusic(&song);
  }
}

TEST_F(SoundMixerTest, OnlyTheSongNowMixedIsForgotten) {
  Song first;
  Song second;
  mixer.SetMusic(&first);
  mixer.SetMusic(&second);
  mixer.ForgetMusic(&first);  // an older output closing late
  EXPECT_FLOAT_EQ(Mix(10)[0], 0.25f);
  EXPECT_TRUE(first.log.empty());
  EXPECT_EQ(second.log, (std::vector<int32_t>{10}));
  mixer.ForgetMusic(&second);
  EXPECT_EQ(Mix(10)[0], 0.0f);
}

TEST_F(SoundMixerTest, VoicesKeepTheirOwnPositionsAndEndOnTheirOwn) {
  auto voice = Voice(8, 300);
  ASSERT_NE(voice, nullptr);
  auto copy = device.DuplicateVoice(*voice);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Mix(100)[0], 0.0f) << "nothing plays before Play";

  voice->Play();
  std::vector<float> out = Mix(200);
  EXPECT_EQ(out[2 * 199], 0.125f);
  // The copy from byte 250: 50 frames left; the first voice has 100.
  copy->SetPosition(250);
  copy->Play();
  out = Mix(200);
  EXPECT_EQ(out[2 * 49], 0.25f);
  EXPECT_EQ(out[2 * 50], 0.125f);
  EXPECT_EQ(out[2 * 99], 0.125f);
  EXPECT_EQ(out[2 * 100], 0.0f);
  EXPECT_EQ(Mix(10)[0], 0.0f) << "ended voices stay silent";

  // Rewound and started again, it sounds again; Play while it sounds changes nothing.
  voice->SetPosition(0);
  voice->Play();
  Mix(150);
  voice->Play();
  out = Mix(200);
  EXPECT_EQ(out[2 * 149], 0.125f);
  EXPECT_EQ(out[2 * 150], 0.0f);

  // A position past the end plays nothing; a voice destroyed is mixed no more.
  voice->SetPosition(1000);
  voice->Play();
  EXPECT_EQ(Mix(10)[0], 0.0f);
  copy->SetPosition(0);
  copy->Play();
  copy.reset();
  EXPECT_EQ(Mix(10)[0], 0.0f);
}

// Positions are bytes of the sound as loaded, at its own rate: byte 100 of 16-bit mono at
// 22050 Hz is frame 50 of the source (of value 50 mod 32) and frame 100 of the mix.
TEST_F(SoundMixerTest, PositionsAreSourceBytesScaledToTheMixRate) {
  std::vector<uint8_t> bytes(400);
  for (size_t i = 0; i < bytes.size(); i += 2) bytes[i] = static_cast<uint8_t>(i / 2 % 32);
  auto voice = device.CreateVoice(Pcm(1, 22050, 16), bytes.data(), 400);
  ASSERT_NE(voice, nullptr);
  struct Row {
    uint32_t byte;
    float first;
  } rows[] = {{0, 0.0f}, {100, 18 / 64.0f}, {101, 18 / 64.0f}, {102, 19 / 64.0f}};
  for (const Row& row : rows) {
    voice->SetPosition(row.byte);
    voice->Play();
    EXPECT_EQ(Mix(1)[0], row.first) << "byte " << row.byte;
  }
}

TEST_F(SoundMixerTest, TheDeviceTakesPlainPcmAndCutsLongSounds) {
  constexpr uint32_t Max = platform::AudioDevice::MaxVoiceSeconds;
  struct Row {
    const char* name;
    WaveFormat format;
    uint32_t bytes;
    bool plays;
    std::vector<uint32_t> converted;
    bool cut;
  };
  WaveFormat adpcm = Pcm(1, 22050, 4);
  adpcm.formatTag = 2;
  WaveFormat misaligned = Pcm(2, 22050, 16);
  misaligned.blockAlign = 2;
  const Row rows[] = {
      {"16-bit mono, whole blocks only", Pcm(1, 22050, 16), 101, true, {100}, false},
      {"8-bit stereo", Pcm(2, 11025, 8), 64, true, {64}, false},
      {"eight channels", Pcm(8, 44100, 16), 32, true, {32}, false},
      {"nine channels", Pcm(9, 44100, 16), 36, false, {}, false},
      {"no channels", Pcm(0, 44100, 16), 32, false, {}, false},
      {"ADPCM", adpcm, 64, false, {}, false},
      {"24-bit", Pcm(1, 22050, 24), 63, false, {}, false},
      {"block alignment wrong", misaligned, 64, false, {}, false},
      {"1 kHz", Pcm(1, 1000, 8), 10, true, {10}, false},
      {"under 1 kHz", Pcm(1, 999, 8), 10, false, {}, false},
      {"384 kHz", Pcm(1, 384000, 8), 10, true, {10}, false},
      {"over 384 kHz", Pcm(1, 384001, 8), 10, false, {}, false},
      {"no samples: nothing to convert", Pcm(1, 22050, 16), 1, true, {}, false},
      {"exactly the longest", Pcm(1, 1000, 8), Max * 1000, true, {Max * 1000}, false},
      {"one byte more", Pcm(1, 1000, 8), Max * 1000 + 1, true, {Max * 1000}, true},
      {"stereo, a second more", Pcm(2, 8000, 16), (Max + 1) * 32000, true, {Max * 32000}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    convertedBytes.clear();
    const std::vector<uint8_t> bytes(row.bytes, 1);
    testing::internal::CaptureStderr();
    auto voice = device.CreateVoice(row.format, bytes.data(), row.bytes);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(voice != nullptr, row.plays);
    EXPECT_EQ(convertedBytes, row.converted);
    EXPECT_EQ(said.find("cut to its first") != std::string::npos, row.cut) << said;
  }
  failConversion = true;
  const std::vector<uint8_t> bytes(10, 1);
  EXPECT_EQ(device.CreateVoice(Pcm(1, 22050, 8), bytes.data(), 10), nullptr);
}

}  // namespace
