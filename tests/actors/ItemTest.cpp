// Power capsules: the kick, its decay, the drift, the band, removal and the spinning look.
#include "ActorWorld.h"

namespace actor_tests {
namespace {

class ItemTest : public ActorWorld {
 protected:
  Item& items() { return world->items; }
  ItemRecord& item(int32_t i) { return world->items.records[i]; }
  // Seeds the random source so that its next number taken mod 360 is `angle`.
  void SeedForAngle(int32_t angle) {
    for (uint32_t seed = 1;; ++seed) {
      random.Seed(seed);
      if (random.Next() % 360 == angle) {
        random.Seed(seed);
        return;
      }
    }
  }
};

TEST_F(ItemTest, KickedRightItComesToRestAndDriftsLeft) {
  SeedForAngle(0);
  items().Spawn(300, 100);
  EXPECT_FLOAT_EQ(item(0).vx, 20.0f);
  EXPECT_FLOAT_EQ(item(0).vy, 0.0f);
  const int32_t path[7] = {319, 323, 323, 322, 321, 320, 319};
  for (int32_t x : path) {
    items().Update();
    EXPECT_EQ(item(0).x, x);
    EXPECT_EQ(item(0).y, 100);
  }
  EXPECT_EQ(item(0).age, 7);
}

TEST_F(ItemTest, StaysInsideTheBand) {
  struct Row {
    int32_t angle, y, expected;
  };
  // A kick of 20 up or down: the first update lands 20 away, clamped into 20..240.
  const Row rows[] = {{270, 30, 20}, {270, 39, 20}, {270, 45, 25}, {90, 230, 240}, {90, 215, 235}};
  for (const Row& r : rows) {
    item(0).active = 0;
    SeedForAngle(r.angle);
    items().Spawn(100, r.y);
    items().Update();
    EXPECT_EQ(item(0).y, r.expected) << r.angle << " from " << r.y;
  }
}

TEST_F(ItemTest, RemovedOnlyBelowMinusTen) {
  items().Spawn(0, 100);
  item(0).x = -9;
  item(0).vx = 0;
  item(0).vy = 0;
  items().Update();
  EXPECT_EQ(item(0).x, -10);
  EXPECT_TRUE(item(0).active);
  items().Update();
  EXPECT_EQ(item(0).x, -11);
  EXPECT_FALSE(item(0).active);
}

TEST_F(ItemTest, TheEleventhCapsuleIsLost) {
  for (int32_t i = 0; i < 11; ++i) items().Spawn(i, 100);
  for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(item(i).x, i);
  item(3).active = 0;
  items().Spawn(77, 100);
  EXPECT_EQ(item(3).x, 77);
}

TEST_F(ItemTest, SpinsThroughTheSixCellsAndBack) {
  items().Spawn(50, 60);
  const int32_t cells[12] = {5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 4};
  for (int32_t age = 0; age < 12; ++age) {
    item(0).age = age;
    recorder.calls.clear();
    items().Draw();
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0], (DrawCall{44, 54, SheetPower, cells[age], Keyed, 255})) << age;
  }
}

}  // namespace
}  // namespace actor_tests
