// Enemy shots: the 300-shot pool, straight and homing motion, removal, and drawing with the
// Effect setting read at every draw.
#include <cmath>

#include "ActorWorld.h"

namespace actor_tests {
namespace {

// Points on and just inside each border of the band around the screen that both motions leave
// by.
struct BorderRow {
  float x, y;
  bool removed;
};
// The borders themselves count as outside: x = 400 is removed while 399.9 stays, so a shot is kept
// only for -80 < x < 400 and -80 < y < 280.
constexpr BorderRow Borders[] = {
    {400, 100, true}, {399.9f, 100, false}, {-80, 100, true}, {-79.9f, 100, false},
    {100, 280, true}, {100, 279.9f, false}, {100, -80, true}, {100, -79.9f, false},
};

class EshotTest : public ActorWorld {
 protected:
  Eshot& shots() { return world->enemyShots; }
  // Hands out the record whether or not it is active, so a test can free a slot by hand or read
  // what a removed shot left behind.
  EnemyShotRecord& shot(int32_t i) { return world->enemyShots.records[i]; }
};

TEST_F(EshotTest, The301stShotIsDroppedAndFreedSlotsAreReused) {
  // Each shot's x is its index, so slot 299 still holding 299 shows that the extra spawn, with x =
  // 300, overwrote nothing.
  for (int32_t i = 0; i < 301; ++i)
    shots().Spawn(static_cast<float>(i), 0, 0, 0, 0, MotionStraight, 0);
  EXPECT_EQ(ActiveEnemyShots(), 300);
  EXPECT_EQ(shot(299).trailX[0], 299.0f);
  // Slot 120 is freed before slot 40, so reusing 40 shows that the lowest free slot is taken, not
  // the one freed first.
  shot(120).active = 0;
  shot(40).active = 0;
  shots().Spawn(7, 8, 1, 2, 9, MotionHoming, 1);
  EXPECT_TRUE(shot(40).active);
  EXPECT_FALSE(shot(120).active);
  // Spawn must fill the whole trail, up to its last element 23. Otherwise the points of the shot
  // that held slot 40 before (x = 40) would show through.
  EXPECT_EQ(shot(40).trailX[23], 7.0f);
  EXPECT_EQ(shot(40).trailY[23], 8.0f);
  EXPECT_EQ(shot(40).kind, 9);
  EXPECT_EQ(shot(40).motion, 1);
  EXPECT_EQ(shot(40).trail, 1);
  EXPECT_EQ(shot(40).age, 0);
}

TEST_F(EshotTest, StraightShotsMoveAndLeaveAtTheirBorders) {
  shots().Spawn(100, 100, -2.5f, 1.5f, 0, MotionStraight, 0);
  shots().Update();
  shots().Update();
  // Straight motion adds the full velocity per update: 100 - 2 * 2.5 = 95 and 100 + 2 * 1.5 = 103.
  EXPECT_EQ(shot(0).trailX[0], 95.0f);
  EXPECT_EQ(shot(0).trailY[0], 103.0f);
  EXPECT_EQ(shot(0).trailX[1], 100.0f) << "only the head moves";
  EXPECT_EQ(shot(0).age, 2);

  for (const BorderRow& r : Borders) {
    // Freeing slot 0 makes the next Spawn land there again. With zero velocity, Update tests
    // exactly the listed point against the border.
    shot(0).active = 0;
    shots().Spawn(r.x, r.y, 0, 0, 0, MotionStraight, 0);
    shots().Update();
    EXPECT_EQ(shot(0).active == 0, r.removed) << r.x << ", " << r.y;
  }
}

TEST_F(EshotTest, HomingShotsStepASixteenthAndSteerByFour) {
  PlaceShip(201, 100);
  shots().Spawn(100, 100, 16, 0, 9, MotionHoming, 1);
  shots().Update();
  // The move comes before the steering: the first step uses the old velocity, 16 / 16 = 1, and
  // only then does vx grow to 20. The second step is 20 / 16 = 1.25, giving 102.25.
  EXPECT_EQ(shot(0).trailX[0], 101.0f);
  EXPECT_EQ(shot(0).trailX[1], 100.0f);
  EXPECT_EQ(shot(0).vx, 20.0f) << "4 toward the ship, 100 pixels away";
  EXPECT_EQ(shot(0).vy, 0.0f);
  shots().Update();
  EXPECT_EQ(shot(0).trailX[0], 102.25f);
  // Each update shifts the trail by one, so after two updates it starts 102.25, 101, 100.
  EXPECT_EQ(shot(0).trailX[2], 100.0f);
}

TEST_F(EshotTest, HomingLengthSumsTruncatedSquares) {
  // dx = dy = -10.75: each square 115.5625 counts as 115, so the length is the root of 230, not
  // of 231.125.
  PlaceShip(0, 0);
  shots().Spawn(10.75f, 10.75f, 0, 0, 9, MotionHoming, 1);
  shots().Update();
  // Only the length is truncated. The numerator keeps its fraction: 4 * 10.75 = 43.
  EXPECT_FLOAT_EQ(shot(0).vx, -43.0f / std::sqrt(230.0f));
  EXPECT_FLOAT_EQ(shot(0).vy, -43.0f / std::sqrt(230.0f));
}

TEST_F(EshotTest, HomingLengthOfAFarShip) {
  struct Row {
    const char* name;
    float x, y, vx, vy;
  };
  const Row rows[] = {
      {"one square past 32 bits", 50000, 0, -4, 0},
      {"the sum past 32 bits", 40000, 40000, -2.8284271f, -2.8284271f},
  };
  PlaceShip(0, 0);
  for (const Row& r : rows) {
    shot(0).active = 0;
    shots().Spawn(r.x, r.y, 0, 0, 9, MotionHoming, 1);
    // These shots start far outside the band, so the velocity is read from the record without
    // asking whether the shot is still active.
    shots().Update();
    EXPECT_NEAR(shot(0).vx, r.vx, 1e-5) << r.name;
    EXPECT_NEAR(shot(0).vy, r.vy, 1e-5) << r.name;
  }
}

TEST_F(EshotTest, HomingShotsSteerOnlyForTheirFirst120Frames) {
  PlaceShip(300, 100);
  shots().Spawn(100, 100, 0, 0, 9, MotionHoming, 1);
  // Age 119 is the last that steers. One steered update gives 4, and a second would give 8.
  shot(0).age = 119;
  shots().Update();
  EXPECT_FLOAT_EQ(shot(0).vx, 4.0f);
  EXPECT_EQ(shot(0).age, 120);
  shots().Update();
  EXPECT_FLOAT_EQ(shot(0).vx, 4.0f) << "keeps its last velocity";
  EXPECT_FLOAT_EQ(shot(0).trailX[0], 100.25f);
}

// A ship exactly on the shot gives length 0, and dividing by it would turn the velocity, then the
// position, into NaN.
TEST_F(EshotTest, NoSteeringAtDistanceZero) {
  PlaceShip(100, 100);
  shots().Spawn(100, 100, 0, 0, 9, MotionHoming, 1);
  shots().Update();
  EXPECT_EQ(shot(0).vx, 0.0f);
  EXPECT_EQ(shot(0).vy, 0.0f);
  EXPECT_FALSE(std::isnan(shot(0).trailX[0]));
}

TEST_F(EshotTest, AHomingShotGoesOnlyWhenItsOldestPointLeaves) {
  PlaceShip(30000, 100);  // far to the right, so the shot keeps heading out
  shots().Spawn(399, 100, 160, 0, 9, MotionHoming, 1);
  // At 160 / 16 = 10 pixels an update the head is past 400 after the first one. The spawn point
  // 399 takes 23 updates to reach element 23, and the 24th puts 409 there, which removes the shot.
  for (int32_t i = 1; i <= 23; ++i) {
    shots().Update();
    ASSERT_TRUE(shot(0).active) << "update " << i;
  }
  EXPECT_GT(shot(0).trailX[0], 600.0f);
  EXPECT_EQ(shot(0).trailX[23], 399.0f);
  shots().Update();
  EXPECT_FALSE(shot(0).active);

  // The same for the other borders: the oldest point is the one that counts (element 22 before
  // the update, element 23 after it).
  for (const BorderRow& r : Borders) {
    shot(0).active = 0;
    shots().Spawn(100, 100, 0, 0, 9, MotionHoming, 1);
    shot(0).trailX[22] = r.x;
    shot(0).trailY[22] = r.y;
    // The head is far outside in every row, so the rows that stay active show that it does not
    // count.
    shot(0).trailX[0] = -5000;
    shots().Update();
    EXPECT_EQ(shot(0).active == 0, r.removed) << r.x << ", " << r.y;
  }
}

TEST_F(EshotTest, TheKindsEnemiesFireDrawCentredFromTheirFirstCell) {
  struct Row {
    int32_t kind;
    SheetSlot sheet;
    int32_t cell, half;
  };
  const Row rows[] = {{0, SheetSShot, 0, 4}, {1, SheetSShot, 6, 4},  {2, SheetLShot, 0, 8},
                      {3, SheetLShot, 6, 8}, {4, SheetLShot, 12, 8}, {5, SheetLShot, 18, 8},
                      {9, SheetHShot, 3, 8}};
  for (const Row& r : rows) {
    shot(0).active = 0;
    shots().Spawn(100, 50, 0, 0, r.kind, MotionStraight, 0);
    recorder.calls.clear();
    shots().Draw();
    ASSERT_EQ(recorder.calls.size(), 1u);
    // A new shot has age 0 and so shows its first cell. The position is the top left corner: kind
    // 2 at (100, 50) with half 8 draws at (92, 42).
    EXPECT_EQ(recorder.calls[0], (DrawCall{100 - r.half, 50 - r.half, r.sheet, r.cell, Keyed, 255}))
        << r.kind;
  }
}

TEST_F(EshotTest, DrawingFollowsTheEffectSettingLive) {
  shots().Spawn(100.5f, 50.5f, 0, 0, 1, MotionStraight, 0);  // 8 x 8, cells from 6
  shots().Spawn(0, 0, 0, 0, 9, MotionHoming, 1);             // 16 x 16, cell 3
  for (int32_t i = 0; i < 24; ++i) {
    shot(1).trailX[i] = 200.0f + i;
    shot(1).trailY[i] = 30.0f - i;
  }
  shots().Spawn(0, 0, 0, 0, 0, MotionStraight, 2);  // a trail value nothing uses: not drawn
  shot(0).age = 10;

  shots().Draw();
  // One call for the straight shot and 24 for the homing one, a call per trail point.
  ASSERT_EQ(recorder.calls.size(), 25u);
  EXPECT_EQ(recorder.calls[0], (DrawCall{96, 46, SheetSShot, 6 + 4, Keyed, 255}));
  for (int32_t i = 0; i < 24; ++i) {
    // With effects on, the trail fades by 10 per point, from 255 at the head to 25 at element 23.
    EXPECT_EQ(recorder.calls[1 + i], (DrawCall{192 + i, 22 - i, SheetHShot, 3, Add, 255 - 10 * i}))
        << i;
  }

  // A straight shot is drawn at its head, which alone moves.
  shot(0).trailY[0] = 80.5f;
  // Switched between two draws with no update or spawn, so a setting remembered in the shot would
  // fail here.
  world->settings.effectsOn = 0;
  recorder.calls.clear();
  shots().Draw();
  ASSERT_EQ(recorder.calls.size(), 25u);
  EXPECT_EQ(recorder.calls[0], (DrawCall{96, 76, SheetSShot, 6 + 4, Keyed, 255}));
  for (int32_t i = 0; i < 24; ++i) {
    EXPECT_EQ(recorder.calls[1 + i], (DrawCall{192 + i, 22 - i, SheetHShot, 3, Keyed, 255})) << i;
  }
}

}  // namespace
}  // namespace actor_tests
