// Hostile loose files: a name the game does not embed is opened from the working directory, so
// a pipe, a directory, a device, a huge or a garbage file may stand there. The sheet, sound and
// music loaders must refuse each at once, leave their layer as it was, and go on working.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "draw/Chdraw.h"
#include "music/Chmidi.h"
#include "sound/Chsound.h"
#include "support/FakeAudio.h"
#include "support/FakeWindow.h"
#include "support/ScratchFolder.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Put32(Bytes* b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void WriteFile(const char* path, const Bytes& bytes) {
  std::FILE* f = std::fopen(path, "wb");
  ASSERT_NE(f, nullptr) << path;
  // An empty vector's data() may be null, which fwrite must not be handed even for 0 bytes.
  if (!bytes.empty()) {
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  }
  ASSERT_EQ(std::fclose(f), 0);
}

// A 24-bit bitmap file whose header says width x height, followed by `pixelBytes` bytes.
Bytes BitmapFile(uint32_t width, uint32_t height, size_t pixelBytes) {
  Bytes b = {'B', 'M'};
  Put32(&b, static_cast<uint32_t>(54 + pixelBytes));
  Put32(&b, 0);
  Put32(&b, 54);
  Put32(&b, 40);
  Put32(&b, width);
  Put32(&b, height);
  b.insert(b.end(), {1, 0, 24, 0});
  for (int i = 0; i < 6; ++i) Put32(&b, 0);
  b.resize(b.size() + pixelBytes, 0x80);
  return b;
}

// A mono 16-bit wave whose data chunk says `claimed` bytes, followed by `actual` bytes.
Bytes WaveFile(uint32_t claimed, size_t actual) {
  Bytes b = {'R', 'I', 'F', 'F'};
  Put32(&b, static_cast<uint32_t>(36 + actual));
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(&b, 16);
  b.insert(b.end(), {1, 0, 1, 0, 0x22, 0x56, 0, 0, 0x44, 0xAC, 0, 0, 2, 0, 16, 0});
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  Put32(&b, claimed);
  b.resize(b.size() + actual, 7);
  return b;
}

// A one-track MIDI file whose track says `claimed` bytes, holding one note and its end.
Bytes MidiFile(uint32_t claimed) {
  Bytes b = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 120, 'M', 'T', 'r', 'k'};
  for (int i = 3; i >= 0; --i) b.push_back(static_cast<uint8_t>(claimed >> (8 * i)));
  b.insert(b.end(), {0x00, 0x90, 0x40, 0x7F, 0x60, 0x80, 0x40, 0x00, 0x00, 0xFF, 0x2F, 0x00});
  return b;
}

// Each kind of hostile file, made under `name` in the working directory.
struct Hostile {
  const char* kind;
  std::function<void(const char* name)> make;
};

const std::vector<Hostile>& HostileFiles() {
  static const std::vector<Hostile> files = {
      {"a FIFO with no writer", [](const char* n) { ASSERT_EQ(mkfifo(n, 0600), 0); }},
      {"a directory", [](const char* n) { ASSERT_EQ(mkdir(n, 0700), 0); }},
      {"a link to /dev/zero", [](const char* n) { ASSERT_EQ(symlink("/dev/zero", n), 0); }},
      {"a sparse file of 1 GiB",
       [](const char* n) {
         const int fd = open(n, O_WRONLY | O_CREAT | O_TRUNC, 0600);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(ftruncate(fd, off_t{1} << 30), 0);
         close(fd);
       }},
      {"an empty file", [](const char* n) { WriteFile(n, {}); }},
      {"64 KiB of garbage",
       [](const char* n) {
         Bytes b(64 << 10);
         uint32_t x = 12345;
         for (uint8_t& v : b) {
           x = x * 1103515245u + 12345u;
           v = static_cast<uint8_t>(x >> 24);
         }
         WriteFile(n, b);
       }},
      // Headers that promise far more than follows them.
      {"a bitmap header of 30000x30000 pixels",
       [](const char* n) { WriteFile(n, BitmapFile(30000, 30000, 8)); }},
      {"a wave whose data chunk claims 4 GiB",
       [](const char* n) { WriteFile(n, WaveFile(0xFFFFFFF0u, 4)); }},
      {"a MIDI file whose track claims 2 GiB",
       [](const char* n) { WriteFile(n, MidiFile(0x7FFFFFF0u)); }},
  };
  return files;
}

class HostileLooseFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // A loader that blocks on a pipe or reads a device for ever ends the test program here
    // instead of at the test runner's much later timeout.
    alarm(60);
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    const std::string folder = testing_support::MakeScratchFolder("veldrane-fault");
    ASSERT_FALSE(folder.empty());
    dir = std::string(previous) + "/" + folder;
    ASSERT_EQ(chdir(dir.c_str()), 0);
  }
  void TearDown() override {
    ASSERT_EQ(chdir(previous), 0);
    ASSERT_TRUE(testing_support::RemoveScratchFolder(dir));
    alarm(0);
  }

  // Makes every kind of hostile file in turn as NOTEMBEDDED and runs `load` on it.
  void ForEachHostileFile(const std::function<void(const char* kind)>& load) {
    int i = 0;
    for (const Hostile& h : HostileFiles()) {
      SCOPED_TRACE(h.kind);
      const std::string sub = "case" + std::to_string(i++);
      ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
      ASSERT_EQ(chdir(sub.c_str()), 0);
      h.make("NOTEMBEDDED");
      load(h.kind);
      ASSERT_EQ(chdir(".."), 0);
    }
  }

  std::string dir;
  char previous[4096] = {};
};

TEST_F(HostileLooseFiles, SheetLoaderRefusesThemAndGoesOn) {
  testing_support::FakeWindow window;
  Random random;
  Chdraw draw(random);
  ASSERT_TRUE(draw.Create(&window, 320, 240, false, 16));
  ForEachHostileFile([&](const char*) {
    EXPECT_FALSE(draw.LoadSheet("NOTEMBEDDED", 0, 0));
    EXPECT_EQ(draw.sheetCount, 0);
  });
  EXPECT_TRUE(draw.LoadSheet("TITLE", 320, 240)) << "an embedded sheet still loads";
  EXPECT_EQ(draw.sheets[0].cellCount, 3);
  WriteFile("NOTEMBEDDED", BitmapFile(2, 1, 8));
  EXPECT_TRUE(draw.LoadSheet("NOTEMBEDDED", 0, 0)) << "and so does a sound loose file";
  EXPECT_EQ(draw.sheetCount, 2);
}

TEST_F(HostileLooseFiles, SoundLoaderRefusesThemAndGoesOn) {
  testing_support::FakeAudio audio;
  Chsound sound;
  ASSERT_TRUE(sound.Create(nullptr));
  ForEachHostileFile([&](const char*) {
    EXPECT_FALSE(sound.Load("NOTEMBEDDED"));
    EXPECT_EQ(sound.soundCount, 0);
  });
  EXPECT_EQ(audio.record->voices, 0);
  EXPECT_TRUE(sound.Load("SHOT"));
  EXPECT_TRUE(sound.Play(0));
  WriteFile("NOTEMBEDDED", WaveFile(4, 4));
  EXPECT_TRUE(sound.Load("NOTEMBEDDED")) << "a sound loose file loads";
  EXPECT_EQ(sound.soundCount, 2);
}

TEST_F(HostileLooseFiles, MusicLoaderRefusesThemAndGoesOn) {
  testing_support::FakeAudio audio;
  Chmidi midi;
  ASSERT_TRUE(midi.Open(false));
  ForEachHostileFile([&](const char*) {
    EXPECT_FALSE(midi.Load("NOTEMBEDDED"));
    EXPECT_FALSE(midi.loaded);
    EXPECT_FALSE(midi.Play("NOTEMBEDDED", false));
    EXPECT_FALSE(midi.playing);
  });
  EXPECT_TRUE(midi.Play("BGM1", false)) << "the embedded song still plays";
  EXPECT_TRUE(midi.playing);
  WriteFile("NOTEMBEDDED", MidiFile(12));
  EXPECT_TRUE(midi.Play("NOTEMBEDDED", false)) << "and so does a sound loose file";
  EXPECT_EQ(midi.trackCount, 1);
  midi.Close();
}

}  // namespace
