// Replay files: the round trip, every way a file can be refused, and what the checksum sees.
#include <gtest/gtest.h>

#include <cstring>

#include "actors/Enemy.h"
#include "actors/Player.h"
#include "common/Trig.h"
#include "core/Game.h"
#include "core/Replay.h"
#include "support/FakeWindow.h"

namespace {

Replay Sample() {
  Replay r;
  r.seed = 0xDEADBEEF;
  for (int i = 0; i < 130; ++i) r.frames.push_back(static_cast<uint8_t>(i % 128));
  r.checksums = {0x11111111u, 0x22222222u};
  return r;
}

void FixCrc(std::vector<uint8_t>* bytes) {
  const uint32_t crc = Crc32(bytes->data(), bytes->size() - 4);
  for (int i = 0; i < 4; ++i)
    (*bytes)[bytes->size() - 4 + i] = static_cast<uint8_t>(crc >> (8 * i));
}

TEST(ReplayFile, RoundTrip) {
  const Replay r = Sample();
  const std::vector<uint8_t> bytes = SerializeReplay(r);
  EXPECT_EQ(bytes.size(), 24u + 130u + 8u + 4u);
  Replay back;
  std::string error;
  ASSERT_TRUE(ParseReplay(bytes.data(), bytes.size(), &back, &error)) << error;
  EXPECT_EQ(back.seed, r.seed);
  EXPECT_EQ(back.frames, r.frames);
  EXPECT_EQ(back.checksums, r.checksums);
}

TEST(ReplayFile, CorruptOrTruncatedFilesAreRefusedWithAReason) {
  const std::vector<uint8_t> good = SerializeReplay(Sample());
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}, "not a VELDRANE replay"});
  cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.end() - 9), "truncated"});
  {
    auto b = good;
    b.push_back(0);
    cases.push_back({"trailing bytes", b, "after its end"});
  }
  {
    auto b = good;
    b[30] ^= 0x01;
    cases.push_back({"a flipped bit", b, "corrupt"});
  }
  {
    auto b = good;
    b[0] = 'X';
    cases.push_back({"wrong magic", b, "not a VELDRANE replay"});
  }
  {
    auto b = good;
    b[4] = 2;
    FixCrc(&b);
    cases.push_back({"future version", b, "version 2"});
  }
  {
    auto b = good;
    b[20] = 3;
    FixCrc(&b);
    cases.push_back({"checksum count off", b, "checksum count"});
  }
  {
    auto b = good;
    b[12] = 0xFF;
    b[13] = 0xFF;
    b[14] = 0xFF;
    b[15] = 0xFF;
    FixCrc(&b);
    cases.push_back({"a frame count beyond the file", b, "checksum count"});
  }
  {
    auto b = good;
    b[24 + 5] = 0x80;
    FixCrc(&b);
    cases.push_back({"bit 7 set", b, "impossible"});
  }
  for (const Case& c : cases) {
    Replay out;
    std::string error;
    std::vector<uint8_t> exact(c.bytes);
    EXPECT_FALSE(ParseReplay(exact.data(), exact.size(), &out, &error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
}

TEST(ReplayChecksum, SeesTheStateAndIgnoresInactiveRecords) {
  FillTrigTables();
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
  game.enemies->records[4].active = 0;
  game.score += 10;
  EXPECT_NE(GameChecksum(game), start);
  game.score -= 10;
  game.player->trailX[0] += 1;
  EXPECT_NE(GameChecksum(game), start);
}

}  // namespace
