// Enemies: spawning, step timing, removal, the scripts of the six types with their fire
// patterns, the fan geometry, and blinking and animation.
#include <cmath>
#include <vector>

#include "ActorWorld.h"

namespace actor_tests {
namespace {

class EnemyTest : public ActorWorld {
 protected:
  // These helpers return references into the live pools, so a test can change a record in place as
  // well as read it.
  Enemy& enemies() { return world->enemies; }
  EnemyRecord& enemy(int32_t i) { return world->enemies.records[i]; }
  EnemyShotRecord& eshot(int32_t i) { return world->enemyShots.records[i]; }
  // Shots spawned since the pool was last emptied, emptying it again.
  std::vector<EnemyShotRecord> TakeShots() {
    std::vector<EnemyShotRecord> taken;
    for (EnemyShotRecord& r : world->enemyShots.records) {
      if (!r.active) continue;
      // The copy is taken before the flag is cleared. Emptying the pool between firings is what
      // lets the tests read slot order as firing order.
      taken.push_back(r);
      r.active = 0;
    }
    return taken;
  }
  static float Speed(const EnemyShotRecord& r) { return std::hypot(r.vx, r.vy); }
};

TEST_F(EnemyTest, SpawnFillsTheLowestSlotsAndDropsThe31stAndUnknownTypes) {
  enemies().Spawn(320, 40, 1, true);
  enemies().Spawn(300, 60, 4, false);
  EXPECT_EQ(enemy(0).type, 1);
  EXPECT_EQ(enemy(0).hp, 100);
  EXPECT_TRUE(enemy(0).carriesItem);
  EXPECT_EQ(enemy(1).type, 4);
  EXPECT_EQ(enemy(1).hp, 300);
  EXPECT_EQ(enemy(1).y, 60.0f);
  // Slots 2 to 29 get an x equal to their index, and i = 30 is the 31st enemy. An overwritten last
  // slot would therefore show 30 instead of 29.
  for (int32_t i = 2; i < 31; ++i) enemies().Spawn(static_cast<float>(i), 0, 0, false);
  int32_t active = 0;
  for (const EnemyRecord& e : enemies().records) active += e.active;
  EXPECT_EQ(active, 30);
  EXPECT_EQ(enemy(29).x, 29.0f) << "the 31st was dropped, not put over the last";

  // Slot 7 is now the one free place, so a wrongly accepted type would have to turn up there.
  // Types 0 to 29 are accepted; 29 enters with no hit points.
  enemy(7).active = 0;
  enemies().Spawn(1, 2, -1, false);
  enemies().Spawn(1, 2, 30, false);
  EXPECT_FALSE(enemy(7).active) << "a type outside the tables never enters";
  enemies().Spawn(1, 2, 29, false);
  EXPECT_TRUE(enemy(7).active);
  EXPECT_EQ(enemy(7).hp, 0);
  EXPECT_EQ(enemy(7).spin, 0.0f);
  EXPECT_EQ(enemy(7).lockedOn, 0);
}

TEST_F(EnemyTest, StepsOfZeroOrOneFrameLastOneFrame) {
  // Type 1: step 0 lasts 60 frames, step 1 20, step 2 one (frames 1).
  enemies().Spawn(320, 100, 1, false);
  // 60 + 20 updates use up steps 0 and 1 exactly, leaving step 2 current with no frame spent.
  for (int32_t i = 0; i < 80; ++i) enemies().Update();
  EXPECT_EQ(enemy(0).step, 2);
  EXPECT_EQ(enemy(0).stepFrames, 0);
  enemies().Update();
  EXPECT_EQ(enemy(0).step, 3);

  // Type 3: steps 0 to 4 take four frames each, step 5 (frames 0) one.
  enemies().Spawn(320, 100, 3, false);
  // The first enemy still holds slot 0, so this one is in slot 1. Five steps of four frames make
  // 20 updates, and the single frame of step 5 makes the age 21.
  for (int32_t i = 0; i < 20; ++i) enemies().Update();
  EXPECT_EQ(enemy(1).step, 5);
  enemies().Update();
  EXPECT_EQ(enemy(1).step, 6);
  EXPECT_EQ(enemy(1).age, 21);
}

TEST_F(EnemyTest, AnEmptyScriptStandsStillUntilStep256) {
  enemies().Spawn(100, 100, 6, false);
  // Each empty step lasts one frame, so 255 updates reach step 255 and the next one runs off the
  // script. The unchanged x shows that no border removed the enemy.
  for (int32_t i = 0; i < 255; ++i) enemies().Update();
  EXPECT_TRUE(enemy(0).active);
  EXPECT_EQ(enemy(0).step, 255);
  EXPECT_EQ(enemy(0).x, 100.0f);
  enemies().Update();
  EXPECT_FALSE(enemy(0).active);
}

TEST_F(EnemyTest, RemovedAtTheExactBorders) {
  struct Row {
    float x, y;
    bool removed;
  };
  // The borders themselves already count as outside: x at -80 or 400, y at -80 or 280. Half a
  // pixel further in, the enemy stays.
  const Row rows[] = {
      {-80, 100, true}, {-79.5f, 100, false}, {400, 100, true}, {399.5f, 100, false},
      {100, -80, true}, {100, -79.5f, false}, {100, 280, true}, {100, 279.5f, false},
  };
  for (const Row& r : rows) {
    // Freeing slot 0 makes the next spawn land there again, where the check looks.
    enemy(0).active = 0;
    enemies().Spawn(r.x, r.y, 6, false);  // an empty script: stands still
    enemies().Update();
    EXPECT_EQ(enemy(0).active == 0, r.removed) << r.x << ", " << r.y;
  }
}

TEST_F(EnemyTest, TypeOneFliesInTurnsFiresOnceInFrame81AndLeaves) {
  PlaceShip(46, 100);
  enemies().Spawn(320, 100, 1, false);
  // 240 pixels left in 60 frames is 4 a frame.
  for (int32_t i = 0; i < 60; ++i) enemies().Update();
  EXPECT_EQ(enemy(0).x, 80.0f);
  EXPECT_EQ(enemy(0).y, 100.0f);
  for (int32_t i = 61; i <= 80; ++i) enemies().Update();
  EXPECT_EQ(ActiveEnemyShots(), 0);
  enemies().Update();  // frame 81
  // From x 80 the enemy has gone back 126 pixels in 21 frames, 6 a frame, while dropping 60.
  EXPECT_EQ(enemy(0).x, 206.0f);
  EXPECT_EQ(enemy(0).y, 160.0f);
  ASSERT_EQ(ActiveEnemyShots(), 1);
  // Aimed from (206, 160) at (46, 100): (-160, -60) over 170.88, at speed 3.
  const EnemyShotRecord& s = eshot(0);
  EXPECT_EQ(s.trailX[0], 206.0f);
  EXPECT_EQ(s.trailY[0], 160.0f);
  // The velocity is the offset times 3 / 170.88: -160 gives -2.809 and -60 gives -1.053.
  EXPECT_NEAR(s.vx, -2.809, 1e-3);
  EXPECT_NEAR(s.vy, -1.053, 1e-3);
  EXPECT_EQ(s.kind, 0);
  EXPECT_EQ(s.motion, 0);
  EXPECT_EQ(s.trail, 0);

  int32_t frames = 81;
  while (enemy(0).active) {
    enemies().Update();
    ++frames;
  }
  // At 6 pixels a frame from 206, frame 113 ends at 398, still inside, and frame 114 at 404, past
  // the border of 400. The freed record keeps its last position, so it can still be read.
  EXPECT_EQ(enemy(0).x, 404.0f);
  EXPECT_EQ(frames, 114);
  EXPECT_EQ(ActiveEnemyShots(), 1) << "one aimed shot only";
}

TEST_F(EnemyTest, TypeTwoIsTheMirrorImage) {
  PlaceShip(46, 100);
  enemies().Spawn(320, 100, 2, false);
  for (int32_t i = 0; i < 81; ++i) enemies().Update();
  // Type 1 ends 60 pixels below its start at this frame, type 2 as far above it: 100 - 60.
  EXPECT_EQ(enemy(0).y, 40.0f);
  ASSERT_EQ(ActiveEnemyShots(), 1);
  EXPECT_EQ(eshot(0).kind, 0);
}

// Each frame's move of an enemy of `type` while its script is at `step`, for `frames` frames
// from the step's start; the enemy is kept inside the band.
class EnemyPath : public EnemyTest {
 protected:
  struct Move {
    int32_t step;
    float dx, dy;
    // Exact comparison of floats works here because the expected moves are whole pixels.
    bool operator==(const Move& o) const { return step == o.step && dx == o.dx && dy == o.dy; }
  };
  std::vector<Move> Moves(int32_t type, int32_t frames) {
    PlaceShip(46, 100);
    enemies().Spawn(300, 120, type, false);
    std::vector<Move> moves;
    for (int32_t f = 0; f < frames && enemy(0).active; ++f) {
      // The step is read before Update, which may already advance it; the move belongs to the step
      // the frame began in.
      const int32_t step = enemy(0).step;
      const float x = enemy(0).x, y = enemy(0).y;
      enemies().Update();
      moves.push_back({step, enemy(0).x - x, enemy(0).y - y});
      // Only x is put back, and only after the move was recorded, so the jump never shows up as a
      // move. Without it the enemy would cross a side border before its later steps ran.
      if (enemy(0).x < 0 || enemy(0).x > 300) enemy(0).x = 150;
      // The shots don't matter here; dropping them keeps the pool from filling up over hundreds of
      // frames.
      TakeShots();
    }
    return moves;
  }
};

TEST_F(EnemyPath, TheLastStepFliesRightAtSixAFrame) {
  struct Row {
    int32_t type, lastStep;
  };
  const Row rows[] = {{0, 8}, {1, 3}, {2, 3}, {4, 5}};
  for (const Row& r : rows) {
    // Moves watches slot 0, so the enemy of the previous row must give it up first.
    enemy(0).active = 0;
    const std::vector<Move> moves = Moves(r.type, 400);
    int32_t seen = 0;
    for (const Move& m : moves) {
      if (m.step != r.lastStep) continue;
      ++seen;
      EXPECT_EQ(m, (Move{r.lastStep, 6, 0})) << "type " << r.type;
    }
    // Without this count, a script that never reached its last step would pass unnoticed.
    EXPECT_GT(seen, 10) << "type " << r.type;
  }
}

TEST_F(EnemyPath, TypeThreesWaveRepeatsEveryTwentyStepsThenItHoldsStill) {
  // From step 28 on, four frames a step, two pixels left a frame, the rise and fall of one
  // period: each later step moves as the one twenty steps before it. After step 102 come the
  // steps not written out, one still frame each, up to the last, 255.
  const std::vector<Move> moves = Moves(3, 600);
  // The moves are grouped by step and stored with step 0, so that comparing two groups compares
  // movement alone. 600 frames are enough for the whole script: 403 for steps 0 to 102 and 153 for
  // the still ones make 556.
  std::vector<std::vector<Move>> byStep(256);
  for (const Move& m : moves) byStep[m.step].push_back({0, m.dx, m.dy});
  for (int32_t step = 103; step < 256; ++step) {
    EXPECT_EQ(byStep[step], (std::vector<Move>{{0, 0, 0}})) << "step " << step;
  }
  // Positive values go down the screen. The two halves do not cancel out: they add up to 25 and
  // -26, so at four frames a step each period ends four pixels higher than it began.
  const float rise[20] = {0, 1, 2, 3, 4, 5, 4, 3, 2, 1, 0, -2, -2, -3, -4, -5, -4, -3, -2, -1};
  for (int32_t step = 28; step < 103; ++step) {
    // Steps 39 and 59 both take entry 11, which is -2.
    const Move m{0, -2, rise[(step - 28) % 20]};
    EXPECT_EQ(byStep[step], (std::vector<Move>(4, m))) << "step " << step;
  }
}

TEST_F(EnemyTest, NoAimedShotWhenTheShipSitsOnTheEnemy) {
  // This is the very spot where a type 1 enemy spawned at (320, 100) stands in frame 81, when it
  // fires. The aim then has no length and no direction.
  PlaceShip(206, 160);
  enemies().Spawn(320, 100, 1, false);
  for (int32_t i = 0; i < 81; ++i) enemies().Update();
  EXPECT_EQ(ActiveEnemyShots(), 0);
}

TEST_F(EnemyTest, TypeZeroSpraysSlowShotsToTheLeft) {
  PlaceShip(46, 100);
  enemies().Spawn(320, 100, 0, false);
  for (int32_t i = 0; i < 21; ++i) enemies().Update();
  EXPECT_EQ(ActiveEnemyShots(), 0);
  // One burst of 15 frames brings 15 shots. Only their leftward direction and their speed of 2 are
  // checked, not the exact angles.
  for (int32_t i = 0; i < 15; ++i) enemies().Update();
  const std::vector<EnemyShotRecord> shots = TakeShots();
  ASSERT_EQ(shots.size(), 15u);
  for (const EnemyShotRecord& s : shots) {
    EXPECT_EQ(s.kind, 0);
    EXPECT_LT(s.vx, 0);
    EXPECT_NEAR(Speed(s), 2.0, 1e-5);
  }
}

TEST_F(EnemyTest, TypeThreeFiresTwinHomingShotsThenTwoLargeAimedShots) {
  PlaceShip(46, 100);
  enemies().Spawn(320, 120, 3, false);
  std::vector<int32_t> firingFrames;
  std::vector<EnemyShotRecord> shots;
  for (int32_t frame = 1; frame <= 120; ++frame) {
    enemies().Update();
    std::vector<EnemyShotRecord> now = TakeShots();
    if (!now.empty()) firingFrames.push_back(frame);
    shots.insert(shots.end(), now.begin(), now.end());
  }
  // Five steps of four frames put the first firing in frame 21. Ten more such steps and one
  // single-frame step lie between firings, hence the gaps of 41.
  EXPECT_EQ(firingFrames, (std::vector<int32_t>{21, 62, 103}));
  ASSERT_EQ(shots.size(), 4u);
  // The twins start with the same vx and opposite vy, so they part above and below the enemy
  // before homing.
  EXPECT_EQ(shots[0].vx, 10.0f);
  EXPECT_EQ(shots[0].vy, 10.0f);
  EXPECT_EQ(shots[1].vy, -10.0f);
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(shots[i].kind, 9);
    EXPECT_EQ(shots[i].motion, 1);
    EXPECT_EQ(shots[i].trail, 1);
  }
  for (int32_t i = 2; i < 4; ++i) {
    EXPECT_EQ(shots[i].kind, 3);
    EXPECT_EQ(shots[i].motion, 0);
    EXPECT_NEAR(Speed(shots[i]), 3.0, 1e-5);
  }
  // 103 steps of two pixels left per frame: 100 of four frames and three of one.
  EnemyRecord& e = enemy(0);
  // Resetting the record frees slot 0 for the second enemy, and the reference then follows that
  // one.
  e = EnemyRecord();
  enemies().Spawn(320, 120, 3, false);
  for (int32_t i = 0; i < 100; ++i) enemies().Update();
  EXPECT_EQ(e.x, 120.0f);
  EXPECT_EQ(e.y, 58.0f) << "120 - 60 + 100 - 100 - 2";
  // Steps 5 and 16 take one frame each and the others four, so step 26 starts with frame 99 and
  // has spent two frames after frame 100.
  EXPECT_EQ(e.step, 26);
  EXPECT_EQ(e.stepFrames, 2);
}

TEST_F(EnemyTest, TypeFourBurstsSixShotsAFrameAtRisingSpeed) {
  PlaceShip(46, 100);
  enemies().Spawn(320, 100, 4, false);
  // 120 pixels in 24 frames: 5 to the left each frame.
  for (int32_t i = 0; i < 24; ++i) enemies().Update();
  EXPECT_EQ(enemy(0).x, 200.0f);
  EXPECT_EQ(ActiveEnemyShots(), 0);

  for (int32_t frame = 0; frame < 5; ++frame) {
    const uint32_t seed = 77 + frame;
    // Seeding right before the update lets a second generator replay the same numbers. The check
    // therefore also fixes the number and order of the random draws: one draw more or less in the
    // burst breaks it.
    random.Seed(seed);
    enemies().Update();
    const std::vector<EnemyShotRecord> shots = TakeShots();
    ASSERT_EQ(shots.size(), 6u) << frame;
    // The same draws again: kind, then dy, then dx, for each of the six.
    Random again;
    again.Seed(seed);
    for (int32_t i = 0; i < 6; ++i) {
      // Shots with an even index get kinds 2 to 5, those with an odd index 0 or 1.
      const int32_t kind = i % 2 == 0 ? again.Next() % 4 + 2 : again.Next() % 2;
      const int32_t dy = again.Next() % 400 - 200;
      const int32_t dx = again.Next() % 400 - 200;
      EXPECT_EQ(shots[i].kind, kind) << frame << " " << i;
      // The speed climbs by one each frame, from 3 in the first to 7 in the fifth.
      EXPECT_NEAR(Speed(shots[i]), 3.0 + frame, 1e-4) << frame << " " << i;
      const double length = std::sqrt(static_cast<double>(dx * dx + dy * dy));
      EXPECT_NEAR(shots[i].vx, (3 + frame) * dx / length, 1e-4) << frame << " " << i;
      EXPECT_NEAR(shots[i].vy, (3 + frame) * dy / length, 1e-4) << frame << " " << i;
      EXPECT_EQ(shots[i].trailX[0], 200.0f);
    }
  }
  enemies().Update();
  EXPECT_EQ(ActiveEnemyShots(), 0);
  EXPECT_EQ(enemy(0).spin, 5.0f);
}

TEST_F(EnemyTest, TypeFiveSpinsOutALissajousRotor) {
  PlaceShip(46, 100);
  enemies().Spawn(320, 100, 5, false);
  std::vector<EnemyShotRecord> shots;
  for (int32_t frame = 1; frame <= 80; ++frame) {
    enemies().Update();
    const std::vector<EnemyShotRecord> now = TakeShots();
    // Frames 26 to 60 are 35 frames of four shots, which gives the 140 expected below.
    const size_t expected = (frame > 25 && frame <= 60) ? 4u : 0u;
    EXPECT_EQ(now.size(), expected) << frame;
    shots.insert(shots.end(), now.begin(), now.end());
  }
  ASSERT_EQ(shots.size(), 140u);
  struct Row {
    int32_t n, dx, dy;  // trunc(200 cos 12n), trunc(200 sin 8n)
  };
  // For n = 139 the angles are 1668 and 1112 degrees, the same as 228 and 32. 200 times cosine and
  // sine gives -133.8 and 105.98, cut to -133 and 105. Rounding instead of cutting would miss the
  // tolerance.
  const Row rows[] = {{0, 200, 0}, {15, -200, 173}, {45, -200, 0}, {139, -133, 105}};
  for (const Row& r : rows) {
    const EnemyShotRecord& s = shots[r.n];
    const double length = std::hypot(r.dx, r.dy);
    EXPECT_NEAR(s.vx, 6 * r.dx / length, 1e-4) << r.n;
    EXPECT_NEAR(s.vy, 6 * r.dy / length, 1e-4) << r.n;
    EXPECT_EQ(s.kind, 2);
  }
}

TEST_F(EnemyTest, FanGeometry) {
  struct Row {
    const char* name;
    int32_t dx, dy, count, spacing, angleStep;
    // Rows with fewer than three shots leave the rest of these arrays at zero; the loop reads just
    // the first count entries.
    float x[3], y[3];
    int32_t angle[3];  // degrees from the direction of fire
  };
  // Shots are spread across the direction of fire and centred on the muzzle. Three at spacing 10
  // sit at -10, 0 and 10 with one in the middle; two sit at -5 and 5, turned by half the angle
  // step. The far rows overflow signed 32 bits if squared as such: 40000 and 30000 give
  // 2,500,000,000, and 46341 alone gives 2,147,488,281.
  const Row rows[] = {
      {"one shot", 3, 0, 1, 10, 15, {100}, {50}, {0}},
      {"odd count", 5, 0, 3, 10, 15, {100, 100, 100}, {40, 50, 60}, {-15, 0, 15}},
      {"even count", 0, 7, 2, 10, 16, {105, 95}, {50, 50}, {-8, 8}},
      {"far target: the sum of squares passes 32 bits", 40000, -30000, 1, 0, 0, {100}, {50}, {0}},
      {"far target: one square passes 32 bits", -46341, 0, 1, 0, 0, {100}, {50}, {0}},
  };
  for (const Row& r : rows) {
    // Leftover shots would shift the indices that the rows are compared by.
    TakeShots();
    enemies().FireFan(100, 50, 4.0f, r.dx, r.dy, r.count, r.spacing, r.angleStep, 5);
    const std::vector<EnemyShotRecord> shots = TakeShots();
    ASSERT_EQ(shots.size(), static_cast<size_t>(r.count)) << r.name;
    const double base = std::atan2(r.dy, r.dx);
    for (int32_t i = 0; i < r.count; ++i) {
      EXPECT_NEAR(shots[i].trailX[0], r.x[i], 1e-4) << r.name << " " << i;
      EXPECT_NEAR(shots[i].trailY[0], r.y[i], 1e-4) << r.name << " " << i;
      const double a = base + r.angle[i] * 3.14159265358979 / 180;
      EXPECT_NEAR(shots[i].vx, 4 * std::cos(a), 1e-4) << r.name << " " << i;
      EXPECT_NEAR(shots[i].vy, 4 * std::sin(a), 1e-4) << r.name << " " << i;
      EXPECT_EQ(shots[i].kind, 5);
    }
  }
  enemies().FireFan(100, 50, 4.0f, 0, 0, 3, 10, 15, 5);
  EXPECT_EQ(ActiveEnemyShots(), 0) << "no direction, no shot";
}

TEST_F(EnemyTest, AnimatesEveryFourFramesAndBlinksTenFramesAfterAHit) {
  enemies().Spawn(100.75f, 50.5f, 0, false);
  EnemyRecord& e = enemy(0);
  e.age = 9;
  enemies().Draw();
  ASSERT_EQ(recorder.calls.size(), 1u);
  // The position is cut to (100, 50) and the sprite drawn 8 pixels up and left of it. Age 9 / 4
  // selects cell 2.
  EXPECT_EQ(recorder.calls[0], (DrawCall{92, 42, SheetEnemy1, 2, Keyed, 255}));
  e.age = 27;
  recorder.calls.clear();
  enemies().Draw();
  EXPECT_EQ(recorder.calls[0].cell, 0) << "(27 / 4) mod 6";

  e.flash = 1;
  int32_t hidden = 0;
  // The age is set by hand and Update never runs, so it is Draw that counts the blinking and
  // clears the flash. Frames are skipped at odd ages only, ten in all, and the hit points stay as
  // spawned.
  for (int32_t age = 0; age < 40; ++age) {
    e.age = age;
    recorder.calls.clear();
    enemies().Draw();
    if (recorder.calls.empty()) {
      ++hidden;
      EXPECT_EQ(age % 2, 1);
    }
  }
  EXPECT_EQ(hidden, 10);
  EXPECT_EQ(e.flash, 0);
  EXPECT_EQ(e.hp, 200);
}

}  // namespace
}  // namespace actor_tests
