// The stage compiler and decompiler: the built STAGE1 against its timeline, the listing's round
// trip, cut-off data, the source language and its errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "StageCompiler.h"
#include "StageFormat.h"
#include "platform/Resources.h"

namespace {

// Checks the stage compiler, decoder and listing against one another and against a timeline
// written by hand. Timeline gathers events in the order the waves are added, then sorts them into
// listing lines to compare with the dump of the embedded stage. The other tests take byte arrays
// or short sources through Decode, Dump and Compile and compare what comes out with expected
// values. Stage data is a run of code bytes with little-endian operands; a 0 in the place of a
// code ends a frame, so an event's frame is the number of such zeros before it.
std::vector<uint8_t> EmbeddedStage1() {
  const uint8_t* data = nullptr;
  size_t size = 0;
  if (!platform::FindResource("STAGE1", "DAT", &data, &size)) return {};
  return std::vector<uint8_t>(data, data + size);
}

// getline drops the newlines, and a final newline adds no empty entry: "a\nb\n" gives two lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The stage's timeline, written out wave by wave, as the listing must show it.
class Timeline {
 public:
  std::vector<std::string> Listing() {
    // The sort must be stable: events of one frame keep the order in which they were added, and
    // the listing is compared line by line in that order.
    std::stable_sort(events_.begin(), events_.end(),
                     [](const Entry& a, const Entry& b) { return a.frame < b.frame; });
    std::vector<std::string> out = {"stage"};
    for (const Entry& e : events_) out.push_back("at " + std::to_string(e.frame) + " " + e.line);
    out.push_back("length 11278");
    out.push_back("end");
    return out;
  }

  void Spawn(int f, int y, int type, int item) {
    Add(f, "EnemySpawn x=320 y=" + std::to_string(y) + " type=" + std::to_string(type) +
               " item=" + std::to_string(item));
  }
  void Add(int f, const std::string& line) { events_.push_back({f, line}); }

  // Five spawns on one frame, at y = 40, 80, 120, 160 and 200.
  void Column(int f) {
    for (int y = 40; y <= 200; y += 40) Spawn(f, y, 4, 1);
  }
  void Line(int f, int y, int type) {
    // One spawn every 8 frames; k == 5 becomes item=1 on the last and 0 on the others. Line(312,
    // 40, 1) runs from frame 312 to 352.
    for (int k = 0; k < 6; ++k) Spawn(f + 8 * k, y, type, k == 5);
  }
  void Quartet(int f) {
    // Each spawn comes 30 frames later and 20 lower: Quartet(1332) ends at frame 1422 with y=140.
    for (int k = 0; k < 4; ++k) Spawn(f + 30 * k, 80 + 20 * k, 0, 1);
  }
  // One group of four for each height, the groups 240 frames apart. With f = 1482 the second
  // height starts at 1722, and the fourth spawn of each group has item=1.
  void Drifters(int f, std::vector<int> heights) {
    for (size_t j = 0; j < heights.size(); ++j) {
      for (int k = 0; k < 4; ++k)
        Spawn(f + 240 * static_cast<int>(j) + 60 * k, heights[j], 3, k == 3);
    }
  }
  void Rotor(int f, int y) { Spawn(f, y, 5, 1); }
  void Alternating(int f) {
    for (int k = 0; k < 10; ++k) Spawn(f + 8 * k, 120, k % 2 == 0 ? 1 : 2, 0);
  }
  void MixedDrift(int f) {
    for (int k = 0; k < 12; ++k) {
      // Even steps add a type 0 spawn ahead of the type 3 one on the same frame, and this order
      // shows in the listing. Its height swaps between 80 (k = 0, 4, 8) and 120 (k = 2, 6, 10), so
      // the twelve steps give 18 spawns.
      if (k % 2 == 0) Spawn(f + 60 * k, k % 4 == 0 ? 80 : 120, 0, 1);
      Spawn(f + 60 * k, 120, 3, 0);
    }
  }
  // Both spawns of a step share a frame and a type, and the type swaps between 1 and 2 from step
  // to step. The one at height a is listed first.
  void TwinPairs(int f, int a, int b) {
    for (int k = 0; k < 10; ++k) {
      Spawn(f + 8 * k, a, k % 2 == 0 ? 1 : 2, 0);
      Spawn(f + 8 * k, b, k % 2 == 0 ? 1 : 2, 0);
    }
  }
  void DrifterPairs(int f) {
    for (int k = 0; k < 7; ++k) {
      Spawn(f + 16 * k, 60, 3, 0);
      Spawn(f + 16 * k, 180, 3, 0);
    }
  }
  void Lines4(int f) {
    Line(f, 40, 1);
    Line(f + 160, 200, 2);
    Line(f + 320, 40, 1);
    Line(f + 480, 200, 2);
  }

 private:
  struct Entry {
    int frame;
    std::string line;
  };
  std::vector<Entry> events_;
};

std::vector<std::string> Stage1Timeline() {
  Timeline t;
  // The column is added before the text because both are on frame 0 and the stage data holds them
  // in that order.
  t.Column(0);
  t.Add(0, "ShowText x=100 y=100 speed=0 delay=100 \"DEMO STAGE\"");
  t.Add(120, "PlayerPlace x=-20 y=100 spare1=0 spare2=0");
  const int dx[12] = {10, 10, 10, 6, 6, 6, 4, 4, 4, 2, 2, 2};
  // The twelve moves fall on frames 120 to 131, one a frame. The first shares frame 120 with
  // PlayerPlace, so it has to be added after it; control follows on frame 132.
  for (int k = 0; k < 12; ++k) t.Add(120 + k, "PlayerMove dx=" + std::to_string(dx[k]) + " dy=0");
  t.Add(132, "PlayerControl on=1");
  t.Lines4(312);
  t.Line(952, 40, 1);
  t.Line(1112, 200, 2);
  t.Quartet(1332);
  t.Drifters(1482, {120, 30, 210});
  t.Column(2262);
  t.Rotor(2382, 120);
  t.Alternating(2502);
  t.MixedDrift(2634);
  // The block at 7346 is added here before the one at 4506 below, so the events are out of frame
  // order until Listing sorts them.
  for (int base : {3414, 7346}) {
    t.TwinPairs(base, 80, 160);
    t.TwinPairs(base + 192, 60, 180);
    t.DrifterPairs(base + 384);
    t.Rotor(base + 600, 60);
    t.Rotor(base + 720, 180);
    t.TwinPairs(base + 840, 80, 160);
  }
  for (int base : {4506, 8438}) {
    t.Quartet(base);
    t.Drifters(base + 150, {120, 30});
    t.Lines4(base + 750);
    t.Quartet(base + 1450);
    t.Drifters(base + 1600, {120, 30});
  }
  t.Lines4(6706);
  // The last spawn of this block is on frame 10638 + 520 = 11158, the same as the warning texts,
  // so the block must be added before them.
  t.Lines4(10638);
  for (int k = 0; k < 3; ++k) {
    t.Add(11158,
          "ShowText x=180 y=" + std::to_string(108 + 12 * k) + " speed=0 delay=100 \"WARNING!!\"");
  }
  // The source holds these texts as UTF-8 half-width katakana, while the stage data has one byte
  // for each character: U+FF61 is 0xA1, so the first one, U+FF7A, is 0xBA.
  t.Add(11278, u8"ShowText x=180 y=148 speed=0 delay=10000 \"ｺﾚｲｺｳﾊﾃｷｶﾞﾃﾞﾏｾﾝ\"");
  t.Add(11278, u8"ShowText x=180 y=160 speed=0 delay=10000 \"ｹﾞﾝｻﾞｲｾｲｻｸﾁｭｳﾃﾞｽ\"");
  // Frame 11278 equals the stage length, so these last three events come after the final EndFrame
  // and nothing follows them.
  t.Add(11278, "StageEnd value=1");
  return t.Listing();
}

TEST(StageCompiler, ListingOfTheBuiltStage1MatchesItsTimeline) {
  const std::vector<uint8_t> stage = EmbeddedStage1();
  // The size follows from the timeline: 11278 EndFrames, 387 spawns of 9 bytes (3483), 128 bytes
  // for the six texts, 9 for PlayerPlace, 60 for the twelve moves, and 3 each for PlayerControl
  // and StageEnd make 14964.
  ASSERT_EQ(stage.size(), 14964u);
  std::vector<std::string> listing = Lines(stagec::Dump(stage.data(), stage.size()));
  ASSERT_FALSE(listing.empty());
  EXPECT_EQ(listing[0], "# 14964 bytes: 11278 frames, 408 events");
  // The header comment is checked on its own and taken off, since the timeline starts at "stage".
  listing.erase(listing.begin());
  const std::vector<std::string> want = Stage1Timeline();
  // The three extra lines are "stage", "length" and "end". This guards the timeline itself before
  // it is used as the measure.
  ASSERT_EQ(want.size(), 408u + 3u);
  for (size_t i = 0; i < std::min(listing.size(), want.size()); ++i) {
    ASSERT_EQ(listing[i], want[i]) << "line " << i + 2 << " of the listing";
  }
  EXPECT_EQ(listing.size(), want.size());
}

TEST(StageCompiler, Stage1HoldsTheStatedEventsAndBytes) {
  const std::vector<uint8_t> stage = EmbeddedStage1();
  const stagec::Decoded d = stagec::Decode(stage.data(), stage.size());
  EXPECT_FALSE(d.truncated);
  EXPECT_EQ(d.bytesRead, 14964u);
  EXPECT_EQ(d.frames, 11278);

  // One slot for each possible code byte, so an unknown code can be counted as well.
  int counts[256] = {};
  for (const stagec::Event& e : d.events) {
    ++counts[e.code];
    if (e.code == stagec::EnemySpawn) {
      EXPECT_EQ(e.operands[0], 320);
      EXPECT_GE(e.operands[1], 30);
      EXPECT_LE(e.operands[1], 210);
      EXPECT_GE(e.operands[2], 0);
      EXPECT_LE(e.operands[2], 5);
    }
  }
  EXPECT_EQ(counts[stagec::EnemySpawn], 387);
  EXPECT_EQ(counts[stagec::ShowText], 6);
  EXPECT_EQ(counts[stagec::PlayerPlace], 1);
  EXPECT_EQ(counts[stagec::PlayerMove], 12);
  EXPECT_EQ(counts[stagec::PlayerControl], 1);
  EXPECT_EQ(counts[stagec::StageEnd], 1);
  EXPECT_EQ(counts[stagec::BackgroundReset], 0);
  // The counts above add up to 387 + 6 + 1 + 12 + 1 + 1 = 408, so an event with any other code
  // would break this total.
  EXPECT_EQ(d.events.size(), 408u) << "no code outside the table";

  // StageEnd with operand 1 is the last event and the last three bytes.
  ASSERT_FALSE(d.events.empty());
  const stagec::Event& last = d.events.back();
  EXPECT_EQ(last.code, stagec::StageEnd);
  EXPECT_EQ(last.frame, 11278);
  EXPECT_EQ(last.operands, std::vector<int32_t>{1});
  // StageEnd takes one code byte and one 16-bit operand, so it must start three bytes before the
  // end.
  EXPECT_EQ(last.offset + 3, stage.size());

  // The player's entry at its byte offset: PlayerPlace (-20, 100) comes right after the 120th
  // EndFrame.
  const stagec::Event& place = d.events[6];
  EXPECT_EQ(place.code, stagec::PlayerPlace);
  EXPECT_EQ(place.frame, 120);
  // The code byte, then four little-endian words: -20 is 0xFFEC, stored as EC FF, and 100 is 64
  // 00.
  const uint8_t placeBytes[9] = {0x10, 0xEC, 0xFF, 0x64, 0x00, 0x00, 0x00, 0x00, 0x00};
  EXPECT_TRUE(std::equal(placeBytes, placeBytes + 9, stage.begin() + place.offset));
  // The byte just before is the EndFrame that opens frame 120. The offset is 45 bytes of spawns +
  // 20 of text + 120 EndFrames = 185.
  EXPECT_EQ(stage[place.offset - 1], 0x00);

  // The closing texts, byte for byte.
  const stagec::Event& t1 = d.events[d.events.size() - 3];
  const stagec::Event& t2 = d.events[d.events.size() - 2];
  EXPECT_EQ(t1.text, "\xBA\xDA\xB2\xBA\xB3\xCA\xC3\xB7\xB6\xDE\xC3\xDE\xCF\xBE\xDD");
  EXPECT_EQ(t2.text, "\xB9\xDE\xDD\xBB\xDE\xB2\xBE\xB2\xBB\xB8\xC1\xAD\xB3\xC3\xDE\xBD");
}

TEST(StageCompiler, TheStageSourceCompilesToTheEmbeddedBytes) {
  // The listing is itself a source: compiling it gives back the same bytes.
  const std::vector<uint8_t> stage = EmbeddedStage1();
  stagec::CompiledStage out;
  std::string error;
  ASSERT_TRUE(stagec::Compile(stagec::Dump(stage.data(), stage.size()), "listing", &out, &error))
      << error;
  EXPECT_EQ(out.bytes, stage);
  EXPECT_EQ(out.frames, 11278);
}

// Stage data with every kind of event, unknown codes and awkward text bytes; the offsets are
// those of the code bytes.
std::vector<uint8_t> OddStage() {
  // There are 33 bytes, with EndFrames at offsets 4, 25, 26, 27 and 32. The text therefore falls
  // on frame 1 and PlayerControl, after four EndFrames, on frame 4. The 0 bytes inside operands
  // and the one closing the text do not count as frames.
  return {
      0x37,                                            // 0: unknown code
      0x80, 0x05, 0x00,                                // 1: BackgroundReset 5
      0x00,                                            // EndFrame
      0x60, 0x00, 0x80, 0xFF, 0x7F, 0x01, 0x00, 0xFF,  // 5: ShowText -32768 32767 1 -1
      0xFF, '"',  '\\', 0x0A, 0x01, 0x7F, 0xA0, 0xA1,  //    "\"\\\n\x01\x7F\xA0" + U+FF61
      0xDF, 0xE0, 'a',  0x00,                          //    + U+FF9F "\xE0a"
      0x00, 0x00, 0x00,                                // three EndFrames
      0x12, 0x00, 0x00,                                // 28: PlayerControl 0
      0xFF,                                            // 31: unknown code
      0x00,                                            // EndFrame
  };
}

TEST(StageCompiler, ListingsOfOddDataCompileBack) {
  const std::vector<uint8_t> odd = OddStage();
  const std::string listing = stagec::Dump(odd.data(), odd.size());
  const std::vector<std::string> lines = Lines(listing);
  // Bytes 0xA0 and 0xE0 lie just outside the katakana range 0xA1 to 0xDF, so they are listed as
  // escapes. An escape takes exactly two hex digits: in \xE0a the letter is a character of its
  // own, or the bytes would not compile back.
  const std::vector<std::string> want = {
      "# 33 bytes: 5 frames, 5 events",
      "stage",
      "at 0 Unknown code=55",
      "at 0 BackgroundReset number=5",
      u8"at 1 ShowText x=-32768 y=32767 speed=1 delay=-1 \"\\\"\\\\\\n\\x01\\x7F\\xA0｡ﾟ\\xE0a\"",
      "at 4 PlayerControl on=0",
      "at 4 Unknown code=255",
      "length 5",
      "end",
  };
  EXPECT_EQ(lines, want);
  stagec::CompiledStage out;
  std::string error;
  ASSERT_TRUE(stagec::Compile(listing, "listing", &out, &error)) << error;
  EXPECT_EQ(out.bytes, odd);
}

TEST(StageCompiler, CutOffDataIsDecodedUpToItsLastWholeEvent) {
  // EnemySpawn (0..9), EndFrame (9), ShowText "OK" (10..22), PlayerMove (22..27)
  const std::vector<uint8_t> full = {0x20, 0x40, 0x01, 0x28, 0x00, 0x01, 0x00, 0x00, 0x00,
                                     0x00, 0x60, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03,
                                     0x00, 'O',  'K',  0x00, 0x11, 0x02, 0x00, 0xFE, 0xFF};
  // The ranges join up, so each cut from 0 to 27 is tried once. A cut between events is not
  // truncated; one inside an event drops it whole. Cut 15 falls in the text, so it leaves one
  // event, 10 bytes read and one frame.
  struct Row {
    size_t from, to;  // cut points in [from, to)
    size_t events, bytesRead;
    int32_t frames;
    bool truncated;
  } rows[] = {
      {0, 1, 0, 0, 0, false},    {1, 9, 0, 0, 0, true},     {9, 10, 1, 9, 0, false},
      {10, 11, 1, 10, 1, false}, {11, 22, 1, 10, 1, true},  {22, 23, 2, 22, 1, false},
      {23, 27, 2, 22, 1, true},  {27, 28, 3, 27, 1, false},
  };
  for (const Row& row : rows) {
    for (size_t cut = row.from; cut < row.to; ++cut) {
      SCOPED_TRACE("cut at " + std::to_string(cut));
      // An exactly-sized heap block, so a read past the cut leaves it.
      std::vector<uint8_t> bytes(full.begin(), full.begin() + static_cast<long>(cut));
      bytes.shrink_to_fit();
      // At cut 0 the block is empty, and Decode must accept a size of 0 without reading and report
      // no truncation.
      const stagec::Decoded d = stagec::Decode(bytes.data(), bytes.size());
      EXPECT_EQ(d.events.size(), row.events);
      EXPECT_EQ(d.bytesRead, row.bytesRead);
      EXPECT_EQ(d.frames, row.frames);
      EXPECT_EQ(d.truncated, row.truncated);
      // The listing of cut data says so and compiles to the part the game runs.
      const std::string listing = stagec::Dump(bytes.data(), bytes.size());
      EXPECT_EQ(listing.find("# cut short: ") != std::string::npos, row.truncated);
      stagec::CompiledStage out;
      std::string error;
      ASSERT_TRUE(stagec::Compile(listing, "listing", &out, &error)) << error;
      // The bytes of the unfinished event are not carried over: the listing for cut 15 compiles to
      // the first 10 bytes.
      EXPECT_EQ(out.bytes, std::vector<uint8_t>(full.begin(),
                                                full.begin() + static_cast<long>(row.bytesRead)));
    }
  }
}

TEST(StageCompiler, PatternsRepeatsAndTheOrderWithinAFrame) {
  // Times add up through nesting: Late at 10 places its spawn at 10 + 5 = 15. Wave at 15 repeats
  // at 15, 25 and 35, and with k = 1 it gives top = 20 + 5 = 25 and bottom = -20 - 1 = -21.
  // Division and remainder round towards zero, so -7/2 is -3 and -7%2 is -1, and a true comparison
  // gives 1. Arguments may be given by position or by name.
  const std::string source = R"(# Parameters, nested patterns, repeats and expressions.
pattern Pair top bottom     # two at once
  EnemySpawn 320 top 1 0
  EnemySpawn x=320 y=bottom type=2 item=1
end
pattern Wave height
  repeat 3 every 10 as k  Pair top=height+k*5 bottom=-height-k
end
pattern Late
  at 5  EnemySpawn 320 -7/2 -7%2 (1+2)*3==9
end
stage
  at 10  Late              # frame 15, but listed before the wave in this source
  at 15  Wave height=20
  at 0   repeat 2 every 0 as n  ShowText 0 n 0 0 "A\x42\n"
  at 15  Unknown code=0x44
  length 40
end
)";
  stagec::CompiledStage out;
  std::string error;
  ASSERT_TRUE(stagec::Compile(source, "test.stage", &out, &error)) << error;
  // Events are sorted by frame and keep source order within one, so frame 15 shows Late, the first
  // pair, then Unknown. The size is 40 EndFrames + 7 spawns of 9 + 2 texts of 13 + 1 unknown byte
  // = 130.
  const std::vector<std::string> want = {
      "# 130 bytes: 40 frames, 10 events",
      "stage",
      "at 0 ShowText x=0 y=0 speed=0 delay=0 \"AB\\n\"",
      "at 0 ShowText x=0 y=1 speed=0 delay=0 \"AB\\n\"",
      "at 15 EnemySpawn x=320 y=-3 type=-1 item=1",
      "at 15 EnemySpawn x=320 y=20 type=1 item=0",
      "at 15 EnemySpawn x=320 y=-20 type=2 item=1",
      "at 15 Unknown code=68",
      "at 25 EnemySpawn x=320 y=25 type=1 item=0",
      "at 25 EnemySpawn x=320 y=-21 type=2 item=1",
      "at 35 EnemySpawn x=320 y=30 type=1 item=0",
      "at 35 EnemySpawn x=320 y=-22 type=2 item=1",
      "length 40",
      "end",
  };
  EXPECT_EQ(Lines(stagec::Dump(out.bytes.data(), out.bytes.size())), want);
  EXPECT_EQ(out.frames, 40);
}

TEST(StageCompiler, ErrorsNameTheLineAndTheFault) {
  // Messages start with the source name passed to Compile and a line number counted from 1. A
  // pattern without an end is reported at its opening line, a missing stage at the line after the
  // last, and a cycle at the line that closes it. A literal too large to read and a product that
  // leaves the range have separate messages.
  struct Row {
    const char* source;
    const char* error;  // expected start of the message
  } rows[] = {
      {"stage\n  at 0 EnemySpawn 320 40 1\nend\n", "t:2: EnemySpawn takes 4 operands, not 3"},
      {"stage\n  at 0 EnemySpawn 320 y=40 type=1 kind=0\nend\n",
       "t:2: operand 4 of EnemySpawn is item, not kind"},
      {"stage\n  at 0 EnemySpawn 320 40000 1 0\nend\n",
       "t:2: operand y = 40000 does not fit a 16-bit word"},
      {"stage\n  Wave\nend\n", "t:2: no event or pattern is named Wave"},
      {"pattern A\n  B\nend\npattern B\n  A\nend\nstage\n  A\nend\n",
       "t:5: pattern A places itself"},
      {"stage\n  at 0 ShowText 0 0 0 0 NOTQUOTED\nend\n",
       "t:2: in 'NOTQUOTED': unknown name 'NOTQUOTED'"},
      {"stage\n  at 0 ShowText 0 0 0 0 \"open\nend\n", "t:2: a text has no closing quote"},
      {"stage\n  at 0 ShowText 0 0 0 0 \"\xC3\xA9\"\nend\n",
       "t:2: a text holds a character the font does not have"},
      {"stage\n  at 0 ShowText 0 0 0 0 \"a\\x00\"\nend\n", "t:2: a text cannot hold a 0 byte"},
      {"stage\n  at 0 EnemySpawn 320 40/0 1 0\nend\n", "t:2: division by zero"},
      {"stage\n  at 0 EnemySpawn 320 (40 1 0\nend\n", "t:2: in '(40': ')' is missing"},
      {"stage\n  at -1 PlayerControl 1\nend\n", "t:2: 'at' must not be negative"},
      {"stage\n  at 0 Unknown code=0x20\nend\n",
       "t:2: Unknown needs a code byte outside the event table"},
      {"stage\n  at 9 PlayerControl 1\n  length 8\nend\n",
       "t:3: the length must cover the last event (frame 9)"},
      {"pattern A\n  PlayerControl 1\n", "t:1: pattern A has no 'end'"},
      {"pattern A\nend\n", "t:3: the source has no stage"},
      {"stage\nend\nstage\nend\n", "t:3: a source holds one stage"},
      {"pattern EnemySpawn\nend\n", "t:1: 'EnemySpawn' cannot name a pattern"},
      {"stage\n  at 0 repeat 3 as i PlayerControl i\nend\n",
       "t:2: write 'repeat COUNT every FRAMES'"},
      {"stage\n  at 0 PlayerControl i\nend\n", "t:2: in 'i': unknown name 'i'"},
      {"stage\n  at 0 PlayerControl 99999999999\nend\n", "t:2: in '99999999999': number too large"},
      {"stage\n  at 0 PlayerControl 65536*65536\nend\n", "t:2: value out of range"},
      {"stage\n  at 10000001 PlayerControl 1\nend\n",
       "t:2: frame 10000001 is beyond the last frame 10000000"},
      {"PlayerControl 1\n", "t:1: expected 'pattern' or 'stage', not 'PlayerControl'"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.source);
    stagec::CompiledStage out;
    std::string error;
    EXPECT_FALSE(stagec::Compile(row.source, "t", &out, &error));
    // rfind from position 0 can match only at the very start, so the text after the expected part
    // is free to vary.
    EXPECT_EQ(error.rfind(row.error, 0), 0u) << "got: " << error;
  }

  // Texts: 255 bytes fit, 256 do not.
  for (size_t length : {255u, 256u}) {
    const std::string source =
        "stage\n  ShowText 0 0 0 0 \"" + std::string(length, 'x') + "\"\nend\n";
    stagec::CompiledStage out;
    std::string error;
    // One check covers both lengths: compiling must succeed for 255 and fail for 256.
    EXPECT_EQ(stagec::Compile(source, "t", &out, &error), length == 255) << error;
  }
}

}  // namespace
