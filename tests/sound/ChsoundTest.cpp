// The sound layer against a recording audio device: the WAVE chunk scan, the voice rotation,
// the full table and the failure paths.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Resources.h"
#include "sound/Chsound.h"
#include "support/RegisteredResources.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct AudioLog {
  struct Created {
    platform::WaveFormat format;
    Bytes samples;
  };
  std::vector<Created> created;
  std::vector<std::string> events;  // "rewind 2", "play 2": voice ids in creation order
  int32_t nextId = 0;
  int32_t liveVoices = 0;
  int32_t liveDevices = 0;
  bool failCreate = false;
  bool failDuplicate = false;
  bool failRewind = false;
};

class FakeVoice : public platform::SoundVoice {
 public:
  FakeVoice(AudioLog* log, int32_t sound) : log_(log), id_(log->nextId++), sound_(sound) {
    ++log_->liveVoices;
  }
  ~FakeVoice() override { --log_->liveVoices; }
  bool SetPosition(uint32_t offset) override {
    if (log_->failRewind) return false;
    log_->events.push_back("rewind " + std::to_string(id_) + " @" + std::to_string(offset));
    return true;
  }
  bool Play() override {
    log_->events.push_back("play " + std::to_string(id_));
    return true;
  }
  int32_t sound() const { return sound_; }

 private:
  AudioLog* log_;
  int32_t id_;
  int32_t sound_;
};

class FakeDevice : public platform::AudioDevice {
 public:
  explicit FakeDevice(AudioLog* log) : log_(log) { ++log_->liveDevices; }
  ~FakeDevice() override { --log_->liveDevices; }
  std::unique_ptr<platform::SoundVoice> CreateVoice(const platform::WaveFormat& format,
                                                    const uint8_t* samples,
                                                    uint32_t bytes) override {
    if (log_->failCreate) return nullptr;
    log_->created.push_back({format, Bytes(samples, samples + bytes)});
    return std::make_unique<FakeVoice>(log_, static_cast<int32_t>(log_->created.size()) - 1);
  }
  std::unique_ptr<platform::SoundVoice> DuplicateVoice(platform::SoundVoice& original) override {
    if (log_->failDuplicate) return nullptr;
    return std::make_unique<FakeVoice>(log_, static_cast<FakeVoice&>(original).sound());
  }

 private:
  AudioLog* log_;
};

class FakeBackend : public platform::AudioBackend {
 public:
  std::unique_ptr<platform::AudioDevice> OpenDevice() override {
    if (noDevice) return nullptr;
    return std::make_unique<FakeDevice>(&log);
  }
  AudioLog log;
  bool noDevice = false;
};

void Put32(Bytes* b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

struct Chunk {
  std::string id;
  Bytes contents;
  int64_t claimedSize = -1;  // the size written in the header when it differs
  int32_t pad = -1;          // a byte written after the contents (a writer's pad byte)
};

// RIFF <size> WAVE, then each chunk as id, size, contents and its pad byte if it has one.
Bytes Wave(const std::vector<Chunk>& chunks, int64_t riffSize = -1) {
  Bytes body;
  for (const Chunk& c : chunks) {
    body.insert(body.end(), c.id.begin(), c.id.end());
    Put32(&body, static_cast<uint32_t>(c.claimedSize >= 0 ? c.claimedSize : c.contents.size()));
    body.insert(body.end(), c.contents.begin(), c.contents.end());
    if (c.pad >= 0) body.push_back(static_cast<uint8_t>(c.pad));
  }
  Bytes out = {'R', 'I', 'F', 'F'};
  Put32(&out, static_cast<uint32_t>(riffSize >= 0 ? riffSize : body.size() + 4));
  out.insert(out.end(), {'W', 'A', 'V', 'E'});
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// A mono PCM "fmt " body, 16-bit samples at 22050 Hz, cut or padded to `size` bytes.
Bytes Fmt(size_t size = 16) {
  Bytes b = {1, 0, 1, 0, 0x22, 0x56, 0, 0, 0x44, 0xAC, 0, 0, 2, 0, 16, 0};
  b.resize(size, 0);
  return b;
}

Bytes Samples(size_t n, uint8_t first = 1) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(first + i);
  return b;
}

class ChsoundTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetAudioBackend(&backend); }
  void TearDown() override {
    sound.Release();
    platform::SetAudioBackend(nullptr);
    platform::ClearRegisteredResources();
  }
  bool LoadBytes(const Bytes& bytes) {
    platform::RegisterResource("TESTWAVE", "WAVE", bytes);
    return sound.Load("TESTWAVE");
  }

  FakeBackend backend;
  Chsound sound;
};

TEST_F(ChsoundTest, ChunkScan) {
  const Bytes data = Samples(10);
  struct Row {
    const char* name;
    Bytes wave;
    bool loads;
    size_t sampleBytes;
  } rows[] = {
      {"fmt then data", Wave({{"fmt ", Fmt()}, {"data", data}}), true, 10},
      {"data before fmt", Wave({{"data", data}, {"fmt ", Fmt()}}), true, 10},
      {"other chunks skipped", Wave({{"LIST", Samples(5)}, {"fmt ", Fmt()}, {"data", data}}), true,
       10},
      {"fmt of 14 bytes", Wave({{"fmt ", Fmt(14)}, {"data", data}}), true, 10},
      {"fmt of 12 bytes", Wave({{"fmt ", Fmt(12)}, {"data", data}}), false, 0},
      {"zero data skipped", Wave({{"fmt ", Fmt()}, {"data", {}}, {"data", Samples(4, 9)}}), true,
       4},
      {"only zero data", Wave({{"fmt ", Fmt()}, {"data", {}}}), false, 0},
      {"no data", Wave({{"fmt ", Fmt()}}), false, 0},
      {"no fmt", Wave({{"data", data}}), false, 0},
      {"data past the bytes read", Wave({{"fmt ", Fmt()}, {"data", data, 11}}), false, 0},
      {"fmt past the bytes read", Wave({{"data", data}, {"fmt ", Fmt(), 40}}), false, 0},
      {"skipped chunk past the bytes read", Wave({{"LIST", Samples(3), 1000}, {"fmt ", Fmt()}}),
       false, 0},
      // The RIFF size claims more than was read: the scan still finds both, reads nothing more.
      {"RIFF size beyond the bytes", Wave({{"fmt ", Fmt()}, {"data", data}}, 5000), true, 10},
      // The RIFF data ends before the data chunk.
      {"data outside the RIFF size", Wave({{"fmt ", Fmt()}, {"data", data}}, 28), false, 0},
      // Odd sizes stand as they are: the next chunk follows without a pad byte.
      {"odd chunk, no pad", Wave({{"junk", Samples(3)}, {"fmt ", Fmt()}, {"data", data}}), true,
       10},
      // ...unless no chunk starts there but one starts a byte later: then that byte is the pad
      // most writers put after an odd chunk.
      {"odd chunk and its pad",
       Wave({{"LIST", Samples(5), -1, 0}, {"fmt ", Fmt()}, {"data", data}}), true, 10},
      {"odd data and its pad before fmt", Wave({{"data", Samples(7), -1, 0}, {"fmt ", Fmt()}}),
       true, 7},
      {"two odd chunks with pads",
       Wave({{"fact", Samples(1), -1, 0},
             {"LIST", Samples(9), -1, 0},
             {"fmt ", Fmt()},
             {"data", data}}),
       true, 10},
      // Right after an odd chunk, "data" with size 32 (a space) reads as an identifier both
      // there and a byte later ("ata "): the walk without a pad is kept, as it always was.
      {"odd chunk, no pad, and an identifier a byte later too",
       Wave({{"junk", Samples(3)}, {"data", Samples(32)}, {"fmt ", Fmt()}}), true, 32},
      // A pad byte that is itself a printable character cannot be told from a chunk: the scan
      // reads an identifier there and gets lost, as it did before pads were stepped over.
      {"printable pad byte", Wave({{"LIST", Samples(5), -1, 'x'}, {"fmt ", Fmt()}, {"data", data}}),
       false, 0},
      // Even chunks never have a byte skipped, whatever follows them.
      {"even chunk followed by a stray byte",
       Wave({{"LIST", Samples(4), -1, 0}, {"fmt ", Fmt()}, {"data", data}}), false, 0},
      // After data the scan stops: a broken chunk behind it is never read.
      {"broken chunk after data", Wave({{"fmt ", Fmt()}, {"data", data}, {"LIST", {}, 99999}}),
       true, 10},
      {"not RIFF",
       [] {
         Bytes b = Wave({{"fmt ", Fmt()}, {"data", Samples(10)}});
         b[0] = 'X';
         return b;
       }(),
       false, 0},
      {"not WAVE",
       [] {
         Bytes b = Wave({{"fmt ", Fmt()}, {"data", Samples(10)}});
         b[11] = 'X';
         return b;
       }(),
       false, 0},
      {"eight bytes only", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0}, false, 0},
  };
  ASSERT_TRUE(sound.Create(nullptr));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const size_t before = backend.log.created.size();
    const int32_t count = sound.soundCount;
    EXPECT_EQ(LoadBytes(row.wave), row.loads);
    EXPECT_EQ(sound.soundCount, count + (row.loads ? 1 : 0));
    if (row.loads) {
      ASSERT_EQ(backend.log.created.size(), before + 1);
      EXPECT_EQ(backend.log.created.back().samples.size(), row.sampleBytes);
    }
  }
}

TEST_F(ChsoundTest, SoundKeepsItsOwnFormatAndSamples) {
  ASSERT_TRUE(sound.Create(nullptr));
  // 8-bit stereo at 11025 Hz, 14-byte fmt: the sample size comes from the block alignment.
  Bytes fmt = {1, 0, 2, 0, 0x11, 0x2B, 0, 0, 0x22, 0x56, 0, 0, 2, 0};
  ASSERT_TRUE(LoadBytes(Wave({{"fmt ", fmt}, {"data", Samples(6, 100)}})));
  const auto& created = backend.log.created.at(0);
  EXPECT_EQ(created.format.formatTag, platform::WaveFormatPcm);
  EXPECT_EQ(created.format.channels, 2);
  EXPECT_EQ(created.format.samplesPerSec, 11025u);
  EXPECT_EQ(created.format.blockAlign, 2);
  EXPECT_EQ(created.format.bitsPerSample, 8);
  EXPECT_EQ(created.samples, Samples(6, 100));
  EXPECT_EQ(backend.log.liveVoices, 4);
}

TEST_F(ChsoundTest, ShotResourceLayout) {
  const uint8_t* data = nullptr;
  size_t size = 0;
  ASSERT_TRUE(platform::FindResource("SHOT", "WAVE", &data, &size));
  ASSERT_GE(size, 44u);
  auto at32 = [&](size_t o) {
    return static_cast<uint32_t>(data[o] | data[o + 1] << 8 | data[o + 2] << 16 |
                                 static_cast<uint32_t>(data[o + 3]) << 24);
  };
  EXPECT_EQ(std::memcmp(data + 12, "fmt ", 4), 0);
  EXPECT_EQ(at32(16), 16u);
  EXPECT_EQ(std::memcmp(data + 36, "data", 4), 0);
  EXPECT_EQ(at32(40), 12882u);
  // One further chunk after the samples, which the scan never reaches.
  const size_t after = 44 + 12882;
  ASSERT_GT(size, after + 8);
  EXPECT_EQ(after + 8 + at32(after + 4), size);
  EXPECT_EQ(at32(4) + 8, size);

  ASSERT_TRUE(sound.Create(nullptr));
  ASSERT_TRUE(sound.Load("SHOT"));
  const auto& created = backend.log.created.at(0);
  EXPECT_EQ(created.format.formatTag, platform::WaveFormatPcm);
  EXPECT_EQ(created.format.channels, 1);
  EXPECT_EQ(created.format.samplesPerSec, 22050u);
  EXPECT_EQ(created.format.bitsPerSample, 16);
  EXPECT_EQ(created.samples.size(), 12882u);
}

TEST_F(ChsoundTest, PlaysCycleThroughTheFourVoices) {
  ASSERT_TRUE(sound.Create(nullptr));
  ASSERT_TRUE(LoadBytes(Wave({{"fmt ", Fmt()}, {"data", Samples(8)}})));
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(sound.Play(0));
  const std::vector<std::string> expected = {"rewind 0 @0", "play 0", "rewind 1 @0", "play 1",
                                             "rewind 2 @0", "play 2", "rewind 3 @0", "play 3",
                                             "rewind 0 @0", "play 0"};
  EXPECT_EQ(backend.log.events, expected);
}

TEST_F(ChsoundTest, PlayRefusesWhatIsNotLoaded) {
  EXPECT_FALSE(sound.Play(0));  // not created
  ASSERT_TRUE(sound.Create(nullptr));
  EXPECT_FALSE(sound.Play(0));  // nothing loaded
  ASSERT_TRUE(LoadBytes(Wave({{"fmt ", Fmt()}, {"data", Samples(8)}})));
  EXPECT_FALSE(sound.Play(1));
  EXPECT_FALSE(sound.Play(-1));
  EXPECT_TRUE(backend.log.events.empty());
  EXPECT_TRUE(sound.Play(0));
}

TEST_F(ChsoundTest, FailedRewindKeepsTheVoice) {
  ASSERT_TRUE(sound.Create(nullptr));
  ASSERT_TRUE(LoadBytes(Wave({{"fmt ", Fmt()}, {"data", Samples(8)}})));
  backend.log.failRewind = true;
  EXPECT_FALSE(sound.Play(0));
  EXPECT_EQ(sound.sounds[0].nextVoice, 0);
  backend.log.failRewind = false;
  EXPECT_TRUE(sound.Play(0));
  EXPECT_EQ(backend.log.events.back(), "play 0");
}

TEST_F(ChsoundTest, SeventeenthLoadIsRefusedAndEverySoundStaysPlayable) {
  ASSERT_TRUE(sound.Create(nullptr));
  for (int i = 0; i < Chsound::MaxSounds; ++i) {
    ASSERT_TRUE(LoadBytes(Wave({{"fmt ", Fmt()}, {"data", Samples(4)}})));
  }
  EXPECT_FALSE(LoadBytes(Wave({{"fmt ", Fmt()}, {"data", Samples(4)}})));
  EXPECT_EQ(sound.soundCount, Chsound::MaxSounds);
  EXPECT_EQ(backend.log.created.size(), 16u);
  EXPECT_EQ(backend.log.liveVoices, 64);
  for (int i = 0; i < Chsound::MaxSounds; ++i) EXPECT_TRUE(sound.Play(i)) << i;
  EXPECT_FALSE(sound.Play(16));
  // Sound 0's first voice is still the very first voice made.
  EXPECT_EQ(backend.log.events.front(), "rewind 0 @0");
}

TEST_F(ChsoundTest, FailedLoadReusesTheEntry) {
  ASSERT_TRUE(sound.Create(nullptr));
  const Bytes wave = Wave({{"fmt ", Fmt()}, {"data", Samples(4)}});
  backend.log.failDuplicate = true;
  EXPECT_FALSE(LoadBytes(wave));
  EXPECT_EQ(sound.soundCount, 0);
  backend.log.failDuplicate = false;
  ASSERT_TRUE(LoadBytes(wave));
  EXPECT_EQ(sound.soundCount, 1);
  EXPECT_EQ(backend.log.liveVoices, 4);  // the half-made sound is gone
  backend.log.failCreate = true;
  EXPECT_FALSE(LoadBytes(wave));
  EXPECT_EQ(sound.soundCount, 1);
}

TEST_F(ChsoundTest, NoDeviceMeansSilence) {
  backend.noDevice = true;
  EXPECT_FALSE(sound.Create(nullptr));
  EXPECT_FALSE(sound.ready);
  EXPECT_FALSE(LoadBytes(Wave({{"fmt ", Fmt()}, {"data", Samples(4)}})));
  EXPECT_FALSE(sound.Play(0));
  platform::SetAudioBackend(nullptr);
  EXPECT_FALSE(sound.Create(nullptr));
}

TEST_F(ChsoundTest, LoadsALooseFileAndRefusesAMissingName) {
  ASSERT_TRUE(sound.Create(nullptr));
  const char* path = "chsound_test_loose.wav";
  const Bytes wave = Wave({{"fmt ", Fmt()}, {"data", Samples(6, 40)}});
  std::FILE* f = std::fopen(path, "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(wave.data(), 1, wave.size(), f);
  std::fclose(f);
  EXPECT_TRUE(sound.Load(path));
  std::remove(path);
  EXPECT_EQ(backend.log.created.at(0).samples, Samples(6, 40));
  EXPECT_FALSE(sound.Load("NO_SUCH_SOUND"));
  EXPECT_EQ(sound.soundCount, 1);
}

TEST_F(ChsoundTest, ReleaseAndRecreateForgetEverything) {
  ASSERT_TRUE(sound.Create(nullptr));
  ASSERT_TRUE(LoadBytes(Wave({{"fmt ", Fmt()}, {"data", Samples(4)}})));
  ASSERT_TRUE(sound.Create(nullptr));  // a second creation starts from scratch
  EXPECT_EQ(sound.soundCount, 0);
  EXPECT_EQ(backend.log.liveVoices, 0);
  EXPECT_EQ(backend.log.liveDevices, 1);
  EXPECT_FALSE(sound.Play(0));
  sound.Release();
  EXPECT_EQ(backend.log.liveDevices, 0);
  EXPECT_FALSE(sound.ready);
}

}  // namespace
