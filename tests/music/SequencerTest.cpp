// The sequencer tick, driven call by call with a recording output: the millisecond to tick
// conversion, running status, system-exclusive and tempo events, cue points and the two ways
// back to the loop point.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeMidi.h"
#include "music/Chmidi.h"
#include "support/RegisteredResources.h"

namespace {

using midi_test::Bytes;
using midi_test::Smf;
using midi_test::Track;

const char* const A = "90 3C 64";
const char* const B = "90 3E 64";
const char* const C = "90 40 64";

class SequencerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetMidiBackend(&backend);
    ASSERT_TRUE(player.Open(false));
  }
  void TearDown() override {
    player.Close();
    platform::SetMidiBackend(nullptr);
    platform::ClearRegisteredResources();
  }
  // Loads and starts a song; the messages of the load are dropped.
  void Start(const Bytes& file, bool loop, int32_t bpm = 0) {
    platform::RegisterResource("SONG", "MIDI", file);
    ASSERT_TRUE(player.Play("SONG", loop));
    if (bpm) player.tempoBpm = bpm;
    backend.log.Take();
  }
  // Up to `calls` ticks while playing; every message as "call:message".
  std::vector<std::string> Run(int32_t calls) {
    std::vector<std::string> out;
    for (int32_t c = 1; c <= calls && player.playing; ++c) {
      player.Tick();
      for (const std::string& m : backend.log.Take()) out.push_back(std::to_string(c) + ":" + m);
    }
    return out;
  }

  midi_test::FakeBackend backend;
  Chmidi player;
};

TEST_F(SequencerTest, MillisecondsBecomeTicksWithTheRemainderCarried) {
  struct Row {
    const char* name;
    uint32_t division;
    int32_t bpm;
    std::vector<uint32_t> ticks;  // per call
  } rows[] = {
      {"150 bpm, division 120", 120, 150, {3, 3, 3, 3, 3}},
      {"80 bpm, division 120", 120, 80, {1, 2, 1, 2, 2, 1, 2, 1, 2, 2}},
      {"120 bpm, division 120", 120, 120, {2, 2, 3, 2, 3}},
      {"150 bpm, division 96", 96, 150, {2, 2, 3, 2, 3}},
      {"SMPTE division as ticks", 0xE728, 120, {1183, 1184}},
      {"7 bpm: calls without a tick", 120, 7, {0, 0, 0, 0, 0, 0, 0, 1}},
      {"fastest tempo", 120, 60000, {1200, 1200}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Track wait;
    wait.Event(0x0FFFFFFF, {0x90, 0x3C, 0x64}).End(0);
    Start(Smf(0, row.division, {wait}), false, row.bpm);
    for (uint32_t expected : row.ticks) {
      const uint32_t before = player.tracks[0].pendingTicks;
      player.Tick();
      EXPECT_EQ(player.tracks[0].pendingTicks - before, expected);
    }
  }
}

TEST_F(SequencerTest, TempoEvents) {
  struct Row {
    uint32_t microseconds;
    int32_t bpm;
  } rows[] = {{500000, 120}, {400000, 150}, {740741, 80}, {1000000, 60}, {0xFFFFFF, 3},
              {1001, 59940}, {1000, 60000}, {999, 60000}, {0, 60000}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.microseconds);
    Track t;
    t.Tempo(0, row.microseconds).Event(1000000, {0x90, 0x3C, 0x64}).End(0);
    Start(Smf(0, 120, {t}), false);
    player.Tick();
    EXPECT_EQ(player.tempoBpm, row.bpm);
    player.Tick();  // the beat length stays above 0
  }
  Track shortTempo;
  shortTempo.Meta(0, 0x51, "\x06\x1A").Event(1000000, {0x90, 0x3C, 0x64}).End(0);
  Start(Smf(0, 120, {shortTempo}), false);
  player.Tick();
  EXPECT_EQ(player.tempoBpm, 120);
}

TEST_F(SequencerTest, DeltaTimesAndRunningStatus) {
  Track t;
  t.Event(0, {0x90, 0x3C, 0x64}).Event(0, {0x3E, 0x64});  // running status: 3 bytes sent
  t.Event(3, {0xC0, 0x05}).Event(0, {0x07});              // program change: one data byte
  t.Event(0, {0xDF, 0x40}).Event(0, {0xE0, 0x00, 0x40}).Event(4, {0x80, 0x3C, 0x00}).End(0);
  Start(Smf(0, 120, {t}), false, 150);
  const std::vector<std::string> expected = {"1:90 3C 64", "1:90 3E 64", "1:C0 05 00", "1:C0 07 00",
                                             "1:DF 40 00", "1:E0 00 40", "3:80 3C 00", "3:reset"};
  EXPECT_EQ(Run(10), expected);
  EXPECT_FALSE(player.playing);
  EXPECT_TRUE(player.tracks[0].ended);

  // A track that opens on a data byte has no running status yet to send it under.
  Track statusless;
  statusless.Event(0, {0x3C, 0x64}).End(0);
  Start(Smf(0, 120, {statusless}), false, 150);
  EXPECT_EQ(Run(2), (std::vector<std::string>{"1:00 3C 64", "1:reset"}));
}

TEST_F(SequencerTest, SystemExclusiveIsSentWholeWithItsLeadingF0) {
  Track t;
  t.Event(0, {0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7});
  t.Event(0, {0xF0, 0x03, 0x7E, 0x7F, 0xF7}).Event(0, {0x90, 0x3C, 0x64});
  t.Event(0, {0xF0, 0x09, 0x01, 0x02});  // claims more bytes than the track holds
  Start(Smf(0, 120, {t}), false, 150);
  const std::vector<std::string> expected = {"1:sysex F0 41 10 42 12 40 00 7F 00 41 F7",
                                             "1:sysex F0 7E 7F F7", "1:90 3C 64", "1:reset"};
  EXPECT_EQ(Run(5), expected);
  EXPECT_TRUE(player.tracks[0].ended);
}

// F7 events as files in the world write them: a length, then raw bytes. They either carry on a
// system-exclusive message begun by an F0 event without its closing F7, which then goes out
// whole when its last packet comes, or stand alone, their bytes sent as the messages they hold.
// Either way the song goes on after them. 3 ticks a call: a delta of 6 is one call later.
TEST_F(SequencerTest, EscapeEventsAndSystemExclusiveInPackets) {
  const std::string gsReset = "sysex F0 41 10 42 12 40 00 7F 00 41 F7";
  struct Row {
    const char* name;
    Track track;
    std::vector<std::string> expected;
  } rows[] = {
      {"a message in two packets goes out whole with its last",
       Track()
           .Event(0, {0xF0, 0x05, 0x41, 0x10, 0x42, 0x12, 0x40})
           .Event(6, {0xF7, 0x05, 0x00, 0x7F, 0x00, 0x41, 0xF7})
           .Event(0, {0x90, 0x3C, 0x64}),
       {"2:" + gsReset, "2:90 3C 64"}},
      {"three packets",
       Track()
           .Event(0, {0xF0, 0x02, 0x41, 0x10})
           .Event(0, {0xF7, 0x03, 0x42, 0x12, 0x40})
           .Event(6, {0xF7, 0x05, 0x00, 0x7F, 0x00, 0x41, 0xF7})
           .Event(6, {0x90, 0x3C, 0x64}),
       {"2:" + gsReset, "4:90 3C 64"}},
      {"a whole message in an escape",
       Track()
           .Event(0, {0xF7, 0x0B, 0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7})
           .Event(0, {0x90, 0x3C, 0x64}),
       {"1:" + gsReset, "1:90 3C 64"}},
      {"channel messages in an escape, then the song goes on",
       Track()
           .Event(0, {0xF7, 0x05, 0x90, 0x3C, 0x64, 0xC1, 0x05})
           .Event(6, {0x90, 0x3E, 0x64})
           .Event(6, {0x80, 0x3E, 0x00}),
       {"1:90 3C 64", "1:C1 05 00", "2:90 3E 64", "4:80 3E 00"}},
      {"a real-time byte and a song position",
       Track().Event(0, {0xF7, 0x04, 0xF8, 0xF2, 0x10, 0x02}).Event(6, {0x90, 0x3C, 0x64}),
       {"1:F8 00 00", "1:F2 10 02", "2:90 3C 64"}},
      {"stray data bytes and a message cut short in an escape are not sent",
       Track().Event(0, {0xF7, 0x04, 0x3C, 0x64, 0xF7, 0x90}).Event(6, {0x90, 0x3E, 0x64}),
       {"2:90 3E 64"}},
      {"a system-exclusive message after a channel message in one escape",
       Track()
           .Event(0, {0xF7, 0x06, 0x90, 0x3C, 0x64, 0xF0, 0x7E, 0xF7})
           .Event(6, {0x90, 0x3E, 0x64}),
       {"1:90 3C 64", "1:sysex F0 7E F7", "2:90 3E 64"}},
      {"an empty escape",
       Track().Event(0, {0xF7, 0x00}).Event(6, {0x90, 0x3C, 0x64}),
       {"2:90 3C 64"}},
      {"a first packet with no more of it goes out as it stands before the next event",
       Track().Event(0, {0xF0, 0x02, 0x7E, 0x7F}).Event(6, {0x90, 0x3C, 0x64}),
       {"2:sysex F0 7E 7F", "2:90 3C 64"}},
      {"... or when its track ends",
       Track().Event(0, {0xF0, 0x02, 0x7E, 0x7F}).Event(6, {0xF7, 0x09, 0x01}),
       {"2:sysex F0 7E 7F"}},
      {"a whole F0 event still goes out at once",
       Track().Event(0, {0xF0, 0x03, 0x7E, 0x7F, 0xF7}).Event(6, {0x90, 0x3C, 0x64}),
       {"1:sysex F0 7E 7F F7", "2:90 3C 64"}},
      {"an escape claiming more than the track holds ends it",
       Track().Event(0, {0x90, 0x3C, 0x64}).Event(0, {0xF7, 0x09, 0x01, 0x02}),
       {"1:90 3C 64"}},
  };
  for (Row& row : rows) {
    SCOPED_TRACE(row.name);
    Start(Smf(0, 120, {row.track}), false, 150);
    std::vector<std::string> out = Run(5);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back().substr(out.back().find(':') + 1), "reset");
    out.pop_back();
    EXPECT_EQ(out, row.expected);
  }
}

TEST_F(SequencerTest, EventsCutShortEndTheTrack) {
  struct Row {
    const char* name;
    Bytes track;
    size_t sent;  // messages before the reset
  } rows[] = {
      {"note without its last byte", {0x00, 0x90, 0x3C}, 0},
      {"meta longer than the track", {0x00, 0xFF, 0x01, 0x05, 'a'}, 0},
      {"delta without its last byte", {0x00, 0x90, 0x3C, 0x64, 0x81}, 1},
      {"no end event", {0x00, 0x90, 0x3C, 0x64}, 1},
      {"empty track", {}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Track t;
    t.bytes = row.track;
    Start(Smf(0, 120, {t}), false, 150);
    const std::vector<std::string> out = Run(3);
    ASSERT_EQ(out.size(), row.sent + 1);
    EXPECT_EQ(out.back(), "1:reset");
    EXPECT_FALSE(player.playing);
  }
}

// A at tick 0, cue R at 6, B at 9, cue E at 15, C at 115, end of track at 118; 3 ticks a call.
// The delta after E is 100, the byte 'd': a two-byte cue "en" read one byte too far says "end".
Bytes CueSong(const std::string& r, const std::string& e) {
  Track t;
  t.Event(0, {0x90, 0x3C, 0x64}).Cue(6, r).Event(3, {0x90, 0x3E, 0x64}).Cue(6, e);
  t.Event(100, {0x90, 0x40, 0x64}).End(3);
  return Smf(0, 120, {t});
}

TEST_F(SequencerTest, CuePoints) {
  const std::string a = std::string("1:") + A;
  struct Row {
    const char* repeat;
    const char* end;
    bool loop;
    int32_t calls;
    std::vector<std::string> expected;
  } rows[] = {
      {"repeat",
       "end",
       true,
       9,
       {a, "3:" + std::string(B), "6:" + std::string(B), "9:" + std::string(B)}},
      {"Repeat",
       "END",
       true,
       9,
       {a, "3:" + std::string(B), "6:" + std::string(B), "9:" + std::string(B)}},
      {"REPEAT",
       "endless",
       true,
       9,
       {a, "3:" + std::string(B), "6:" + std::string(B), "9:" + std::string(B)}},
      {"repeat", "end", false, 9, {a, "3:" + std::string(B), "5:reset"}},
      // Without a repeat cue the loop point is the start of the song.
      {"intro",
       "end",
       true,
       10,
       {a, "3:" + std::string(B), "5:" + std::string(A), "8:" + std::string(B),
        "10:" + std::string(A)}},
      // A cue that is not "end" does nothing: the song runs to its end and loops from R.
      {"repeat",
       "intro",
       true,
       41,
       {a, "3:" + std::string(B), "39:" + std::string(C), "41:" + std::string(B)}},
      {"repeat",
       "en",
       true,
       41,
       {a, "3:" + std::string(B), "39:" + std::string(C), "41:" + std::string(B)}},
      {"repeat",
       "intro",
       false,
       41,
       {a, "3:" + std::string(B), "39:" + std::string(C), "40:reset"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.repeat) + "/" + row.end + (row.loop ? " looping" : " once"));
    Start(CueSong(row.repeat, row.end), row.loop, 150);
    EXPECT_EQ(Run(row.calls), row.expected);
    EXPECT_EQ(player.playing, row.loop);
  }
}

TEST_F(SequencerTest, StopAtAnEndCueThenStartGoesOnAfterIt) {
  Start(CueSong("repeat", "end"), false, 150);
  Run(9);
  ASSERT_FALSE(player.playing);
  ASSERT_TRUE(player.Start(false));
  const std::vector<std::string> expected = {"34:" + std::string(C), "35:reset"};
  EXPECT_EQ(Run(40), expected);
}

// A at 0, cue "repeat" at 0 (one tick still pending there), B under running status at 2, then
// at 3 either the end of the track or an "end" cue. At 80 bpm the calls give 1, 2, 1, 2 ticks.
Bytes LoopPathSong(bool endCue) {
  Track t;
  t.Event(0, {0x90, 0x3C, 0x64}).Cue(0, "repeat").Event(2, {0x3E, 0x64});
  if (endCue) t.Cue(1, "end");
  t.End(endCue ? 0 : 1);
  return Smf(0, 120, {t});
}

TEST_F(SequencerTest, TheTwoWaysBackToTheLoopPointDiffer) {
  // The natural end: pending ticks and running status cleared, the remainder kept.
  Start(LoopPathSong(false), true, 80);
  EXPECT_EQ(Run(2), (std::vector<std::string>{std::string("1:") + A, std::string("2:") + B}));
  EXPECT_EQ(player.tracks[0].pendingTicks, 0u);
  EXPECT_EQ(player.tracks[0].runningStatus, 0);
  EXPECT_EQ(player.tickRemainder, 150);
  EXPECT_EQ(Run(2), (std::vector<std::string>{"2:00 3E 64"}));

  // The "end" cue: the saved pending ticks back, running status kept, the remainder cleared.
  Start(LoopPathSong(true), true, 80);
  EXPECT_EQ(Run(2), (std::vector<std::string>{std::string("1:") + A, std::string("2:") + B}));
  EXPECT_EQ(player.tracks[0].pendingTicks, 1u);
  EXPECT_EQ(player.tracks[0].runningStatus, 0x90);
  EXPECT_EQ(player.tickRemainder, 0);
  EXPECT_EQ(Run(1), (std::vector<std::string>{std::string("1:") + B}));
}

// Without a repeat cue the "end" cue goes back to the start with no tick pending: A comes again
// at once, and B two ticks after it as the first time, and so on round.
TEST_F(SequencerTest, AnEndCueWithoutARepeatCueRestartsFromNothingPending) {
  Track t;
  t.Event(0, {0x90, 0x3C, 0x64}).Event(2, {0x3E, 0x64}).Cue(1, "end").End(0);
  Start(Smf(0, 120, {t}), true, 80);
  const std::vector<std::string> expected = {std::string("1:") + A, std::string("2:") + B,
                                             std::string("2:") + A, std::string("4:") + B,
                                             std::string("4:") + A};
  EXPECT_EQ(Run(4), expected);
}

TEST_F(SequencerTest, FormatOneTrackThatEndsEarlyWaitsForTheOthers) {
  Track first;
  first.Event(0, {0x90, 0x3C, 0x64}).End(3);
  Track second;
  second.Event(0, {0x91, 0x40, 0x64}).Event(9, {0x91, 0x43, 0x64}).End(3);
  Start(Smf(1, 120, {first, second}), true, 150);
  const std::vector<std::string> expected = {"1:90 3C 64", "1:91 40 64", "3:91 43 64", "4:91 40 64",
                                             "5:90 3C 64"};
  EXPECT_EQ(Run(5), expected);
  EXPECT_TRUE(player.playing);
}

TEST_F(SequencerTest, StartWhilePlayingKeepsTheSongAndStopThenStartResumes) {
  Track t;
  t.Event(0, {0x90, 0x3C, 0x64}).Event(4, {0x90, 0x3E, 0x64}).Event(4, {0x90, 0x40, 0x64});
  t.End(4);
  Start(Smf(0, 120, {t}), false, 150);
  EXPECT_EQ(Run(1), std::vector<std::string>{std::string("1:") + A});
  EXPECT_TRUE(player.Start(true));
  EXPECT_FALSE(player.loop);
  EXPECT_EQ(backend.log.timerStarts, 1);
  EXPECT_TRUE(player.Stop());
  EXPECT_EQ(backend.log.Take(), std::vector<std::string>{"reset"});
  EXPECT_TRUE(player.Start(false));
  EXPECT_EQ(Run(5),
            (std::vector<std::string>{std::string("1:") + B, std::string("2:") + C, "3:reset"}));
}

TEST_F(SequencerTest, LoopsThatTakeNoTimeDoNotHangTheTick) {
  Track endOnly;
  endOnly.End(0);
  Start(Smf(0, 120, {endOnly}), true, 150);
  EXPECT_TRUE(Run(3).empty());
  EXPECT_TRUE(player.playing);

  Track cues;
  cues.Cue(0, "repeat").Event(0, {0x90, 0x3C, 0x64}).Cue(0, "end").End(0);
  Start(Smf(0, 120, {cues}), true, 150);
  const std::vector<std::string> out = Run(3);
  EXPECT_GE(out.size(), 3u);
  EXPECT_LE(out.size(), 6u);
}

}  // namespace
