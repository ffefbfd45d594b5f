// Explosions: lifetime and fading, the rings with effects on, the single clouds with effects
// off, and the full pool.
#include "ActorWorld.h"

namespace actor_tests {
namespace {

class BombTest : public ActorWorld {
 protected:
  Bomb& bombs() { return world->bombs; }
  BombRecord& bomb(int32_t i) { return world->bombs.records[i]; }
};

TEST_F(BombTest, DrawnAtAges0To23FadingFrom255To25) {
  bombs().Spawn(100, 100, BombEnemy);
  for (int32_t age = 0; age < 24; ++age) {
    recorder.calls.clear();
    bombs().Draw();
    ASSERT_EQ(recorder.calls.size(), 4u) << age;
    for (const DrawCall& c : recorder.calls) {
      EXPECT_EQ(c.level, 255 - 10 * age);
      EXPECT_EQ(c.slot, SheetBomb);
      EXPECT_EQ(c.mode, Add);
      EXPECT_EQ(c.cell % 12, (age / 4) % 12);
    }
    bombs().Update();
  }
  EXPECT_FALSE(bomb(0).active);
}

TEST_F(BombTest, RingsWithEffectsOn) {
  bombs().Spawn(100, 100, BombEnemy);
  bomb(0).variant = 1;
  bombs().Draw();
  for (const DrawCall& c : recorder.calls) {
    EXPECT_EQ(c, (DrawCall{76, 76, SheetBomb, 12, Add, 255})) << "stacked at age 0";
  }

  // Age 10: ten pixels out at 100, 190, 280 and 10 degrees.
  bomb(0).age = 10;
  recorder.calls.clear();
  bombs().Draw();
  const int32_t expected[4][2] = {{74, 85}, {66, 74}, {77, 66}, {85, 77}};
  ASSERT_EQ(recorder.calls.size(), 4u);
  for (int32_t j = 0; j < 4; ++j) {
    EXPECT_EQ(recorder.calls[j],
              (DrawCall{expected[j][0], expected[j][1], SheetBomb, 14, Add, 155}))
        << j;
  }

  // Age 23: the last piece has turned to 140 degrees, 23 pixels out.
  bomb(0).age = 23;
  recorder.calls.clear();
  bombs().Draw();
  ASSERT_EQ(recorder.calls.size(), 4u);
  EXPECT_EQ(recorder.calls[3], (DrawCall{58, 90, SheetBomb, 17, Add, 25}));

  // Kind 2: sixteen pieces, an inner ring at 22 degrees ahead and an outer ring twice as far.
  bomb(0).active = 0;
  bombs().Spawn(100, 100, BombShipDestroyed);
  bomb(0).variant = 0;
  bomb(0).age = 9;
  recorder.calls.clear();
  bombs().Draw();
  ASSERT_EQ(recorder.calls.size(), 16u);
  // j = 0: inner at 112 degrees, distance 9; outer at 90 degrees, distance 18.
  EXPECT_EQ(recorder.calls[0], (DrawCall{72, 84, SheetBomb, 2, Add, 165}));
  EXPECT_EQ(recorder.calls[1], (DrawCall{76, 94, SheetBomb, 2, Add, 165}));
  // j = 4: inner at 292, outer at 270.
  EXPECT_EQ(recorder.calls[8], (DrawCall{79, 67, SheetBomb, 2, Add, 165}));
  EXPECT_EQ(recorder.calls[9], (DrawCall{76, 58, SheetBomb, 2, Add, 165}));
}

TEST_F(BombTest, SingleCloudsWithEffectsOffReadLive) {
  bombs().Spawn(100, 100, BombEnemy);
  bombs().Spawn(100, 100, BombShipHit);
  bombs().Spawn(100, 100, BombShipDestroyed);
  bombs().Spawn(200, 200, static_cast<BombKind>(3));  // no such kind: nothing
  for (int32_t i = 0; i < 4; ++i) {
    bomb(i).variant = i == 1 ? 1 : 0;
    bomb(i).age = 13;
  }
  world->settings.effectsOn = 0;
  bombs().Draw();
  ASSERT_EQ(recorder.calls.size(), 3u);
  EXPECT_EQ(recorder.calls[0], (DrawCall{76, 76, SheetBomb, 3, Add, 125}));
  EXPECT_EQ(recorder.calls[1], (DrawCall{68, 68, SheetBomb, 12 + 1, Add, 125}));
  EXPECT_EQ(recorder.calls[2], (DrawCall{68, 68, SheetBomb, 1, Add, 125}));

  world->settings.effectsOn = 1;
  recorder.calls.clear();
  bombs().Draw();
  EXPECT_EQ(recorder.calls.size(), 4u + 4u + 16u);
}

TEST_F(BombTest, TheTwentyFirstIsNotShownAndVariantsAreRandom) {
  for (int32_t i = 0; i < 21; ++i) bombs().Spawn(i, 0, BombEnemy);
  EXPECT_EQ(bomb(19).x, 19);
  bombs().Draw();
  EXPECT_EQ(recorder.calls.size(), 80u);
  int32_t variants[2] = {};
  for (const BombRecord& b : bombs().records) {
    ASSERT_TRUE(b.variant == 0 || b.variant == 1);
    ++variants[b.variant];
  }
  EXPECT_GT(variants[0], 0);
  EXPECT_GT(variants[1], 0);
}

}  // namespace
}  // namespace actor_tests
