// The ship: steering, clamps and trails, power-ups and their exclusions, formations, option
// placement, firing, blinking and the laser beam.
#include <cmath>
#include <cstdlib>

#include "ActorWorld.h"

namespace actor_tests {
namespace {

class PlayerTest : public ActorWorld {
 protected:
  Player& ship() { return world->player; }
  // Runs one frame of the ship alone. The shot pool is not updated, so new shots can be checked
  // exactly where they were fired.
  void Frame(const char* keys) {
    Hold(keys);
    ship().Update();
  }
  int32_t ShipDraws() const {
    int32_t n = 0;
    // Each comparison adds 0 or 1, which counts the draws from the ship's own sheet and leaves out
    // options and beam.
    for (const DrawCall& c : recorder.calls) n += c.slot == SheetMyChar;
    return n;
  }
};

TEST_F(PlayerTest, StepsTruncateAndClamp) {
  struct Row {
    const char* name;
    int32_t x, y, speedStock;
    const char* keys;
    int32_t ex, ey;
  };
  // Speed is 10 minus the speed stock, so stock 7 gives 3 pixels, or 2.1 on each axis of a
  // diagonal. Truncating the new position makes the two sides unequal: 97.9 becomes 97, a step of
  // 3, while 102.1 becomes 102, a step of 2.
  const Row rows[] = {
      {"up-left 100 - 2.1", 100, 100, 7, "UL", 97, 97},
      {"down-right 100 + 2.1", 100, 100, 7, "DR", 102, 102},
      {"up-right", 100, 100, 7, "UR", 102, 97},
      {"down-left", 100, 100, 7, "DL", 97, 102},
      {"up wins over down", 100, 100, 7, "UDL", 97, 97},
      {"left wins over right", 100, 100, 7, "LR", 97, 100},
      {"up and down alone go up", 100, 100, 7, "UD", 100, 97},
      {"full speed straight", 100, 100, 0, "D", 100, 110},
      {"full speed diagonal 7", 100, 100, 0, "UR", 107, 93},
      {"left border", 1, 100, 7, "L", 0, 100},
      {"right border", 319, 100, 7, "R", 320, 100},
      {"top border", 100, 21, 7, "U", 100, 20},
      {"bottom border", 100, 239, 7, "D", 100, 240},
      {"corner", 1, 21, 7, "UL", 0, 20},
      {"no direction", 100, 100, 7, "ZC", 100, 100},
  };
  for (const Row& r : rows) {
    PlaceShip(r.x, r.y);
    ship().powerStock[PowerSpeed] = r.speedStock;
    Frame(r.keys);
    EXPECT_EQ(ship().trailX[0], r.ex) << r.name;
    EXPECT_EQ(ship().trailY[0], r.ey) << r.name;
  }
}

TEST_F(PlayerTest, TrailsShiftOnlyWhileSteeringEvenAgainstABorder) {
  PlaceShip(30, 100);
  Frame("R");
  EXPECT_EQ(ship().trailX[0], 33);
  EXPECT_EQ(ship().trailX[1], 30);
  Frame("");
  EXPECT_EQ(ship().trailX[1], 30) << "an unsteered frame keeps the trail";
  Frame("Z");
  EXPECT_EQ(ship().trailX[1], 30);

  // Pressed against the left border the trail fills with the border position, so Trail
  // options gather on the ship.
  for (int32_t i = 0; i < 40; ++i) Frame("L");
  for (int32_t i = 0; i < Player::TrailLength; ++i) EXPECT_EQ(ship().trailX[i], 0) << i;
  // The stock counts what can still be taken: 0 left means all three options are out.
  ship().powerStock[PowerOption] = 0;
  Frame("L");
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(ship().options[i].x, 0);
}

TEST_F(PlayerTest, PowerUpsAndTheirExclusions) {
  PlaceShip(100, 100);
  struct Row {
    const char* name;
    int32_t powerCount;
    int32_t wave, laser;  // stocks of W-SHOT and P-LASER afterwards
    int32_t countAfter;
  };
  // The rows form one sequence and must keep their order, since each starts from the stocks the
  // one before left. Taking the wave or the laser restores the other's stock, here 1 for the wave
  // and 2 for the laser. A power-up that is exhausted or unavailable leaves the capsule count as
  // it was.
  const Row rows[] = {
      {"P-LASER once: narrow", 6, 1, 1, 0},
      {"P-LASER twice: wide", 6, 1, 0, 0},
      {"W-SHOT puts the laser back", 4, 0, 2, 0},
      {"W-SHOT again: exhausted, count kept", 4, 0, 2, 4},
      {"P-LASER after the wave: narrow again", 6, 1, 1, 0},
      {"MISSILE is never available", 2, 1, 1, 2},
      {"Z-SHOT is never available", 5, 1, 1, 5},
      {"A-LASER is never available", 7, 1, 1, 7},
      {"SHIELD is never available", 9, 1, 1, 9},
  };
  for (const Row& r : rows) {
    ship().powerCount = r.powerCount;
    // The button is not released between rows, yet the next power-up is still taken. What ends the
    // taking is the count dropping to 0, not a latch like the one on the formation button.
    Frame("C");
    EXPECT_EQ(ship().powerStock[PowerWave], r.wave) << r.name;
    EXPECT_EQ(ship().powerStock[PowerLaser], r.laser) << r.name;
    EXPECT_EQ(ship().powerCount, r.countAfter) << r.name;
  }
}

TEST_F(PlayerTest, TenCapsulesWrapToSpeedAndHoldingTakesOne) {
  PlaceShip(100, 100);
  // The count wraps after nine, so 10 selects the same power-up as 1, and the speed stock goes
  // from 7 to 6.
  ship().powerCount = 10;
  Frame("C");
  EXPECT_EQ(ship().powerStock[PowerSpeed], 6);
  EXPECT_EQ(ship().powerCount, 0);
  ship().powerCount = 1;
  Frame("C");
  Frame("C");
  EXPECT_EQ(ship().powerStock[PowerSpeed], 5) << "the held button took only one";
  Frame("R");
  EXPECT_EQ(ship().trailX[0], 105) << "speed 10 - 5";
  ship().powerCount = 3;
  Frame("");
  EXPECT_EQ(ship().powerStock[PowerHoming], 2) << "no power-up without the button";
}

TEST_F(PlayerTest, FourPressesBringTheFormationBackAndHoldingCountsOnce) {
  PlaceShip(100, 100);
  Frame("X");
  EXPECT_EQ(ship().formation, 1);
  Frame("X");
  // Pressing another button as well must not make the held X count as a new press.
  Frame("XZ");
  EXPECT_EQ(ship().formation, 1) << "held";
  for (int32_t i = 0; i < 3; ++i) {
    // The empty frame releases the latch, without which the next X would be ignored.
    Frame("");
    Frame("X");
  }
  EXPECT_EQ(ship().formation % 4, Trail);
  // The formation is a running press count that is not wrapped when stored, so code reading it has
  // to take it mod 4.
  EXPECT_EQ(ship().formation, 4);

  // The formation and the latch outlive the ship: a new game keeps both.
  ship().Place(50, 50, true);
  // Buttons are read only while the ship is controllable. Without this line the formation would
  // stay 4 whether or not the latch survived.
  ship().controllable = 1;
  Frame("X");
  EXPECT_EQ(ship().formation, 4) << "still latched";
}

TEST_F(PlayerTest, OptionPlacements) {
  struct Pos {
    int32_t x, y;
  };
  struct Row {
    int32_t formation, n;
    Pos p[3];
  };
  // Trail options sit on trail elements 5, 10 and 15, hence 200 + 5 and 50 + 5 for the first. Rear
  // and Front use fixed offsets from the ship that depend on how many options there are.
  const Row rows[] = {
      {Trail, 3, {{205, 55}, {210, 60}, {215, 65}}},
      {Rear, 1, {{80, 100}}},
      {Rear, 2, {{80, 110}, {80, 90}}},
      {Rear, 3, {{80, 120}, {80, 80}, {85, 100}}},
      {Front, 1, {{130, 100}}},
      {Front, 2, {{130, 130}, {130, 70}}},
      {Front, 3, {{130, 130}, {130, 70}, {70, 100}}},
  };
  for (const Row& r : rows) {
    PlaceShip(100, 100);
    // Element 0 is the ship's own position and is left alone. The other entries get distinct
    // values so that a wrong index shows.
    for (int32_t i = 1; i < Player::TrailLength; ++i) {
      ship().trailX[i] = 200 + i;
      ship().trailY[i] = 50 + i;
    }
    ship().powerStock[PowerOption] = 3 - r.n;
    // Adding 4 gives the same formation one round of presses later, which checks that placement
    // reduces the count.
    ship().formation = r.formation + 4;
    Frame("");
    for (int32_t i = 0; i < r.n; ++i) {
      EXPECT_EQ(ship().options[i].x, r.p[i].x) << "formation " << r.formation << " n " << r.n;
      EXPECT_EQ(ship().options[i].y, r.p[i].y) << "formation " << r.formation << " n " << r.n;
    }
  }
}

TEST_F(PlayerTest, OrbitSwingsThroughTheShip) {
  // frame 45: radius 40 sin 90 = 40, base angle 270.
  struct Row {
    int32_t n;
    int32_t angles[3];
  };
  // The options share the circle evenly: three are 120 degrees apart (270, 390 = 30, 150) and two
  // are 180 apart. Trailing zeros are unused. Angle 270 puts the first option at (100, 60).
  const Row rows[] = {{3, {270, 30, 150}}, {2, {270, 90, 0}}, {1, {270, 0, 0}}};
  for (const Row& r : rows) {
    PlaceShip(100, 100);
    ship().powerStock[PowerOption] = 3 - r.n;
    ship().formation = Orbit;
    ship().frame = 45;
    Frame("");
    for (int32_t i = 0; i < r.n; ++i) {
      const double a = r.angles[i] * 3.14159265358979 / 180;
      // Option positions are whole pixels, so each may be off by up to one from the exact circle.
      EXPECT_LE(std::abs(ship().options[i].x - (100 + 40 * std::cos(a))), 1.0) << r.n << " " << i;
      EXPECT_LE(std::abs(ship().options[i].y - (100 + 40 * std::sin(a))), 1.0) << r.n << " " << i;
    }
  }
  // At frame 90 the radius is 40 sin 180, about 0: every option sits on the ship.
  PlaceShip(100, 100);
  ship().powerStock[PowerOption] = 0;
  ship().frame = 90;
  Frame("");
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(ship().options[i].x, 100);
    EXPECT_EQ(ship().options[i].y, 100);
  }
}

TEST_F(PlayerTest, TripleShotEverySecondFrame) {
  PlaceShip(100, 100);
  Frame("Z");
  const PlayerShotRecord* s = world->playerShots.records;
  ASSERT_EQ(ActiveShots(), 3);
  // The middle shot starts 6 ahead of the ship, the outer two 4 ahead and 16 above and below.
  const float expected[3][2] = {{106, 100}, {104, 84}, {104, 116}};
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(s[i].trailX[0], expected[i][0]);
    EXPECT_EQ(s[i].trailY[0], expected[i][1]);
    EXPECT_EQ(s[i].vx, 12.0f);
    EXPECT_EQ(s[i].vy, 0.0f);
    EXPECT_EQ(s[i].kind, 1);
    EXPECT_EQ(s[i].motion, 0);
  }
  Frame("Z");
  EXPECT_EQ(ActiveShots(), 3) << "odd frame";
  Frame("Z");
  EXPECT_EQ(ActiveShots(), 6);
  // Two empty frames are needed: one of them falls on an even frame, where holding the button
  // would have fired.
  Frame("");
  Frame("");
  EXPECT_EQ(ActiveShots(), 6) << "no button, no shot";
}

TEST_F(PlayerTest, WaveAndLaserReplaceTheTripleShot) {
  PlaceShip(100, 100);
  ship().powerStock[PowerWave] = 0;
  Frame("Z");
  ASSERT_EQ(ActiveShots(), 1);
  EXPECT_EQ(world->playerShots.records[0].kind, 6);
  EXPECT_EQ(world->playerShots.records[0].trailX[0], 106.0f);
  EXPECT_EQ(world->playerShots.records[0].vx, 10.0f);
  EXPECT_FALSE(ship().laserOn);

  // The wave shot fired above stays in the pool, so the later count of 1 means that the laser
  // added nothing.
  PlaceShip(100, 100);
  ship().powerStock[PowerLaser] = 1;
  Frame("Z");
  EXPECT_TRUE(ship().laserOn);
  Frame("Z");
  EXPECT_TRUE(ship().laserOn) << "every frame";
  EXPECT_EQ(ActiveShots(), 1) << "only the wave shot from before";
  Frame("");
  EXPECT_FALSE(ship().laserOn);
  // Turns the beam on again before control is taken away, otherwise the check below would pass
  // without testing anything. The same is done before the ship is destroyed. Update is then called
  // with Z still held, so the beam has to go out because of the ship's state and not the button.
  Frame("Z");
  ship().controllable = 0;
  ship().Update();
  EXPECT_FALSE(ship().laserOn) << "control off";
  ship().controllable = 1;
  Frame("Z");
  ship().active = 0;
  ship().Update();
  EXPECT_FALSE(ship().laserOn) << "destroyed";
}

// Every button is held and a capsule is ready to spend, so steering, firing, power-ups and
// formation would all show if they ran. The frame counter must still advance.
TEST_F(PlayerTest, ControlOffOnlyCountsFrames) {
  PlaceShip(100, 100);
  ship().controllable = 0;
  ship().powerCount = 1;
  for (int32_t i = 0; i < 5; ++i) Frame("ULZXC");
  EXPECT_EQ(ship().frame, 5);
  EXPECT_EQ(ship().trailX[0], 100);
  EXPECT_EQ(ship().trailX[1], 100);
  EXPECT_EQ(ship().powerCount, 1);
  EXPECT_EQ(ship().formation, 0);
  EXPECT_EQ(ActiveShots(), 0);
}

TEST_F(PlayerTest, MissilesByHomingStockTurningSixtyDegrees) {
  struct Row {
    int32_t stock, expected;
  };
  // Over 32 frames, stock 1 yields 2 missiles and stock 0 yields 4, on average one per 16 and one
  // per 8 frames. The full stock of 2 yields none.
  for (const Row& r : {Row{2, 0}, Row{1, 2}, Row{0, 4}}) {
    PlaceShip(100, 100);
    for (PlayerShotRecord& s : world->playerShots.records) s.active = 0;
    ship().powerStock[PowerHoming] = r.stock;
    ship().powerStock[PowerWave] = 0;
    int32_t missiles = 0;
    for (int32_t i = 0; i < 32; ++i) {
      Frame("Z");
      for (PlayerShotRecord& s : world->playerShots.records) {
        // Motion 1 tells missiles from the wave shots fired alongside. Each is freed once counted,
        // or it would be counted again in every later frame.
        if (s.active && s.motion == 1) {
          ++missiles;
          s.active = 0;
        }
      }
    }
    EXPECT_EQ(missiles, r.expected) << "stock " << r.stock;
  }

  ship().missileTurn = 0;
  // An empty pool puts the seven missiles in slots 0 to 6 in firing order.
  for (PlayerShotRecord& s : world->playerShots.records) s.active = 0;
  for (int32_t i = 0; i < 7; ++i) ship().FireMissile(100, 100, 6, 20);
  const PlayerShotRecord* s = world->playerShots.records;
  // Each missile turns 60 degrees further, so the seventh is back at 0. Start point and velocity
  // share the angle: at 0 degrees the missile starts at (120, 100) with velocity (3, 0).
  // missileTurn itself keeps counting and ends at 7.
  const int32_t angles[7] = {0, 60, 120, 180, 240, 300, 0};
  for (int32_t i = 0; i < 7; ++i) {
    const double a = angles[i] * 3.14159265358979 / 180;
    EXPECT_NEAR(s[i].trailX[0], 100 + 20 * std::cos(a), 1e-4) << i;
    EXPECT_NEAR(s[i].trailY[0], 100 + 20 * std::sin(a), 1e-4) << i;
    EXPECT_NEAR(s[i].vx, 3 * std::cos(a), 1e-5) << i;
    EXPECT_NEAR(s[i].vy, 3 * std::sin(a), 1e-5) << i;
    EXPECT_EQ(s[i].kind, 0);
    EXPECT_EQ(s[i].motion, 1);
    EXPECT_EQ(s[i].look, 2);
  }
  EXPECT_EQ(ship().missileTurn, 7);
}

TEST_F(PlayerTest, FrontFormationFiresOuterOptionsFanned) {
  PlaceShip(100, 100);
  ship().powerStock[PowerOption] = 0;
  ship().powerStock[PowerLaser] = 1;  // the laser spawns no shot
  ship().formation = Front;
  Frame("Z");
  const PlayerShotRecord* s = world->playerShots.records;
  ASSERT_EQ(ActiveShots(), 3);
  // The options fire from last to first: slot 0 comes from option 2 at (70, 100), slots 1 and 2
  // from options 1 and 0. The upper one drifts up by 1 and the lower one down by 1. The options
  // must be placed before they fire, as a single frame does both.
  const float expected[3][4] = {{70, 100, 12, 0}, {130, 70, 12, -1}, {130, 130, 12, 1}};
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(s[i].trailX[0], expected[i][0]) << i;
    EXPECT_EQ(s[i].trailY[0], expected[i][1]) << i;
    EXPECT_EQ(s[i].vx, expected[i][2]) << i;
    EXPECT_EQ(s[i].vy, expected[i][3]) << i;
  }
}

TEST_F(PlayerTest, BlinksOnOddFramesWhileInvulnerable) {
  ship().Place(100, 100, true);
  EXPECT_EQ(ship().invulnerable, 80);
  // The 80 lasts for 160 updates, one visible and one hidden frame for each count.
  for (int32_t i = 1; i <= 160; ++i) {
    recorder.calls.clear();
    ship().Update();
    ship().Draw();
    EXPECT_EQ(ShipDraws(), i % 2) << "frame " << i;
  }
  EXPECT_EQ(ship().invulnerable, 0);
  // Two frames in a row cover an odd and an even one, so the ship drawn in both has stopped
  // blinking.
  for (int32_t i = 0; i < 2; ++i) {
    recorder.calls.clear();
    ship().Update();
    ship().Draw();
    ASSERT_EQ(ShipDraws(), 1);
  }
  // The ship is centred on its position: 100 - 16 = 84 on both axes.
  EXPECT_EQ(recorder.calls.back(), (DrawCall{84, 84, SheetMyChar, 0, Keyed, 255}));

  ship().active = 0;
  recorder.calls.clear();
  ship().Draw();
  EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(PlayerTest, OptionsGlowAndTheLaserBeamCycles) {
  PlaceShip(100, 100);
  ship().powerStock[PowerOption] = 1;
  ship().powerStock[PowerLaser] = 1;
  // The beam's cells run down and back up with a period of 6, so the 12 frames go through the
  // cycle twice.
  const int32_t cells[6] = {3, 2, 1, 0, 1, 2};
  for (int32_t i = 0; i < 12; ++i) {
    Frame("Z");
    recorder.calls.clear();
    ship().Draw();
    ASSERT_EQ(recorder.calls.size(), 4u);  // two options, the ship, the beam
    // The glow falls by 4 per frame from 255, and the absolute value brings it back up once the
    // difference is negative: frame 1 gives 251, frame 100 gives |255 - 400| = 145. The remainder
    // by 510 restarts the cycle.
    const int32_t glow = 255 - (4 * ship().frame) % 510;
    EXPECT_EQ(recorder.calls[0], (DrawCall{84, 84, SheetMyOption, 0, Add, std::abs(glow)}));
    EXPECT_EQ(recorder.calls[1].slot, SheetMyOption);
    EXPECT_EQ(recorder.calls[1].cell, 1);
    const DrawCall& beam = recorder.calls[3];
    // The beam starts at the ship's right edge, 100 + 16.
    EXPECT_EQ(beam.x, 116);
    EXPECT_EQ(beam.y, 92);
    EXPECT_EQ(beam.slot, SheetMyShotL1);
    EXPECT_EQ(beam.cell, cells[ship().frame % 6]);
    EXPECT_EQ(beam.mode, Add);
    EXPECT_GE(beam.level, 128);
    EXPECT_LE(beam.level, 255);
  }
  // Stock 0 is the wide beam, on its own sheet. It starts at the same x but 8 pixels higher than
  // the narrow one, at 84 instead of 92.
  ship().powerStock[PowerLaser] = 0;
  Frame("Z");
  recorder.calls.clear();
  ship().Draw();
  EXPECT_EQ(recorder.calls.back().slot, SheetMyShotL2);
  EXPECT_EQ(recorder.calls.back().x, 116);
  EXPECT_EQ(recorder.calls.back().y, 84);
}

}  // namespace
}  // namespace actor_tests
