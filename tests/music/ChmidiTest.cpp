// The music player's loading and lifecycle: the SMF parse and its refusals, Load by resource or
// file, Open without an output, the timer, Stop and Close.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "FakeMidi.h"
#include "music/Chmidi.h"
#include "support/RegisteredResources.h"

namespace {

using midi_test::Bytes;
using midi_test::Smf;
using midi_test::Track;

// n must not exceed the size of bytes, since the end iterator is not checked.
Bytes Prefix(const Bytes& bytes, size_t n) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<long>(n));
}

// The fake backend records messages, errors, timers and open outputs, and the tests read them from
// backend.log. Backend is declared before player so that it is destroyed after it.
class ChmidiTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetMidiBackend(&backend); }
  void TearDown() override {
    // Close comes first because it still sends a reset and releases the output through the
    // backend, which the next line removes.
    player.Close();
    platform::SetMidiBackend(nullptr);
    platform::ClearRegisteredResources();
  }
  // Four notes at ticks 0, 3, 6 and 9, with the end at 12. At division 120 and 120 beats a minute,
  // a 10 ms tick advances 2.4 ticks, so the song lasts 50 ms.
  static Track Song() {
    Track t;
    t.Event(0, {0x90, 0x3C, 0x64}).Event(3, {0x90, 0x3E, 0x64}).Event(3, {0x90, 0x40, 0x64});
    t.Event(3, {0x90, 0x41, 0x64}).End(3);
    return t;
  }
  void Register(const Bytes& bytes) { platform::RegisterResource("SONG", "MIDI", bytes); }

  midi_test::FakeBackend backend;
  Chmidi player;
};

TEST_F(ChmidiTest, ParseAcceptsAndRefuses) {
  Bytes vendor = Smf(1, 120, {Song(), Song()});
  // A vendor chunk where the second track is expected.
  const size_t second = 14 + 8 + Song().bytes.size();
  // The offset skips the 14-byte header, the first track's 8-byte chunk header and its data. The
  // inserted chunk has length 0, so the file is otherwise well formed.
  vendor.insert(vendor.begin() + static_cast<long>(second), {'X', 'V', 'N', 'D', 0, 0, 0, 0});
  Bytes misnamed = Smf(0, 120, {Song()});
  misnamed[17] = 'x';  // "MTrx"
  Bytes longHeader = Smf(0, 120, {Song()});
  longHeader[7] = 8;
  // Adds the two bytes that the new length announces, so only the length itself can cause the
  // refusal.
  longHeader.insert(longHeader.begin() + 14, {0, 0});
  Bytes overlong = Smf(0, 120, {Song()});
  // Byte 21 is the low byte of the big-endian track length: 14 for the header chunk, 4 for the
  // name, then the last of four length bytes.
  overlong[21] = static_cast<uint8_t>(overlong[21] + 1);  // one byte more than remains

  struct Row {
    const char* name;
    Bytes file;
    bool parses;
    int32_t tracks;
  } rows[] = {
      {"format 0", Smf(0, 120, {Song()}), true, 1},
      {"format 1", Smf(1, 120, {Song(), Song(), Song()}), true, 3},
      {"format 2", Smf(2, 120, {Song()}), false, 0},
      {"vendor chunk between tracks", vendor, false, 0},
      {"header length 8", longHeader, false, 0},
      {"fewer tracks than declared", Smf(1, 120, {Song()}, 2), false, 0},
      {"track longer than what remains", overlong, false, 0},
      {"cut in a track header", Prefix(Smf(0, 120, {Song()}), 18), false, 0},
      {"a header and no tracks", Smf(0, 120, {}), true, 0},
      {"a track chunk named MTrx", misnamed, false, 0},
      {"header cut short", Prefix(Smf(0, 120, {}), 13), false, 0},
      {"not MThd", Bytes{'M', 'T', 'h', 'x', 0, 0, 0, 6, 0, 0, 0, 1, 0, 120}, false, 0},
  };
  // One player parses all rows in turn, so a refused file must not stop a later good one from
  // parsing.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(player.Parse(row.file.data(), row.file.size()), row.parses);
    // A header without tracks parses but leaves no track to inspect. What a refused file leaves in
    // the player is not checked.
    if (row.parses && row.tracks > 0) {
      EXPECT_EQ(player.trackCount, row.tracks);
      for (int32_t i = 0; i < Chmidi::MaxTracks; ++i)
        EXPECT_EQ(player.tracks[i].active, i < row.tracks);
      EXPECT_EQ(player.tracks[0].data, Song().bytes);
      EXPECT_EQ(player.tracks[0].length, static_cast<int32_t>(Song().bytes.size()));
      EXPECT_EQ(player.tracks[0].position, 0);
    }
  }
}

TEST_F(ChmidiTest, SeventyTracksPlayTheirFirstSixtyFour) {
  std::vector<Track> tracks;
  for (int i = 0; i < 70; ++i) {
    Track t;
    // The bytes are delta 0, the status and the program number, so data[2] identifies the track.
    // The channel wraps after 16: track 63 uses channel bits 15.
    t.Event(0, {static_cast<uint8_t>(0xC0 | (i & 15)), static_cast<uint8_t>(i)}).End(0);
    tracks.push_back(t);
  }
  const Bytes file = Smf(1, 120, tracks);
  ASSERT_TRUE(player.Parse(file.data(), file.size()));
  // Extra tracks are dropped and the file is still accepted.
  EXPECT_EQ(player.trackCount, 64);
  EXPECT_EQ(player.tracks[63].data[2], 63);
  EXPECT_TRUE(player.tracks[63].active);
}

TEST_F(ChmidiTest, SmpteDivisionIsTakenAsTicks) {
  // The top bit marks the SMPTE form in a MIDI file. The parser does not split it into frames and
  // ticks but keeps the positive number 59176.
  const Bytes file = Smf(0, 0xE728, {Song()});
  ASSERT_TRUE(player.Parse(file.data(), file.size()));
  EXPECT_EQ(player.division, 0xE728);
}

TEST_F(ChmidiTest, ParseReplacesTheOldSong) {
  const Bytes three = Smf(1, 120, {Song(), Song(), Song()});
  const Bytes one = Smf(0, 96, {Song()});
  ASSERT_TRUE(player.Parse(three.data(), three.size()));
  // The second song is shorter on purpose: tracks 1 and 2 of the first must be emptied, or they
  // would play along.
  ASSERT_TRUE(player.Parse(one.data(), one.size()));
  EXPECT_EQ(player.division, 96);
  EXPECT_FALSE(player.tracks[1].active);
  EXPECT_TRUE(player.tracks[1].data.empty());
  EXPECT_EQ(player.tracks[1].length, 0);
}

TEST_F(ChmidiTest, OpenWithoutAnOutputShowsTheMessageAndRefusesToPlay) {
  backend.log.noOutput = true;
  // The song exists, so the refusals below come from the missing output and not from an unknown
  // name.
  Register(Smf(0, 120, {Song()}));
  EXPECT_FALSE(player.Open(false));
  ASSERT_EQ(backend.log.errors.size(), 1u);
  EXPECT_EQ(backend.log.errors[0], "MIDIマッパーを開けませんでした。");
  EXPECT_FALSE(player.Play("SONG", false));
  EXPECT_FALSE(player.Load("SONG"));
  EXPECT_FALSE(player.Start(false));
  EXPECT_FALSE(player.Stop());
  EXPECT_FALSE(player.opened);
}

TEST_F(ChmidiTest, LoadFindsResourceThenFileAndAMissingNameUnloads) {
  ASSERT_TRUE(player.Open(false));
  EXPECT_TRUE(backend.log.Take().empty());  // opening sends nothing
  Register(Smf(0, 120, {Song()}));
  ASSERT_TRUE(player.Play("SONG", false));
  EXPECT_TRUE(player.playing);
  EXPECT_EQ(backend.log.Take(), std::vector<std::string>{"reset"});  // Load stops first

  const char* path = "chmidi_test_loose.mid";
  // Division 240 differs from the registered song's 120, which shows that the file was loaded.
  const Bytes file = Smf(0, 240, {Song()});
  std::FILE* f = std::fopen(path, "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);
  // Moved off the default so that the check for 120 proves that Load resets the tempo.
  player.tempoBpm = 150;
  EXPECT_TRUE(player.Load(path));
  std::remove(path);
  EXPECT_FALSE(player.playing);  // a load while playing stops first
  EXPECT_EQ(player.division, 240);
  EXPECT_EQ(player.tempoBpm, 120);
  EXPECT_EQ(backend.log.Take(), std::vector<std::string>{"reset"});

  ASSERT_TRUE(player.Start(false));
  // A failed load does not keep the old song: playback and timer stop, and Start then has nothing
  // to play.
  EXPECT_FALSE(player.Load("NO_SUCH_SONG"));
  EXPECT_FALSE(player.loaded);
  EXPECT_FALSE(player.playing);
  EXPECT_FALSE(backend.log.timerRunning);
  EXPECT_FALSE(player.Start(false));
}

TEST_F(ChmidiTest, TimerDrivesTheTickAndStopKillsIt) {
  ASSERT_TRUE(player.Open(false));
  Register(Smf(0, 120, {Song()}));
  ASSERT_TRUE(player.Play("SONG", false));
  backend.log.Take();
  EXPECT_EQ(backend.log.timerStarts, 1);
  EXPECT_EQ(backend.log.timerPeriod, 10);
  // One tick by hand. It covers 2.4 song ticks, so the note at tick 0 is sent and the one at tick
  // 3 is not yet due.
  backend.last->Fire();
  EXPECT_EQ(backend.log.Take(), std::vector<std::string>{"90 3C 64"});
  EXPECT_TRUE(player.Stop());
  EXPECT_FALSE(backend.log.timerRunning);
  // A late timer call after Stop must send nothing; the log holds only the reset from Stop.
  backend.last->Fire();
  EXPECT_EQ(backend.log.Take(), std::vector<std::string>{"reset"});

  // The song's end stops the timer from inside its own tick.
  ASSERT_TRUE(player.Start(false));
  // The song needs about five ticks, so 20 is ample and keeps the loop finite if the end is
  // missed.
  for (int i = 0; i < 20 && player.playing; ++i) backend.last->Fire();
  EXPECT_FALSE(player.playing);
  EXPECT_FALSE(backend.log.timerRunning);
  EXPECT_EQ(backend.log.Take().back(), "reset");
}

TEST_F(ChmidiTest, TimerThatCannotStartPlaysNothing) {
  ASSERT_TRUE(player.Open(false));
  Register(Smf(0, 120, {Song()}));
  backend.log.failTimer = true;
  EXPECT_FALSE(player.Play("SONG", false));
  EXPECT_FALSE(player.playing);
  // Only the start failed. The song stays loaded.
  EXPECT_TRUE(player.loaded);
}

TEST_F(ChmidiTest, CloseReleasesEverything) {
  ASSERT_TRUE(player.Open(false));
  Register(Smf(1, 120, {Song(), Song()}));
  ASSERT_TRUE(player.Play("SONG", false));
  backend.log.Take();
  player.Close();
  EXPECT_FALSE(player.opened);
  EXPECT_FALSE(player.loaded);
  EXPECT_FALSE(player.playing);
  EXPECT_FALSE(player.tracks[0].active);
  EXPECT_TRUE(player.tracks[0].data.empty());
  EXPECT_EQ(backend.log.liveOutputs, 0);
  EXPECT_EQ(backend.log.Take(), std::vector<std::string>{"reset"});
  {
    Chmidi other;  // destruction closes
    ASSERT_TRUE(other.Open(false));
    EXPECT_EQ(backend.log.liveOutputs, 1);
  }
  EXPECT_EQ(backend.log.liveOutputs, 0);
  ASSERT_TRUE(player.Open(false));
  // The first output must be released before another is opened, or liveOutputs would be 2.
  ASSERT_TRUE(player.Open(false));  // a second open starts from scratch
  EXPECT_EQ(backend.log.liveOutputs, 1);
}

TEST_F(ChmidiTest, ThreadModeTicksWithoutTheTimer) {
  ASSERT_TRUE(player.Open(true));
  Register(Smf(0, 120, {Song()}));
  ASSERT_TRUE(player.Play("SONG", false));
  EXPECT_EQ(backend.log.timerStarts, 0);
  // Limits the wait, so that a thread that sends nothing fails the test and does not hang it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Six messages are Load's reset, four notes and the reset at the end. Closing earlier could cut
  // the song short.
  while (backend.log.Count() < 6 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  player.Close();
  // Load's stop, the four notes, the song's end, and Close's stop.
  const std::vector<std::string> expected = {"reset",    "90 3C 64", "90 3E 64", "90 40 64",
                                             "90 41 64", "reset",    "reset"};
  EXPECT_EQ(backend.log.Take(), expected);
}

// Play, Stop, Load and Close from this thread while a real timer thread ticks every
// millisecond: under the player's lock nothing races (run under ThreadSanitizer to see it).
TEST_F(ChmidiTest, GameThreadCallsNeverRaceTheTick) {
  backend.log.realTimer = true;
  Track busy;
  // Data bytes must stay below 0x80, so the key wraps after 127. At division 480 the 200 song
  // ticks last about 208 ms, or some 21 player ticks, so the short sleeps below usually interrupt
  // the song.
  for (int i = 0; i < 200; ++i) busy.Event(1, {0x90, static_cast<uint8_t>(i & 0x7F), 0x40});
  busy.Cue(0, "end").End(0);
  Register(Smf(0, 480, {busy}));
  ASSERT_TRUE(player.Open(false));
  // The rounds take turns: stop, restart while playing, or go straight into the next Play, which
  // loads over a running song.
  for (int round = 0; round < 40; ++round) {
    ASSERT_TRUE(player.Play("SONG", true));
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    if (round % 3 == 0) player.Stop();
    if (round % 3 == 1) player.Start(false);
  }
  player.Close();
  size_t notes = 0;
  for (const std::string& m : backend.log.Take()) notes += m.compare(0, 2, "90") == 0 ? 1 : 0;
  // The exact number depends on thread timing, so this asks only for more than one note a round on
  // average.
  EXPECT_GT(notes, 40u);
  EXPECT_EQ(backend.log.liveOutputs, 0);
}

}  // namespace
