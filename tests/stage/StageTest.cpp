// The stage runner: STAGE1 from a start to its end, frames, event order, every event's effect,
// texts at and past the buffer, unknown codes, exhaustion, cut-off data and missing stages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "actors/Enemy.h"
#include "actors/Player.h"
#include "draw/Chdraw.h"
#include "input/Chinput.h"
#include "stage/Back.h"
#include "stage/Stage.h"
#include "stage/Telop.h"
#include "support/RegisteredResources.h"

namespace {

// Builds stage data: each event is its code byte, its operand words (16-bit little-endian)
// and, for ShowText, the text and its 0 byte.
struct Script {
  std::vector<uint8_t> bytes;

  Script& Byte(uint8_t b) {
    bytes.push_back(b);
    return *this;
  }
  Script& Word(int32_t v) {
    const uint16_t w = static_cast<uint16_t>(v);
    bytes.push_back(static_cast<uint8_t>(w & 0xFF));
    bytes.push_back(static_cast<uint8_t>(w >> 8));
    return *this;
  }
  Script& EndFrame() { return Byte(Stage::EndFrame); }
  Script& Spawn(int32_t x, int32_t y, int32_t type, int32_t item) {
    return Byte(Stage::EnemySpawn).Word(x).Word(y).Word(type).Word(item);
  }
  Script& Text(int32_t x, int32_t y, int32_t speed, int32_t delay, const std::string& text) {
    Byte(Stage::ShowText).Word(x).Word(y).Word(speed).Word(delay);
    bytes.insert(bytes.end(), text.begin(), text.end());
    return Byte(0);
  }
  Script& Place(int32_t x, int32_t y) {
    return Byte(Stage::PlayerPlace).Word(x).Word(y).Word(0).Word(0);
  }
  Script& Move(int32_t dx, int32_t dy) { return Byte(Stage::PlayerMove).Word(dx).Word(dy); }
  Script& Control(int32_t on) { return Byte(Stage::PlayerControl).Word(on); }
  Script& ResetBack(int32_t n) { return Byte(Stage::BackgroundReset).Word(n); }
  Script& End(int32_t v) { return Byte(Stage::StageEnd).Word(v); }
};

// Puts a collection's contents back to those of a new one; its links stay.
template <typename State>
void Renew(State& state) {
  state = State();
}

class StageRunner : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ClearRegisteredResources();
    stage.player = &player;
    stage.enemies = &enemies;
    stage.background = &back;
    stage.telops = &telops;
    stage.endCountdown = &countdown;
  }
  void TearDown() override { platform::ClearRegisteredResources(); }

  // The runner's buffer holds exactly these bytes, so a read past them leaves the heap block.
  void Use(const std::vector<uint8_t>& bytes) {
    stage.data = std::vector<uint8_t>(bytes.begin(), bytes.end());
    stage.data.shrink_to_fit();
    ASSERT_EQ(stage.data.capacity(), stage.data.size());
    stage.cursor = 0;
    stage.remaining = static_cast<int32_t>(bytes.size());
  }
  int ActiveEnemies() const {
    int n = 0;
    for (const EnemyRecord& r : enemies.records) n += r.active;
    return n;
  }
  int ActiveLines() const {
    int n = 0;
    for (const TelopLine& l : telops.lines) n += l.active;
    return n;
  }
  void ClearEnemies() {
    for (EnemyRecord& r : enemies.records) r.active = 0;
  }
  static std::string LineText(const TelopLine& l) {
    return std::string(reinterpret_cast<const char*>(l.text), static_cast<size_t>(l.length));
  }

  // Layers that are never started: the runner's events only place, spawn and type.
  Random random;
  Chdraw draw{random};
  Chinput input;
  const ActorContext context{draw, input, random};
  Player player{context};
  Enemy enemies{context};
  Back back{context};
  Telop telops{context};
  int32_t countdown = 0;
  Stage stage;
};

TEST_F(StageRunner, Stage1FromAStartToItsEnd) {
  stage.Load(0);
  ASSERT_EQ(stage.data.size(), 14964u);
  ASSERT_EQ(stage.remaining, 14964);

  // Frame 0: the column of five carriers and the stage title.
  stage.Run();
  ASSERT_EQ(ActiveEnemies(), 5);
  for (int i = 0; i < 5; ++i) {
    const EnemyRecord& r = enemies.records[i];
    EXPECT_EQ(r.x, 320.0f);
    EXPECT_EQ(r.y, 40.0f + 40.0f * i);
    EXPECT_EQ(r.type, 4);
    EXPECT_EQ(r.carriesItem, 1);
  }
  ASSERT_EQ(ActiveLines(), 1);
  EXPECT_EQ(LineText(telops.lines[0]), "DEMO STAGE");
  EXPECT_EQ(telops.lines[0].x, 100);
  EXPECT_EQ(telops.lines[0].y, 100);
  EXPECT_EQ(telops.lines[0].delay, 100);
  EXPECT_EQ(player.active, 0);

  // The rest, frame by frame. Enemies are cleared after each frame so the set never fills.
  struct Spawned {
    int32_t frame, y, type, item;
  };
  std::vector<Spawned> spawns;
  const int32_t glide[12] = {-10, 0, 10, 16, 22, 28, 32, 36, 40, 42, 44, 46};
  for (int32_t frame = 1; frame <= 11278; ++frame) {
    ClearEnemies();
    stage.Run();
    for (const EnemyRecord& r : enemies.records) {
      if (r.active) {
        spawns.push_back({frame, static_cast<int32_t>(r.y), r.type, r.carriesItem});
      }
    }
    if (frame < 120) {
      ASSERT_EQ(player.active, 0) << "frame " << frame;
    }
    if (frame >= 120 && frame <= 131) {
      ASSERT_EQ(player.active, 1);
      EXPECT_EQ(player.trailX[0], glide[frame - 120]) << "frame " << frame;
      EXPECT_EQ(player.trailY[0], 100);
      EXPECT_EQ(player.controllable, 0) << "frame " << frame;
    }
    if (frame == 120) {
      EXPECT_EQ(player.trailX[20], -20) << "the trail still shows the placing";
    }
    if (frame == 132) {
      EXPECT_EQ(player.controllable, 1);
    }
    if (frame < 11278) {
      ASSERT_EQ(countdown, 0) << "frame " << frame;
    }
  }
  EXPECT_EQ(countdown, 300);
  EXPECT_EQ(stage.remaining, 0);
  EXPECT_EQ(stage.cursor, 14964u);
  EXPECT_EQ(player.trailX[0], 46);

  EXPECT_EQ(spawns.size(), 387u - 5u);
  // The first upper line: frames 312 to 352, the sixth carries a capsule.
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(spawns[k].frame, 312 + 8 * k);
    EXPECT_EQ(spawns[k].y, 40);
    EXPECT_EQ(spawns[k].type, 1);
    EXPECT_EQ(spawns[k].item, k == 5 ? 1 : 0);
  }
  EXPECT_EQ(spawns.back().frame, 11158);
  EXPECT_EQ(spawns.back().y, 200);
  EXPECT_EQ(spawns.back().item, 1);

  ASSERT_EQ(ActiveLines(), 6);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(LineText(telops.lines[i]), "WARNING!!");
    EXPECT_EQ(telops.lines[i].y, 96 + 12 * i);
  }
  EXPECT_EQ(LineText(telops.lines[4]),
            "\xBA\xDA\xB2\xBA\xB3\xCA\xC3\xB7\xB6\xDE\xC3\xDE\xCF\xBE\xDD");
  EXPECT_EQ(LineText(telops.lines[5]),
            "\xB9\xDE\xDD\xBB\xDE\xB2\xBE\xB2\xBB\xB8\xC1\xAD\xB3\xC3\xDE\xBD");
  EXPECT_EQ(telops.lines[5].delay, 10000);

  // Exhausted: further frames do nothing.
  countdown = 299;
  ClearEnemies();
  stage.Run();
  EXPECT_EQ(countdown, 299);
  EXPECT_EQ(ActiveEnemies(), 0);
  EXPECT_EQ(stage.cursor, 14964u);
}

TEST_F(StageRunner, FramesEndAtEndFrameAndTheirEventsRunInDataOrder) {
  // frame 0: EndFrame only | frame 1: spawn y 40, spawn y 80, EndFrame | frame 2: spawn y 120
  Use(Script()
          .EndFrame()
          .Spawn(320, 40, 1, 0)
          .Spawn(320, 80, 2, 1)
          .EndFrame()
          .Spawn(320, 120, 3, 0)
          .bytes);
  stage.Run();
  EXPECT_EQ(stage.cursor, 1u);
  EXPECT_EQ(stage.remaining, 19 + 9);
  EXPECT_EQ(ActiveEnemies(), 0);

  stage.Run();
  EXPECT_EQ(stage.cursor, 20u);
  ASSERT_EQ(ActiveEnemies(), 2);
  EXPECT_EQ(enemies.records[0].y, 40.0f);
  EXPECT_EQ(enemies.records[0].type, 1);
  EXPECT_EQ(enemies.records[1].y, 80.0f);
  EXPECT_EQ(enemies.records[1].carriesItem, 1);

  // No EndFrame after the last events: they run in the next frame all the same.
  stage.Run();
  EXPECT_EQ(ActiveEnemies(), 3);
  EXPECT_EQ(enemies.records[2].y, 120.0f);
  EXPECT_EQ(stage.remaining, 0);
  EXPECT_EQ(stage.cursor, 29u);
}

TEST_F(StageRunner, EventsReachTheShipTheBackgroundAndTheCountdown) {
  for (int i = 0; i < Player::TrailLength; ++i) {
    player.trailX[i] = 100 + i;
    player.trailY[i] = 200 + i;
  }
  back.scroll = 77;
  countdown = 120;
  // Words are signed: 0xFFFB is -5. PlayerControl treats every value but 0 as on.
  Use(Script().Move(7, -5).Control(-3).ResetBack(9).End(1).EndFrame().Control(0).bytes);
  stage.Run();
  EXPECT_EQ(player.trailX[0], 107);
  EXPECT_EQ(player.trailY[0], 195);
  for (int i = 1; i < Player::TrailLength; ++i) {
    EXPECT_EQ(player.trailX[i], i == 1 ? 107 : 100 + i - 1) << "element " << i;
    EXPECT_EQ(player.trailY[i], i == 1 ? 195 : 200 + i - 1) << "element " << i;
  }
  EXPECT_EQ(player.controllable, 1);
  EXPECT_EQ(back.scroll, 0);
  EXPECT_EQ(countdown, 300);
  stage.Run();
  EXPECT_EQ(player.controllable, 0);

  // PlayerPlace: the full reset at (x, y), the last two words ignored.
  Use(Script().Byte(Stage::PlayerPlace).Word(-32768).Word(32767).Word(5).Word(-6).bytes);
  player.hp = 3;
  player.halfWidth = 5;
  player.halfHeight = 7;
  stage.Run();
  EXPECT_EQ(player.active, 1);
  EXPECT_EQ(player.halfWidth, 16);
  EXPECT_EQ(player.halfHeight, 16);
  EXPECT_EQ(player.trailX[0], -32768);
  EXPECT_EQ(player.trailY[20], 32767);
  EXPECT_EQ(player.hp, 10);

  // The ship is moved without limit; far out of range its coordinate wraps.
  player.trailX[0] = INT32_MAX - 3;
  Use(Script().Move(10, 0).bytes);
  stage.Run();
  EXPECT_EQ(player.trailX[0], INT32_MIN + 6);
}

TEST_F(StageRunner, TextsUpTo255BytesPassWholeLongerOnesAreCut) {
  struct Row {
    size_t length;
    size_t shown;
  } rows[] = {{0, 0}, {1, 1}, {255, 255}, {256, 255}, {300, 255}, {1000, 255}};
  for (const Row& row : rows) {
    SCOPED_TRACE("text of " + std::to_string(row.length) + " bytes");
    Renew<TelopState>(telops);
    ClearEnemies();
    std::string text;
    for (size_t i = 0; i < row.length; ++i) text.push_back(static_cast<char>('A' + i % 26));
    // The spawn after the text shows that the cursor moved past all of it.
    Use(Script().Text(8, 16, 2, 30, text).Spawn(320, 90, 0, 0).bytes);
    stage.Run();
    ASSERT_EQ(ActiveLines(), 1);
    EXPECT_EQ(LineText(telops.lines[0]), text.substr(0, row.shown));
    EXPECT_EQ(telops.lines[0].text[row.shown], 0);
    EXPECT_EQ(telops.lines[0].x, 8);
    EXPECT_EQ(telops.lines[0].y, 16);
    EXPECT_EQ(telops.lines[0].speed, 2.0f);
    EXPECT_EQ(telops.lines[0].delay, 30);
    ASSERT_EQ(ActiveEnemies(), 1);
    EXPECT_EQ(enemies.records[0].y, 90.0f);
    EXPECT_EQ(stage.remaining, 0);
  }
}

// The stage data's byte format, written out by hand: the compiled stage, the fuzzers' seeds and
// this runner must agree on every code and on its operand words.
TEST_F(StageRunner, TheDataFormatByteByByte) {
  back.scroll = 77;
  const std::vector<uint8_t> bytes = {
      0x10, 50,  0, 60, 0, 0, 0, 0,  0,   // PlayerPlace x=50 y=60
      0x11, 3,   0, 2,  0,                // PlayerMove dx=3 dy=2
      0x12, 0,   0,                       // PlayerControl off
      0x20, 64,  1, 40, 0, 2, 0, 1,  0,   // EnemySpawn x=320 y=40 type=2 item
      0x60, 8,   0, 16, 0, 0, 0, 30, 0,   // ShowText x=8 y=16 speed=0 delay=30
      'H',  'I', 0,                       //   "HI"
      0x80, 0,   0,                       // BackgroundReset 0
      0x90, 1,   0,                       // StageEnd
      0x00,                               // EndFrame
      0x20, 64,  1, 80, 0, 0, 0, 0,  0};  // next frame: EnemySpawn y=80
  Use(bytes);
  stage.Run();
  EXPECT_EQ(player.trailX[0], 53);
  EXPECT_EQ(player.trailY[0], 62);
  EXPECT_EQ(player.controllable, 0);
  ASSERT_EQ(ActiveEnemies(), 1);
  EXPECT_EQ(enemies.records[0].x, 320.0f);
  EXPECT_EQ(enemies.records[0].y, 40.0f);
  EXPECT_EQ(enemies.records[0].type, 2);
  EXPECT_EQ(enemies.records[0].carriesItem, 1);
  ASSERT_EQ(ActiveLines(), 1);
  EXPECT_EQ(LineText(telops.lines[0]), "HI");
  EXPECT_EQ(telops.lines[0].delay, 30);
  EXPECT_EQ(back.scroll, 0);
  EXPECT_EQ(countdown, 300);
  EXPECT_EQ(stage.cursor, bytes.size() - 9);
  stage.Run();
  EXPECT_EQ(ActiveEnemies(), 2);
  EXPECT_EQ(stage.remaining, 0);
}

TEST_F(StageRunner, UnknownCodesAreOneByteEventsWithoutEffect) {
  // 01 13 FF | spawn | 7F 21 | EndFrame | spawn
  Use(Script()
          .Byte(0x01)
          .Byte(0x13)
          .Byte(0xFF)
          .Spawn(320, 30, 0, 0)
          .Byte(0x7F)
          .Byte(0x21)
          .EndFrame()
          .Spawn(320, 60, 0, 0)
          .bytes);
  stage.Run();
  EXPECT_EQ(ActiveEnemies(), 1);
  EXPECT_EQ(stage.cursor, 15u);
  stage.Run();
  EXPECT_EQ(ActiveEnemies(), 2);
  EXPECT_EQ(enemies.records[1].y, 60.0f);
}

TEST_F(StageRunner, CutOffDataEndsTheScriptWithoutReadingPastIt) {
  // All seven events in one frame; ends[k] is the offset just past event k.
  const std::vector<uint8_t> full = Script()
                                        .Spawn(320, 40, 1, 1)      // 0..9
                                        .Text(10, 20, 0, 5, "HI")  // 9..21
                                        .Place(30, 50)             // 21..30
                                        .Move(4, -2)               // 30..35
                                        .Control(1)                // 35..38
                                        .ResetBack(0)              // 38..41
                                        .End(1)                    // 41..44
                                        .bytes;
  const size_t ends[7] = {9, 21, 30, 35, 38, 41, 44};
  ASSERT_EQ(full.size(), 44u);
  const char* names[7] = {"EnemySpawn",    "ShowText",        "PlayerPlace", "PlayerMove",
                          "PlayerControl", "BackgroundReset", "StageEnd"};

  for (int viaLoad = 0; viaLoad < 2; ++viaLoad) {
    for (size_t cut = 0; cut <= full.size(); ++cut) {
      SCOPED_TRACE(std::string(viaLoad ? "loaded" : "set") + ", cut at " + std::to_string(cut));
      Renew<PlayerState>(player);
      Renew<EnemyState>(enemies);
      Renew<TelopState>(telops);
      back.scroll = 77;
      countdown = 0;
      const std::vector<uint8_t> bytes(full.begin(), full.begin() + static_cast<long>(cut));
      if (viaLoad) {
        platform::RegisterResource("STAGE1", "DAT", bytes);
        stage.Load(0);
        platform::ClearRegisteredResources();
        ASSERT_EQ(stage.data.size(), cut);
        ASSERT_EQ(stage.data.capacity(), cut);
      } else {
        Use(bytes);
      }
      stage.Run();
      const bool effect[7] = {ActiveEnemies() == 1,   ActiveLines() == 1,       player.active == 1,
                              player.trailX[0] == 34, player.controllable == 1, back.scroll == 0,
                              countdown == 300};
      for (int k = 0; k < 7; ++k) EXPECT_EQ(effect[k], cut >= ends[k]) << names[k];
      EXPECT_EQ(stage.remaining, 0);
      EXPECT_EQ(stage.cursor, cut);
      stage.Run();
      EXPECT_EQ(stage.cursor, cut);
    }
  }

  // An unread count larger than the buffer cannot lead the runner out of it either; a smaller
  // one ends the script where it runs out.
  Use(full);
  stage.remaining = 1000;
  stage.Run();
  EXPECT_EQ(countdown, 300);
  EXPECT_EQ(stage.cursor, full.size());
  EXPECT_EQ(stage.remaining, 0);
  Renew<EnemyState>(enemies);
  Renew<TelopState>(telops);
  Use(full);
  stage.remaining = 20;
  stage.Run();
  EXPECT_EQ(ActiveEnemies(), 1);
  EXPECT_EQ(ActiveLines(), 0) << "the text ends past the unread count";
  EXPECT_EQ(stage.cursor, 20u);
  EXPECT_EQ(stage.remaining, 0);
}

TEST_F(StageRunner, LoadRestartsAndAMissingStageLeavesTheRunnerEmpty) {
  const std::vector<uint8_t> fixture = Script().Spawn(320, 40, 1, 0).EndFrame().bytes;
  platform::RegisterResource("STAGE1", "DAT", fixture);
  stage.Load(0);
  EXPECT_EQ(stage.data, fixture);
  stage.Run();
  EXPECT_EQ(stage.remaining, 0);
  stage.Load(0);
  EXPECT_EQ(stage.cursor, 0u);
  EXPECT_EQ(stage.remaining, 10);
  stage.Run();
  EXPECT_EQ(ActiveEnemies(), 2) << "loading again starts the script over";

  for (int32_t number : {1, 7, -1}) {
    SCOPED_TRACE("stage " + std::to_string(number));
    stage.Load(0);
    stage.Load(number);
    EXPECT_TRUE(stage.data.empty());
    EXPECT_EQ(stage.cursor, 0u);
    EXPECT_EQ(stage.remaining, 0);
    ClearEnemies();
    stage.Run();
    EXPECT_EQ(ActiveEnemies(), 0);
  }
}

TEST_F(StageRunner, AnUnlinkedRunnerStillConsumesItsEvents) {
  Stage bare;
  bare.data = Script()
                  .Place(1, 2)
                  .Move(1, 1)
                  .Control(1)
                  .Spawn(320, 40, 1, 0)
                  .Text(0, 0, 0, 0, "X")
                  .ResetBack(0)
                  .End(1)
                  .bytes;
  bare.remaining = static_cast<int32_t>(bare.data.size());
  bare.Run();
  EXPECT_EQ(bare.remaining, 0);
  EXPECT_EQ(bare.cursor, bare.data.size());
}

}  // namespace
