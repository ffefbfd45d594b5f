// Replay files: the round trip, every way a file can be refused, and what the checksum sees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include "actors/Bomb.h"
#include "actors/Enemy.h"
#include "actors/Eshot.h"
#include "actors/GameSettings.h"
#include "actors/Item.h"
#include "actors/Player.h"
#include "actors/Pshot.h"
#include "core/Game.h"
#include "core/GameState.h"
#include "core/Replay.h"
#include "stage/Back.h"
#include "stage/Stage.h"
#include "stage/Telop.h"
#include "support/FakeWindow.h"

namespace {

// Checks the replay file format by building files, parsing them and comparing, and checks the
// checksum that ties a recording to a running game. Sample gives two full blocks of 60 frames and
// ten frames more; SerializeReplay writes it as version 3, and VersionTwo and VersionOne give the
// older layouts. Tests that damage a file call FixCrcV1 or FixCrcV2 afterwards when the fault they
// are after would otherwise be hidden behind a wrong CRC. The checksum tests run a Game on a
// FakeWindow and compare GameChecksum before and after a change of its state.
Replay Sample() {
  Replay r;
  r.seed = 0xDEADBEEF;
  // The remainder keeps bit 7 clear, as the parser demands of a frame byte: frames 128 and 129 are
  // 0 and 1 again.
  for (int i = 0; i < 130; ++i) r.frames.push_back(static_cast<uint8_t>(i % 128));
  // One checksum for each full 60 frames; the ten frames after the second block have none.
  r.checksums = {0x11111111u, 0x22222222u};
  return r;
}

// Writes x at offset `at`, lowest byte first: 60 becomes 3C 00 00 00. The four bytes must already
// exist, since the vector is neither grown nor checked.
void Put32(std::vector<uint8_t>* bytes, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<uint8_t>(x >> (8 * i));
}

// A version-1 file, as the game wrote them whole before recordings went to disk as the game
// goes: "VRPL", version 1, 0, seed, F, 60, C, F frame bytes, C checksums, CRC of all before.
std::vector<uint8_t> VersionOne(const Replay& r) {
  // For Sample this is 24 + 130 + 8 + 4 = 166 bytes, with the checksums at 154 and 158 and the CRC
  // at 162.
  std::vector<uint8_t> v(24 + r.frames.size() + 4 * r.checksums.size() + 4);
  std::memcpy(v.data(), "VRPL\x01\x00\x00\x00", 8);
  Put32(&v, 8, r.seed);
  Put32(&v, 12, static_cast<uint32_t>(r.frames.size()));
  Put32(&v, 16, 60);
  Put32(&v, 20, static_cast<uint32_t>(r.checksums.size()));
  std::memcpy(v.data() + 24, r.frames.data(), r.frames.size());
  for (size_t k = 0; k < r.checksums.size(); ++k) {
    Put32(&v, 24 + r.frames.size() + 4 * k, r.checksums[k]);
  }
  // Comes last because the CRC covers everything written above it.
  Put32(&v, v.size() - 4, Crc32(v.data(), v.size() - 4));
  return v;
}

// Makes the one CRC of a version-1 file right again, so that a changed byte is judged for its
// meaning and not refused as corruption. It finds the CRC from the end of the vector, so the file
// must not have been cut or lengthened.
void FixCrcV1(std::vector<uint8_t>* bytes) {
  Put32(bytes, bytes->size() - 4, Crc32(bytes->data(), bytes->size() - 4));
}

// Makes every CRC of a whole version-2 file right again after a deliberate change: the
// header's at 24, each block's after its 60 frames and checksum, the end record's.
void FixCrcV2(std::vector<uint8_t>* bytes) {
  std::vector<uint8_t>& b = *bytes;
  // The order from front to back matters: each later CRC runs from the first byte of the file and
  // so takes in the CRCs before it, this one included.
  Put32(bytes, 24, Crc32(b.data(), 24));
  size_t pos = 28;
  // Steps over 60 frame bytes at a time until the 0xFF that opens the end record. In Sample's file
  // the blocks start at 28 and 96, their CRCs lie at 92 and 160, the last ten frames start at 164
  // and the end record at 174. A file without an end record would send this loop past its end.
  for (;;) {
    size_t n = 0;
    while (n < 60 && b[pos] != 0xFF) ++pos, ++n;
    // Fewer than 60 frames means that pos stands on the 0xFF. With a frame count that is a
    // multiple of 60, n is 0 here.
    if (n < 60) break;
    // The checksum's four bytes at pos are covered as well. Checksum and CRC are then skipped
    // unread, so a 0xFF among them is not taken for the end record.
    Put32(bytes, pos + 4, Crc32(b.data(), pos + 4));
    pos += 8;
  }
  Put32(bytes, pos + 9, Crc32(b.data(), pos + 9));
}

// A version-2 file, as the game wrote them before replays carried their settings: the layout of
// version 3 with 2 for the version and the settings record all zero.
std::vector<uint8_t> VersionTwo(const Replay& r) {
  std::vector<uint8_t> v = SerializeReplay(r);
  v[4] = 2;
  std::fill(v.begin() + 16, v.begin() + 24, 0);
  // The header's CRC covers the version and the settings, and the later CRCs cover the header, so
  // all of them went wrong with the two changes above.
  FixCrcV2(&v);
  return v;
}

// Leaves out version, settings and completeness, which may rightly differ between the two; callers
// check those themselves where they matter.
void ExpectSame(const Replay& back, const Replay& r, const char* what) {
  EXPECT_EQ(back.seed, r.seed) << what;
  EXPECT_EQ(back.frames, r.frames) << what;
  EXPECT_EQ(back.checksums, r.checksums) << what;
}

TEST(ReplayFile, RoundTripOfEveryVersion) {
  Replay r = Sample();
  // These five values differ from the designed ones, so a version-3 file that lost them shows, and
  // so does an older version that wrongly kept them.
  r.settings.difficulty = 2;
  r.settings.screenMode = 1;
  r.settings.musicOn = 0;
  r.settings.effectsOn = 0;
  r.settings.desktop16 = 1;
  const std::vector<uint8_t> three = SerializeReplay(r);
  // Header, two blocks of 60 frames with checksum and CRC, ten frames, the end record.
  EXPECT_EQ(three.size(), 28u + 2 * (60u + 8u) + 10u + 13u);
  const struct {
    uint16_t version;
    std::vector<uint8_t> bytes;
  } files[] = {{3, three}, {2, VersionTwo(r)}, {1, VersionOne(r)}};
  for (const auto& f : files) {
    const std::string what = "version " + std::to_string(f.version);
    Replay back;
    std::string error;
    ASSERT_TRUE(ParseReplay(f.bytes.data(), f.bytes.size(), &back, &error)) << what << error;
    ExpectSame(back, r, what.c_str());
    EXPECT_TRUE(back.complete) << what;
    EXPECT_EQ(back.version, f.version);
    // The older versions hold no settings: they come back as designed, and say so.
    EXPECT_EQ(back.hasSettings, f.version == 3) << what;
    EXPECT_EQ(back.settings, f.version == 3 ? r.settings : ReplaySettings()) << what;
  }
  // A replay without frames is just the 28-byte header and the 13-byte end record, and still
  // counts as complete.
  Replay empty;
  const std::vector<uint8_t> none = SerializeReplay(empty);
  Replay back;
  std::string error;
  ASSERT_TRUE(ParseReplay(none.data(), none.size(), &back, &error)) << error;
  EXPECT_TRUE(back.frames.empty() && back.checksums.empty() && back.complete);
}

// The settings record, bytes 16..23 of a version-3 header: each value at either end of its
// range, and each way of leaving it.
TEST(ReplayFile, TheSettingsRecordOfVersionThree) {
  struct Row {
    const char* what;
    uint8_t record[8];
    const char* error;  // null: read, as `expected`
    ReplaySettings expected;
  };
  // The parameters follow the order of bytes 16 to 21 of the record, so a row's two lists can be
  // read side by side.
  auto settings = [](int32_t d, int32_t s, uint8_t se, uint8_t bgm, uint8_t fx, uint8_t d16) {
    ReplaySettings r;
    r.difficulty = d;
    r.screenMode = s;
    r.soundOn = se;
    r.musicOn = bgm;
    r.effectsOn = fx;
    r.desktop16 = d16;
    return r;
  };
  // Each refused row differs from the designed record in a single byte, so the reason given can
  // only come from that byte.
  const Row rows[] = {
      {"as designed", {1, 0, 1, 1, 1, 0, 0, 0}, nullptr, settings(1, 0, 1, 1, 1, 0)},
      {"all at their least", {0, 0, 0, 0, 0, 0, 0, 0}, nullptr, settings(0, 0, 0, 0, 0, 0)},
      {"all at their most", {2, 2, 1, 1, 1, 1, 0, 0}, nullptr, settings(2, 2, 1, 1, 1, 1)},
      {"Effect off alone", {1, 0, 1, 1, 0, 0, 0, 0}, nullptr, settings(1, 0, 1, 1, 0, 0)},
      {"window on a 16-bit desktop", {1, 2, 1, 1, 1, 1, 0, 0}, nullptr, settings(1, 2, 1, 1, 1, 1)},
      {"difficulty 3", {3, 0, 1, 1, 1, 0, 0, 0}, "settings are out of range", {}},
      {"screen mode 3", {1, 3, 1, 1, 1, 0, 0, 0}, "settings are out of range", {}},
      {"SE 2", {1, 0, 2, 1, 1, 0, 0, 0}, "settings are out of range", {}},
      {"BGM 255", {1, 0, 1, 255, 1, 0, 0, 0}, "settings are out of range", {}},
      {"Effect 2", {1, 0, 1, 1, 2, 0, 0, 0}, "settings are out of range", {}},
      {"16-bit desktop 2", {1, 0, 1, 1, 1, 2, 0, 0}, "settings are out of range", {}},
      {"reserved byte 22", {1, 0, 1, 1, 1, 0, 1, 0}, "reserved header bytes", {}},
      {"reserved byte 23", {1, 0, 1, 1, 1, 0, 0, 0x80}, "reserved header bytes", {}},
  };
  for (const Row& row : rows) {
    std::vector<uint8_t> bytes = SerializeReplay(Sample());
    std::copy(std::begin(row.record), std::end(row.record), bytes.begin() + 16);
    // Version 3 has its CRCs in the same places as version 2. Without this, the changed records
    // would be refused for the header's CRC before their values were looked at.
    FixCrcV2(&bytes);
    Replay back;
    std::string error;
    const bool ok = ParseReplay(bytes.data(), bytes.size(), &back, &error);
    if (row.error) {
      EXPECT_FALSE(ok) << row.what;
      EXPECT_NE(error.find(row.error), std::string::npos) << row.what << ": " << error;
      continue;
    }
    ASSERT_TRUE(ok) << row.what << ": " << error;
    EXPECT_TRUE(back.hasSettings) << row.what;
    EXPECT_EQ(back.settings, row.expected) << row.what;
    // And the writer puts the same record back.
    EXPECT_TRUE(
        std::equal(bytes.begin() + 16, bytes.begin() + 24, SerializeReplay(back).begin() + 16))
        << row.what;
  }
}

// Two records are the same only when every value is: a round trip that lost one shows.
TEST(ReplaySettingsRecord, TwoAreEqualOnlyWhenEveryValueIs) {
  // Each change must set a value other than the default, or the two records would stay equal and
  // the row would fail.
  const struct {
    const char* value;
    void (*change)(ReplaySettings*);
  } rows[] = {
      {"difficulty", [](ReplaySettings* r) { r->difficulty = 2; }},
      {"screen mode", [](ReplaySettings* r) { r->screenMode = 2; }},
      {"SE", [](ReplaySettings* r) { r->soundOn = 0; }},
      {"BGM", [](ReplaySettings* r) { r->musicOn = 0; }},
      {"Effect", [](ReplaySettings* r) { r->effectsOn = 0; }},
      {"16-bit desktop", [](ReplaySettings* r) { r->desktop16 = 1; }},
  };
  const ReplaySettings designed;
  EXPECT_TRUE(designed == ReplaySettings());
  EXPECT_FALSE(designed != ReplaySettings());
  for (const auto& row : rows) {
    // A new record for each row, so that one differing value alone has to make the two unequal.
    ReplaySettings other;
    row.change(&other);
    EXPECT_FALSE(designed == other) << row.value;
    EXPECT_TRUE(designed != other) << row.value;
  }
}

// A file of version 1 or 2 holds no settings: it reads as the game as designed (Normal, full
// screen doubled, SE, BGM and Effect on, no 16-bit desktop), and written out again as version 3
// it records exactly those, so it still plays back as it was recorded.
TEST(ReplayFile, AnOlderFileReadsAndIsWrittenAgainWithTheDesignedSettings) {
  // The defaults of GameSettings are the yardstick, so changing a default there without the same
  // change in ReplaySettings fails here.
  const GameSettings game;
  auto expectDesigned = [&](const ReplaySettings& s, const std::string& what) {
    EXPECT_EQ(s.difficulty, game.difficulty) << what;
    EXPECT_EQ(s.screenMode, game.screenMode) << what;
    EXPECT_EQ(s.soundOn, game.soundOn) << what;
    EXPECT_EQ(s.musicOn, game.musicOn) << what;
    EXPECT_EQ(s.effectsOn, game.effectsOn) << what;
    EXPECT_EQ(s.desktop16, 0) << what;
  };
  const Replay r = Sample();
  const struct {
    uint16_t version;
    std::vector<uint8_t> bytes;
  } files[] = {{2, VersionTwo(r)}, {1, VersionOne(r)}};
  for (const auto& f : files) {
    const std::string what = "version " + std::to_string(f.version);
    Replay back;
    std::string error;
    ASSERT_TRUE(ParseReplay(f.bytes.data(), f.bytes.size(), &back, &error)) << what << error;
    expectDesigned(back.settings, what);
    // Written as version 3 whatever version was read, which is why hasSettings is true for the
    // second reading.
    const std::vector<uint8_t> again = SerializeReplay(back);
    Replay three;
    ASSERT_TRUE(ParseReplay(again.data(), again.size(), &three, &error)) << what << error;
    EXPECT_TRUE(three.hasSettings) << what;
    expectDesigned(three.settings, what + ", written again");
  }
}

TEST(ReplayFile, TheEncoderWritesTheSameFileInPiecesAsTheGameGoes) {
  const Replay r = Sample();
  ReplayEncoder encoder(r.seed, r.settings);
  std::vector<uint8_t> file;
  for (size_t t = 0; t < r.frames.size(); ++t) {
    encoder.AddFrame(r.frames[t]);
    // Frames 59 and 119 end a block, and t / 60 picks checksums 0 and 1 for them. The checksum has
    // to follow its block's last frame before the next frame is added.
    if ((t + 1) % 60 == 0) encoder.AddChecksum(r.checksums[t / 60]);
    // Takes the bytes after 40, 80 and 120 frames: twice in the middle of a block and once right
    // behind a block's checksum. The ten last frames and the end record come out after Finish.
    if ((t + 1) % 40 == 0) {
      file.insert(file.end(), encoder.Pending().begin(), encoder.Pending().end());
      // The caller empties the buffer, or the same bytes would be appended again next time. The
      // CRCs still run over the whole file, so the encoder has to carry them across this.
      encoder.Pending().clear();
    }
  }
  encoder.Finish();
  file.insert(file.end(), encoder.Pending().begin(), encoder.Pending().end());
  EXPECT_EQ(file, SerializeReplay(r));
  EXPECT_EQ(encoder.Frames(), 130u);
}

// The program may die at any byte of its recording: every prefix past the header plays up to
// its last frame, with every checksum whose CRC made it to disk.
TEST(ReplayFile, AFileCutAnywhereReadsUpToItsLastCompleteFrame) {
  Replay r = Sample();
  r.frames.resize(120);  // two whole blocks, then the end record right after the second
  for (const Replay& whole : {Sample(), r}) {
    const std::vector<uint8_t> bytes = SerializeReplay(whole);
    // Stops one byte short of the whole file, so no size tried here may come back as complete, not
    // even one that cuts only the end record.
    for (size_t size = 8; size < bytes.size(); ++size) {
      Replay back;
      std::string error;
      const bool ok = ParseReplay(bytes.data(), size, &back, &error);
      if (size < 28) {
        EXPECT_FALSE(ok) << size;
        EXPECT_NE(error.find("truncated"), std::string::npos) << size << ": " << error;
        continue;
      }
      ASSERT_TRUE(ok) << size << ": " << error;
      EXPECT_FALSE(back.complete) << size;
      size_t frames = 0, checks = 0;
      // Works out what a cut leaves. With size 100, block 0 gives 60 frames and, since 100 >= 96,
      // its checksum; block 1 starts at 96 and gives 4 frames, so 64 frames and 1 checksum are
      // expected.
      for (size_t k = 0; k * 60 < whole.frames.size(); ++k) {
        const size_t block = 28 + 68 * k;
        // Caps the last block at its real frames, so that bytes of the end record are not counted:
        // at size 180, 16 bytes follow offset 164 but only 10 are frames.
        const size_t inBlock = std::min<size_t>(60, whole.frames.size() - 60 * k);
        frames += size > block ? std::min(size - block, inBlock) : 0;
        checks += size >= block + 68 ? 1 : 0;
      }
      // Must hold before the comparison below, which walks as many frames of `whole` as were read
      // back.
      ASSERT_EQ(back.frames.size(), frames) << size;
      EXPECT_TRUE(std::equal(back.frames.begin(), back.frames.end(), whole.frames.begin()));
      ASSERT_EQ(back.checksums.size(), checks) << size;
      EXPECT_TRUE(
          std::equal(back.checksums.begin(), back.checksums.end(), whole.checksums.begin()));
      // What was read is written back the same way, cut short again.
      const std::vector<uint8_t> again = SerializeReplay(back);
      Replay twice;
      ASSERT_TRUE(ParseReplay(again.data(), again.size(), &twice, &error)) << error;
      // This takes in cuts such as size 90, where 60 frames were read but their checksum was not
      // whole.
      ExpectSame(twice, back, "rewritten");
    }
  }
}

TEST(ReplayFile, CorruptOrTruncatedFilesAreRefusedWithAReason) {
  const std::vector<uint8_t> one = VersionOne(Sample());
  const std::vector<uint8_t> two = VersionTwo(Sample());
  const std::vector<uint8_t> three = SerializeReplay(Sample());
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}, "not a VELDRANE replay"});
  cases.push_back({"v1 truncated", std::vector<uint8_t>(one.begin(), one.end() - 9), "truncated"});
  cases.push_back(
      {"v2 header cut", std::vector<uint8_t>(two.begin(), two.begin() + 20), "truncated"});
  // Adds a copy of `from` with one byte replaced. A null `fix` leaves the CRCs wrong, for faults
  // that a CRC or an earlier check must catch; with a `fix` the CRCs are right and the parser has
  // to refuse the value itself.
  auto changed = [&](const char* what, const std::vector<uint8_t>& from, size_t at, uint8_t value,
                     void (*fix)(std::vector<uint8_t>*), const char* reason) {
    auto b = from;
    b[at] = value;
    if (fix) fix(&b);
    cases.push_back({what, b, reason});
  };
  {
    auto b = one;
    b.push_back(0);
    cases.push_back({"v1 trailing bytes", b, "after its end"});
    b = two;
    b.push_back(0);
    cases.push_back({"v2 trailing bytes", b, "after its end"});
  }
  changed("v1 flipped bit", one, 30, one[30] ^ 1, nullptr, "corrupt");
  // Offset 30 is frame 2, so the first CRC to disagree is the one behind the first block, after
  // frame 59.
  changed("v2 flipped bit in a frame", two, 30, two[30] ^ 1, nullptr, "CRC after frame 59");
  changed("v2 flipped bit in the seed", two, 9, two[9] ^ 1, nullptr, "header's CRC");
  // Offset 167 is frame 123, one of the ten after the last full block; only the end record's CRC
  // covers it.
  changed("v2 flipped bit in the last frames", two, 28 + 136 + 3, 5, nullptr, "corrupt");
  // The CRC is wrong here too, yet the magic is the reason expected, so it has to be checked
  // first.
  changed("wrong magic", two, 0, 'X', nullptr, "not a VELDRANE replay");
  changed("future version", three, 4, 4, FixCrcV2, "version 4");
  // Byte 20 goes from 1 to 0, which is a valid setting, so nothing but the CRC can notice it.
  changed("v3 flipped bit in the settings", three, 20, three[20] ^ 1, nullptr, "header's CRC");
  changed("v1 reserved byte", one, 6, 1, FixCrcV1, "reserved");
  changed("v2 reserved byte", two, 7, 1, FixCrcV2, "reserved");
  // Version 3 keeps its settings record in bytes 16 to 23; in a version-2 file these must be zero.
  changed("v2 reserved setting byte", two, 23, 9, FixCrcV2, "reserved");
  changed("v2 interval", two, 12, 30, FixCrcV2, "interval");
  changed("v1 checksum count off", one, 20, 3, FixCrcV1, "checksum count");
  // Sets the highest byte of the frame count: 130 becomes 0xFF000082, which 2 checksums cannot
  // match.
  changed("v1 a frame count beyond the file", one, 15, 0xFF, FixCrcV1, "checksum count");
  // The end record is 13 bytes long, so size - 12 is the low byte of the count behind its 0xFF:
  // 130 becomes 131.
  changed("v2 frame count off", two, two.size() - 12, 131, FixCrcV2, "frame count");
  changed("v1 bit 7 set", one, 24 + 5, 0x80, FixCrcV1, "impossible");
  // 0x81 has bit 7 set but is not 0xFF, so FixCrcV2 still counts it as a frame and finds the
  // blocks where they were.
  changed("v2 bit 7 set", two, 28 + 5, 0x81, FixCrcV2, "impossible");
  for (const Case& c : cases) {
    Replay out;
    std::string error;
    // A fresh copy is normally allocated at just its size, so a memory checker can report a read
    // past the last byte.
    std::vector<uint8_t> exact(c.bytes);
    EXPECT_FALSE(ParseReplay(exact.data(), exact.size(), &out, &error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
}

TEST(ReplayChecksum, SeesTheStateAndIgnoresInactiveRecords) {
  testing_support::FakeWindow window;
  Game game(&window);
  const uint32_t start = GameChecksum(game);
  EXPECT_EQ(GameChecksum(game), start) << "the same state gives the same sum";

  game.enemies->records[4].x = 123.0f;  // an inactive record changes nothing
  EXPECT_EQ(GameChecksum(game), start);
  game.enemies->records[4].active = 1;
  const uint32_t withEnemy = GameChecksum(game);
  EXPECT_NE(withEnemy, start);
  game.enemies->records[4].x = 123.5f;
  EXPECT_NE(GameChecksum(game), withEnemy) << "positions count to the bit";
  // With the record inactive again its x no longer counts, so the score is the only difference
  // from `start`.
  game.enemies->records[4].active = 0;
  game.score += 10;
  EXPECT_NE(GameChecksum(game), start);
  game.score -= 10;
  game.player->trailX[0] += 1;
  EXPECT_NE(GameChecksum(game), start);
}

// A replay checks a played-back game against its recording only through this sum: a fault in any
// part it covers must change it. Each row changes one part of a game that has a live record in
// every pool (the enemy's in slot 0), starting again from the same saved state.
TEST(ReplayChecksum, EveryPartItCoversChangesIt) {
  testing_support::FakeWindow window;
  Game game(&window);
  // Records that are not active do not enter the sum, so the rows below can only change it through
  // these slots.
  game.enemies->records[0].active = 1;
  game.playerShots->records[5].active = 1;
  game.enemyShots->records[7].active = 1;
  game.items->records[2].active = 1;
  game.bombs->records[4].active = 1;
  game.telops->lines[1].active = 1;
  auto saved = std::make_unique<GameState>();
  game.SaveState(saved.get());
  const uint32_t base = GameChecksum(game);

  struct Row {
    const char* part;
    std::function<void(Game&)> change;
  };
// The statement's own text becomes the row's name in a failure message. A comma in a statement has
// to stand inside parentheses, as in the swaps, or the macro sees two arguments.
#define CHANGE(statement)                   \
  Row {                                     \
#statement, [](Game & g) { statement; } \
  }
  // A row that assigns needs a value the new game does not already hold, or the sum would stay the
  // same. The swaps move a live record to the next slot with its contents unchanged, so the slot
  // itself has to count.
  const Row rows[] = {
      CHANGE(g.scene = ScenePlay),
      CHANGE(g.endCountdown += 1),
      CHANGE(g.frameCount += 1),
      CHANGE(g.fadeCount += 1),
      CHANGE(g.jitterCount += 1),
      CHANGE(g.score += 1),
      CHANGE(g.settings.difficulty = DifficultyHard),
      CHANGE(g.settings.screenMode = ScreenWindow),
      CHANGE(g.settings.soundOn = 0),
      CHANGE(g.settings.musicOn = 0),
      CHANGE(g.settings.effectsOn = 0),
      CHANGE(g.stage->remaining += 1),
      CHANGE(g.background->scroll += 1),
      CHANGE(g.chdraw->randomIndex += 1),
      CHANGE(g.player->active += 1),
      CHANGE(g.player->controllable += 1),
      CHANGE(g.player->trailX[0] += 1),
      CHANGE(g.player->trailY[0] += 1),
      CHANGE(g.player->invulnerable += 1),
      CHANGE(g.player->hp += 1),
      CHANGE(g.player->powerCount += 1),
      CHANGE(g.player->powerStock[0] += 1),
      CHANGE(g.player->powerStock[8] += 1),
      CHANGE(g.player->laserOn += 1),
      CHANGE(g.player->frame += 1),
      CHANGE(g.player->formation += 1),
      CHANGE(g.player->missileTurn += 1),
      CHANGE(g.enemies->records[0].x += 1),
      CHANGE(g.enemies->records[0].y += 1),
      CHANGE(g.enemies->records[0].hp += 1),
      CHANGE(g.enemies->records[0].type += 1),
      CHANGE(g.enemies->records[0].step += 1),
      CHANGE(g.enemies->records[0].stepFrames += 1),
      CHANGE(g.enemies->records[0].age += 1),
      CHANGE(g.enemies->records[0].flash += 1),
      CHANGE(g.enemies->records[0].lockedOn += 1),
      CHANGE(std::swap(g.enemies->records[0], g.enemies->records[1])),
      CHANGE(g.playerShots->records[5].trailX[0] += 1),
      CHANGE(g.playerShots->records[5].trailY[0] += 1),
      CHANGE(g.playerShots->records[5].vx += 1),
      CHANGE(g.playerShots->records[5].vy += 1),
      CHANGE(g.playerShots->records[5].kind += 1),
      CHANGE(g.playerShots->records[5].age += 1),
      CHANGE(std::swap(g.playerShots->records[5], g.playerShots->records[6])),
      CHANGE(g.enemyShots->records[7].trailX[0] += 1),
      CHANGE(g.enemyShots->records[7].trailY[0] += 1),
      CHANGE(g.enemyShots->records[7].vx += 1),
      CHANGE(g.enemyShots->records[7].vy += 1),
      CHANGE(g.enemyShots->records[7].kind += 1),
      CHANGE(g.enemyShots->records[7].age += 1),
      CHANGE(std::swap(g.enemyShots->records[7], g.enemyShots->records[8])),
      CHANGE(g.items->records[2].x += 1),
      CHANGE(g.items->records[2].y += 1),
      CHANGE(g.items->records[2].age += 1),
      CHANGE(std::swap(g.items->records[2], g.items->records[3])),
      CHANGE(g.bombs->records[4].x += 1),
      CHANGE(g.bombs->records[4].y += 1),
      CHANGE(g.bombs->records[4].kind = BombShipHit),
      CHANGE(g.bombs->records[4].age += 1),
      CHANGE(g.bombs->records[4].variant += 1),
      CHANGE(std::swap(g.bombs->records[4], g.bombs->records[5])),
      CHANGE(g.telops->lines[1].x += 1),
      CHANGE(g.telops->lines[1].y += 1),
      CHANGE(g.telops->lines[1].age += 1),
      CHANGE(g.telops->lines[1].spread += 1),
      CHANGE(std::swap(g.telops->lines[1], g.telops->lines[2])),
  };
#undef CHANGE
  for (const Row& r : rows) {
    game.RestoreState(*saved);
    // Shows that the row before left nothing behind, and with it that RestoreState brings back
    // whatever that row changed and the sum covers.
    ASSERT_EQ(GameChecksum(game), base) << "restored before " << r.part;
    r.change(game);
    EXPECT_NE(GameChecksum(game), base) << r.part;
  }
}

}  // namespace
