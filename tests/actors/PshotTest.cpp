// Player shots: the pool, straight motion with the kind cycles and the wave's growth, homing
// missiles with their target choice and trail, the aimed option shots, and both looks.
#include <cmath>

#include "ActorWorld.h"

namespace actor_tests {
namespace {

class PshotTest : public ActorWorld {
 protected:
  Pshot& shots() { return world->playerShots; }
  PlayerShotRecord& shot(int32_t i) { return world->playerShots.records[i]; }
  void PutEnemy(int32_t slot, float x, float y) {
    EnemyRecord& e = world->enemies.records[slot];
    e = EnemyRecord();
    e.active = 1;
    e.x = x;
    e.y = y;
    e.type = 1;
    e.hp = 100;
  }
};

TEST_F(PshotTest, PoolTakesTheLowestFreeSlotAndDropsThe81st) {
  for (int32_t i = 0; i < 81; ++i) shots().Spawn(100, 100, 1, 0, 1, MotionStraight, LookSprite);
  EXPECT_EQ(ActiveShots(), 80);
  // The slot freed has flown and held a missile with its target: a new shot there starts afresh.
  for (int32_t i = 0; i < 3; ++i) shots().Update();
  shot(17).motion = MotionHoming;
  shot(17).look = LookMissile;
  shot(17).target = 5;
  shot(17).active = 0;
  shots().Spawn(5, 6, 7, 8, 6, MotionStraight, LookSprite);
  EXPECT_EQ(shot(17).trailX[13], 5.0f);
  EXPECT_EQ(shot(17).trailY[0], 6.0f);
  EXPECT_EQ(shot(17).vy, 8.0f);
  EXPECT_EQ(shot(17).kind, 6);
  EXPECT_EQ(shot(17).motion, MotionStraight);
  EXPECT_EQ(shot(17).look, LookSprite);
  EXPECT_EQ(shot(17).age, 0);
  EXPECT_EQ(shot(17).target, 0.0f);
}

TEST_F(PshotTest, TripleShotFirstDrawnAt118AndRemovedAt400) {
  PlaceShip(100, 100);
  Hold("Z");
  world->player.Update();
  shots().Update();
  shots().Draw();
  ASSERT_EQ(recorder.calls.size(), 3u);
  EXPECT_EQ(recorder.calls[0], (DrawCall{110, 92, SheetMyShotS, 0, Add, 255})) << "centre at x 118";
  EXPECT_EQ(shot(0).trailX[0], 118.0f);

  float last = 0;
  int32_t updates = 1;
  while (shot(0).active) {
    last = shot(0).trailX[0];
    shots().Update();
    ++updates;
  }
  EXPECT_EQ(last, 394.0f);
  EXPECT_EQ(shot(0).trailX[0], 406.0f);
  EXPECT_EQ(updates, 25);
}

TEST_F(PshotTest, KindsCycleAndTheWaveGrowsAndSpeedsUp) {
  shots().Spawn(100, 100, 12, 0, 1, MotionStraight, LookSprite);
  shots().Spawn(100, 100, 10, 0, 6, MotionStraight, LookSprite);
  const int32_t plain[7] = {1, 2, 3, 1, 2, 3, 1};
  const int32_t wave[7] = {6, 8, 11, 12, 13, 11, 12};
  const float waveX[7] = {110, 120, 130, 142, 154, 166, 178};
  for (int32_t i = 0; i < 7; ++i) {
    shots().Update();
    EXPECT_EQ(shot(0).kind, plain[i]) << "update " << i + 1;
    EXPECT_EQ(shot(1).kind, wave[i]) << "update " << i + 1;
    EXPECT_EQ(shot(1).trailX[0], waveX[i]) << "update " << i + 1;
  }
  recorder.calls.clear();
  shots().Draw();
  EXPECT_EQ(recorder.calls[1], (DrawCall{170, 68, SheetMyShotW1, 1, Add, 255}))
      << "kind 12, 16 x 64";
}

TEST_F(PshotTest, StraightShotsLeaveAtTheirBorders) {
  struct Row {
    float x, y;
    bool removed;
  };
  const Row rows[] = {
      {400, 100, true}, {399.9f, 100, false}, {-40, 100, true}, {-39.9f, 100, false},
      {100, 280, true}, {100, 279.9f, false}, {100, -40, true}, {100, -39.9f, false},
  };
  for (const Row& r : rows) {
    shot(0).active = 0;
    shots().Spawn(r.x, r.y, 0, 0, 1, MotionStraight, LookSprite);
    shots().Update();
    EXPECT_EQ(shot(0).active == 0, r.removed) << r.x << ", " << r.y;
  }
}

TEST_F(PshotTest, MissileFlyRuleAndTheEmptyScreenPoint) {
  shots().Spawn(100, 100, 3, 0, 0, MotionHoming, LookMissile);
  for (int32_t i = 0; i < 6; ++i) shots().Update();
  EXPECT_EQ(shot(0).trailX[0], 118.0f) << "full speed while age is 5 or less";
  EXPECT_EQ(shot(0).trailX[1], 115.0f);
  EXPECT_EQ(shot(0).trailX[6], 100.0f);
  EXPECT_EQ(shot(0).trailX[12], 100.0f);
  shots().Update();
  // Age 6: a sixth of the velocity, then pulled toward (400, 120) with strength 6 * 0.0005.
  EXPECT_FLOAT_EQ(shot(0).trailX[0], 118.5f);
  EXPECT_FLOAT_EQ(shot(0).vx, 3 + (400 - 118.5f) * 6 * 0.0005f);
  EXPECT_FLOAT_EQ(shot(0).vy, (120 - 100) * 6 * 0.0005f);

  // Downward alike.
  shots().Spawn(100, 100, 0, 3, 0, MotionHoming, LookMissile);
  for (int32_t i = 0; i < 6; ++i) shots().Update();
  EXPECT_EQ(shot(1).trailY[0], 118.0f);
  EXPECT_EQ(shot(1).trailY[1], 115.0f);
}

TEST_F(PshotTest, TargetsOutsideTheUpperFieldCountAsNoTarget) {
  // A missile after an enemy outside x 0 to 320, y 0 to 200 flies exactly like one with no enemy
  // at all; on the edges the enemy pulls it.
  struct Row {
    float x, y;
    bool pulls;
  };
  const Row rows[] = {{-1, 100, false},  {0, 100, true},  {321, 100, false}, {320, 100, true},
                      {250, -1, false},  {250, 0, true},  {250, 201, false}, {250, 200, true},
                      {250, 210, false}, {250, 190, true}};
  const ActorContext context{*draw, *input, random};
  Enemy none(context);
  for (const Row& r : rows) {
    shot(0).active = 0;
    PutEnemy(3, r.x, r.y);
    shots().Spawn(100, 100, 3, 0, 0, MotionHoming, LookMissile);
    Pshot lonely(context);
    lonely.enemies = &none;
    lonely.Spawn(100, 100, 3, 0, 0, MotionHoming, LookMissile);
    bool apart = false;
    for (int32_t i = 0; i < 30; ++i) {
      shots().Update();
      lonely.Update();
      apart |= shot(0).trailX[0] != lonely.records[0].trailX[0] ||
               shot(0).trailY[0] != lonely.records[0].trailY[0];
    }
    EXPECT_EQ(apart, r.pulls) << r.x << ", " << r.y;
    EXPECT_EQ(shot(0).target, 3.0f) << r.x << ", " << r.y << ": chosen all the same";
  }
}

TEST_F(PshotTest, MissilesSpreadOverUnlockedEnemiesThenShare) {
  PutEnemy(1, 200, 100);
  PutEnemy(2, 210, 100);
  for (int32_t i = 0; i < 3; ++i) shots().Spawn(100, 100, 3, 0, 0, MotionHoming, LookMissile);
  shots().Update();
  EXPECT_EQ(shot(0).target, 1.0f);
  EXPECT_EQ(shot(1).target, 2.0f);
  EXPECT_EQ(shot(2).target, 1.0f) << "all locked: the nearest";
  EXPECT_TRUE(world->enemies.records[1].lockedOn);
  EXPECT_TRUE(world->enemies.records[2].lockedOn);

  // The target is destroyed: the missile chooses again in the next frame.
  world->enemies.records[1].active = 0;
  shots().Update();
  EXPECT_EQ(shot(0).target, 2.0f);

  // A hit clears the lock mark, so a fresh missile may choose that enemy while others exist.
  PutEnemy(5, 300, 100);
  world->enemies.records[5].lockedOn = 1;
  world->enemies.records[2].lockedOn = 0;
  shots().Spawn(100, 100, 3, 0, 0, MotionHoming, LookMissile);
  shots().Update();
  EXPECT_EQ(shot(3).target, 2.0f);
}

TEST_F(PshotTest, AnUnlockedEnemyInSlotZeroIsPreferredAndATargetIsKept) {
  // A nearer enemy that another missile has locked loses to slot 0, which nothing has.
  PutEnemy(0, 300, 100);
  PutEnemy(5, 120, 100);
  world->enemies.records[5].lockedOn = 1;
  shots().Spawn(100, 100, 3, 0, 0, MotionHoming, LookMissile);
  shots().Update();
  EXPECT_EQ(shot(0).target, 0.0f);
  EXPECT_TRUE(world->enemies.records[0].lockedOn);

  // A missile holds on to its target while it lives, though an unlocked enemy comes nearer.
  for (EnemyRecord& e : world->enemies.records) e.active = 0;
  shot(0).active = 0;
  PutEnemy(1, 300, 100);
  shots().Spawn(100, 100, 3, 0, 0, MotionHoming, LookMissile);
  shots().Update();
  ASSERT_EQ(shot(0).target, 1.0f);
  PutEnemy(2, 150, 100);
  shots().Update();
  EXPECT_EQ(shot(0).target, 1.0f);
  EXPECT_FALSE(world->enemies.records[2].lockedOn);
}

TEST_F(PshotTest, TiesGoToTheHigherSlotAndSlotZeroIsChosenAgain) {
  PutEnemy(3, 200, 100);
  PutEnemy(5, 100, 200);
  shots().Spawn(100, 100, 0, 0, 0, MotionHoming, LookMissile);
  shots().Update();
  EXPECT_EQ(shot(0).target, 5.0f);

  for (EnemyRecord& e : world->enemies.records) e.active = 0;
  shot(0).active = 0;
  PutEnemy(0, 150, 100);
  PutEnemy(1, 250, 100);
  shots().Spawn(100, 100, 0, 0, 0, MotionHoming, LookMissile);
  shots().Update();
  EXPECT_EQ(shot(0).target, 0.0f);
  EXPECT_TRUE(world->enemies.records[0].lockedOn);
  shots().Update();
  EXPECT_EQ(shot(0).target, 1.0f) << "target 0 reads as none; slot 0 is locked now";
}

TEST_F(PshotTest, MissilesGoWhenTrailElementElevenLeaves) {
  struct Row {
    float x, y;  // element 10 before the update, element 11 after it
    bool removed;
  };
  const Row rows[] = {
      {400, 100, true}, {399.9f, 100, false}, {-80, 100, true}, {-79.9f, 100, false},
      {100, 280, true}, {100, 279.9f, false}, {100, -80, true}, {100, -79.9f, false},
  };
  for (const Row& r : rows) {
    shot(0).active = 0;
    shots().Spawn(100, 100, 0, 0, 0, MotionHoming, LookMissile);
    shot(0).trailX[10] = r.x;
    shot(0).trailY[10] = r.y;
    shot(0).trailX[0] = 1000;  // the head itself may be far out
    shots().Update();
    EXPECT_EQ(shot(0).active == 0, r.removed) << r.x << ", " << r.y;
  }
}

TEST_F(PshotTest, AimedShotsTakeTheEnemyNearestTheShip) {
  PlaceShip(100, 100);
  PutEnemy(0, 100, 100);  // on the ship: skipped
  PutEnemy(2, 200, 100);
  PutEnemy(4, 100, 200);  // as near as slot 2: the higher slot wins
  world->player.FireAimed(80, 100);
  ASSERT_TRUE(shot(0).active);
  // (100 - 80, 200 - 100) over (sqrt 10000) / 12.
  EXPECT_FLOAT_EQ(shot(0).vx, 2.4f);
  EXPECT_FLOAT_EQ(shot(0).vy, 12.0f);
  EXPECT_EQ(shot(0).trailX[0], 80.0f);
  EXPECT_EQ(shot(0).kind, 1);
  EXPECT_EQ(shot(0).motion, 0);
}

TEST_F(PshotTest, AimedShotsWithoutEnemiesFlyAtTwelveTowardTheRight) {
  PlaceShip(100, 120);
  world->player.FireAimed(60, 80);
  const float length = std::sqrt(360.0f * 360.0f + 40.0f * 40.0f);
  EXPECT_FLOAT_EQ(shot(0).vx, 12 * 360 / length);
  EXPECT_FLOAT_EQ(shot(0).vy, 12 * 40 / length);
  EXPECT_NEAR(std::hypot(shot(0).vx, shot(0).vy), 12.0, 1e-5);
}

// An enemy whose squared distance from the ship passes 32 bits is no nearest enemy: the option
// fires as if the screen were empty instead of at a square that wrapped round.
TEST_F(PshotTest, AimedShotsIgnoreEnemiesFartherThanThirtyTwoBitsReach) {
  PlaceShip(100 + 52767, 100);
  PutEnemy(2, 100, 100);
  world->player.FireAimed(60, 100);
  EXPECT_FLOAT_EQ(shot(0).vx, 12.0f);
  EXPECT_FLOAT_EQ(shot(0).vy, 0.0f);

  // A homing missile that far away locks on to nothing rather than to a wrapped square.
  shots().Spawn(100 + 52767, 100, 3, 0, 0, MotionHoming, LookMissile);
  shots().Update();
  EXPECT_EQ(shot(1).target, 0.0f);
  EXPECT_EQ(world->enemies.records[2].lockedOn, 0);
}

TEST_F(PshotTest, BothLooks) {
  shots().Spawn(0, 0, 0, 0, 0, MotionHoming, LookMissile);
  for (int32_t e = 0; e < 14; ++e) {
    shot(0).trailX[e] = 100.5f + e;
    shot(0).trailY[e] = 50.25f + 2 * e;
  }
  shots().Spawn(10.5f, 20.5f, 0, 0, 6, MotionStraight, LookSprite);
  shots().Spawn(10, 20, 0, 0, 1, MotionStraight,
                static_cast<ShotLook>(1));  // a look no weapon uses: not drawn
  shots().Draw();
  ASSERT_EQ(recorder.calls.size(), 8u);
  const int32_t elements[7] = {12, 10, 8, 6, 4, 2, 0};
  const int32_t levels[7] = {64, 96, 128, 140, 172, 224, 255};
  for (int32_t j = 0; j < 7; ++j) {
    const int32_t e = elements[j];
    EXPECT_EQ(recorder.calls[j],
              (DrawCall{92 + e, 42 + 2 * e, SheetMyShotH, 6 - j, Add, levels[j]}))
        << j;
  }
  EXPECT_EQ(recorder.calls[7], (DrawCall{6, 4, SheetMyShotW3, 0, Add, 255}));
}

// Every kind drawn as a sprite: its sheet and cell, placed so that its hit box is centred on
// the shot (the lasers' pictures are wider and taller than their boxes).
TEST_F(PshotTest, EachKindIsDrawnWithItsSpriteAboutItsBox) {
  struct Row {
    int32_t kind, sheet, cell, width, height;
  };
  const Row rows[] = {
      {0, SheetMyShotH, 0, 16, 16},   {1, SheetMyShotS, 0, 16, 16},
      {2, SheetMyShotS, 1, 16, 16},   {3, SheetMyShotS, 2, 16, 16},
      {4, SheetMyShotL1, 0, 128, 2},  {5, SheetMyShotL2, 0, 128, 2},
      {6, SheetMyShotW3, 0, 8, 32},   {7, SheetMyShotW3, 1, 8, 32},
      {8, SheetMyShotW2, 0, 16, 48},  {9, SheetMyShotW2, 1, 16, 48},
      {10, SheetMyShotW2, 2, 16, 48}, {11, SheetMyShotW1, 0, 16, 64},
      {12, SheetMyShotW1, 1, 16, 64}, {13, SheetMyShotW1, 2, 16, 64},
  };
  for (const Row& r : rows) {
    shot(0).active = 0;
    shots().Spawn(200, 120, 0, 0, r.kind, MotionStraight, LookSprite);
    recorder.calls.clear();
    shots().Draw();
    ASSERT_EQ(recorder.calls.size(), 1u) << "kind " << r.kind;
    EXPECT_EQ(recorder.calls[0],
              (DrawCall{200 - r.width / 2, 120 - r.height / 2, r.sheet, r.cell, Add, 255}))
        << "kind " << r.kind;
  }
}

}  // namespace
}  // namespace actor_tests
