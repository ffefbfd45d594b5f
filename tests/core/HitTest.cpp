// The collision and scoring rules: enemy shots and capsules against the ship (distance, graze
// ring, trail points, invulnerability, destruction), player shots and the laser against the
// enemies (integer boxes, piercing kinds, the strict band, destruction once per frame).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "actors/Bomb.h"
#include "actors/Enemy.h"
#include "actors/Eshot.h"
#include "actors/Item.h"
#include "actors/Player.h"
#include "actors/Pshot.h"
#include "core/Game.h"
#include "platform/AudioDevice.h"
#include "sound/Chsound.h"
#include "support/FakeWindow.h"

namespace {

// Counts every start of a voice, whichever sound it belongs to.
struct CountingVoice : platform::SoundVoice {
  explicit CountingVoice(int32_t* plays) : plays(plays) {}
  bool SetPosition(uint32_t) override { return true; }
  bool Play() override {
    ++*plays;
    return true;
  }
  int32_t* plays;
};

// A duplicated voice gets the same counter pointer as a created one, so a start is counted even
// when a sound plays through a copy.
struct CountingDevice : platform::AudioDevice {
  explicit CountingDevice(int32_t* plays) : plays(plays) {}
  std::unique_ptr<platform::SoundVoice> CreateVoice(const platform::WaveFormat&, const uint8_t*,
                                                    uint32_t) override {
    return std::make_unique<CountingVoice>(plays);
  }
  std::unique_ptr<platform::SoundVoice> DuplicateVoice(platform::SoundVoice&) override {
    return std::make_unique<CountingVoice>(plays);
  }
  int32_t* plays;
};

// Devices and voices keep a raw pointer to this object's counter, so the backend has to outlive
// every one of them. The fixture ensures this by destroying the game first.
struct CountingBackend : platform::AudioBackend {
  std::unique_ptr<platform::AudioDevice> OpenDevice() override {
    return std::make_unique<CountingDevice>(&plays);
  }
  int32_t plays = 0;
};

// A 48-byte WAVE: RIFF header, a 16-byte "fmt " chunk (PCM, mono, 8 bits, 8000 Hz) and four
// bytes of samples.
std::vector<uint8_t> TinyWave() {
  // Sizes are little-endian: 40 is the 48 bytes less the 8 of the RIFF tag and size field, and
  // 0x40, 0x1F is 0x1F40 = 8000. The sample value 128 is silence in unsigned 8-bit PCM.
  const uint8_t bytes[48] = {'R',  'I',  'F', 'F', 40,   0,    0, 0, 'W', 'A', 'V', 'E',
                             'f',  'm',  't', ' ', 16,   0,    0, 0, 1,   0,   1,   0,
                             0x40, 0x1F, 0,   0,   0x40, 0x1F, 0, 0, 1,   0,   8,   0,
                             'd',  'a',  't', 'a', 4,    0,    0, 0, 128, 128, 128, 128};
  return std::vector<uint8_t>(bytes, bytes + sizeof bytes);
}

class HitTest : public ::testing::Test {
 protected:
  // The backend is installed before any game exists, so a device opened by a game comes from the
  // counting backend.
  void SetUp() override {
    platform::SetAudioBackend(&audio);
    Fresh();
  }
  // A new game object on the play scene with the ship placed at (100, 100), no longer blinking.
  // It came from the far corner: only the head of its trail is where it is.
  void Fresh() {
    // The old game is destroyed before the next is built. Assigning the new one directly would
    // construct it while the old one was still alive.
    game.reset();
    game = std::make_unique<Game>(&window);
    // The sound tests need at least one sound to play, so a tiny one is parsed in when the game
    // has none. A failed ASSERT here returns from Fresh only, not from the test that called it.
    if (game->chsound->soundCount == 0) {
      const std::vector<uint8_t> wave = TinyWave();
      ASSERT_TRUE(game->chsound->Parse(wave.data(), wave.size()));
    }
    game->scene = ScenePlay;
    game->player->Place(-1000, -1000, true);
    // Written after Place, which would otherwise leave the head in the far corner. Rules that
    // measured from an older trail point would miss everything the tests put near (100, 100).
    game->player->trailX[0] = 100;
    game->player->trailY[0] = 100;
    game->player->invulnerable = 0;
    // Zeroed last, so that starts made while the game is being set up do not count towards a test.
    audio.plays = 0;
  }
  // The game goes first because its voices point into the backend, which is then uninstalled
  // before the fixture's members are destroyed.
  void TearDown() override {
    game.reset();
    platform::SetAudioBackend(nullptr);
  }

  Player& ship() { return *game->player; }
  EnemyShotRecord& eshot(int32_t i) { return game->enemyShots->records[i]; }
  PlayerShotRecord& pshot(int32_t i) { return game->playerShots->records[i]; }
  EnemyRecord& enemy(int32_t i) { return game->enemies->records[i]; }

  // Takes the next free slot: after Fresh the first call fills record 0, the second record 1, and
  // the tests address shots by that order. A trail of 1 also selects homing motion; other values
  // fly straight.
  void Bullet(float x, float y, int32_t kind = 0, int32_t trail = 0) {
    game->enemyShots->Spawn(x, y, 0, 0, kind, trail == 1 ? MotionHoming : MotionStraight, trail);
  }
  // Writes the record directly instead of spawning, so the test picks the slot. Assigning a blank
  // record first clears flash, lock and anything left by an earlier enemy in that slot.
  void PutEnemy(int32_t slot, float x, float y, int32_t hp, bool carriesItem = false) {
    EnemyRecord& e = enemy(slot);
    e = EnemyRecord();
    e.active = 1;
    e.type = 1;  // 16 x 16, 400 points
    e.x = x;
    e.y = y;
    e.hp = hp;
    e.carriesItem = carriesItem ? 1 : 0;
  }
  // The parameter is a reference to the whole array, so its length is checked at compile time and
  // the loop covers all the slots.
  int32_t Count(const BombRecord (&records)[Bomb::Capacity], int32_t kind) const {
    int32_t n = 0;
    for (const BombRecord& b : records) n += b.active && b.kind == kind;
    return n;
  }
  // In these tests kind 0 appears where an enemy is destroyed, kind 1 where the ship is hit and
  // kind 2 where the ship is destroyed.
  int32_t Explosions(int32_t kind) const { return Count(game->bombs->records, kind); }
  int32_t Capsules() const {
    int32_t n = 0;
    for (const ItemRecord& r : game->items->records) n += r.active;
    return n;
  }

  // Members are destroyed in reverse order, so window and audio, which the game uses, must stay
  // declared above it.
  testing_support::FakeWindow window;
  CountingBackend audio;
  std::unique_ptr<Game> game;
};

TEST_F(HitTest, DistanceTestWithItsGrazeRing) {
  struct Row {
    const char* name;
    float dx, dy;
    int32_t kind;
    bool hit, graze;
  };
  // Kind 0 is the 8 px shot and kind 2 the 16 px one. The offset is truncated, not the position: a
  // shot at y 98.1 is -1.9 away, cut to -1, so 2*2 + 1*1 = 5 hits. Cutting 98.1 to 98 first would
  // give 8, a graze.
  const Row rows[] = {
      {"8 px, squared distance 5 hits", 2, 1, 0, true, false},
      {"8 px, squared distance 8 grazes", 2, 2, 0, false, true},
      {"8 px, fractions truncate toward zero", 2.9f, -1.9f, 0, true, false},
      {"8 px, -2.9 is -2", -2.9f, -2.9f, 0, false, true},
      {"8 px, 212 grazes", 14, 4, 0, false, true},
      {"8 px, 218 is clear", 13, 7, 0, false, false},
      {"16 px, 25 hits", 4, 3, 2, true, false},
      {"16 px, 32 grazes", 4, 4, 2, false, true},
      {"16 px, 260 grazes", 16, 2, 2, false, true},
      {"16 px, 265 is clear", 16, 3, 2, false, false},
  };
  for (const Row& r : rows) {
    // Each row needs a new game, since a hit leaves the ship invulnerable for 20 and would hide
    // the next row's result.
    Fresh();
    Bullet(100 + r.dx, 100 + r.dy, r.kind);
    game->HitPlayer();
    EXPECT_EQ(ship().hp, r.hit ? 9 : 10) << r.name;
    EXPECT_EQ(eshot(0).active != 0, !r.hit) << r.name;
    EXPECT_EQ(game->score, r.graze ? 10 : 0) << r.name;
    EXPECT_EQ(game->jitterCount, r.hit ? 16 : 0) << r.name;
    EXPECT_EQ(ship().invulnerable, r.hit ? 20 : 0) << r.name;
    EXPECT_EQ(Explosions(1), r.hit ? 1 : 0) << r.name;
  }
}

TEST_F(HitTest, GrazingScoresEveryFrameUnlessInvulnerable) {
  Bullet(102, 102);
  for (int32_t i = 0; i < 3; ++i) game->HitPlayer();
  EXPECT_EQ(game->score, 30);
  ship().invulnerable = 5;
  game->HitPlayer();
  // The first shot is still active, so this one lands in record 1. It sits exactly on the ship,
  // which shows that invulnerability stops hits as well as grazes.
  Bullet(100, 100);
  game->HitPlayer();
  EXPECT_EQ(game->score, 30);
  EXPECT_EQ(ship().hp, 10);
  EXPECT_TRUE(eshot(1).active);
}

// All three shots are within hitting distance. The first sets the ship invulnerable during the
// same call, so the remaining two are neither spent nor scored.
TEST_F(HitTest, SeveralOverlappingShotsCostOneHitPoint) {
  Bullet(100, 100);
  Bullet(101, 100);
  Bullet(100, 101);
  game->HitPlayer();
  EXPECT_EQ(ship().hp, 9);
  EXPECT_FALSE(eshot(0).active);
  EXPECT_TRUE(eshot(1).active);
  EXPECT_TRUE(eshot(2).active);
  EXPECT_EQ(Explosions(1), 1);
  EXPECT_EQ(game->score, 0) << "no graze while invulnerable";
}

TEST_F(HitTest, TrailShotsHitAndGrazeWithPointsOneToElevenAndStay) {
  Bullet(100, 100, 9, 1);
  game->HitPlayer();
  EXPECT_EQ(ship().hp, 9);
  EXPECT_TRUE(eshot(0).active) << "a trail shot flies on";

  struct Row {
    const char* name;
    int32_t point;
    bool hit;
  };
  for (const Row& r : {Row{"point 1", 1, true}, Row{"point 11", 11, true},
                       Row{"point 12 is not tested", 12, false}}) {
    Fresh();
    Bullet(300, 100, 9, 1);
    // The head at x 300 is 200 px away, out of reach, so the outcome depends on this one point
    // alone.
    eshot(0).trailX[r.point] = 100;
    game->HitPlayer();
    EXPECT_EQ(ship().hp, r.hit ? 9 : 10) << r.name;
    EXPECT_TRUE(eshot(0).active) << r.name;
  }

  // Every trail point in the ring grazes; a grazing head leaves the trail untested.
  Fresh();
  Bullet(300, 100, 9, 1);
  for (int32_t p = 1; p <= 3; ++p) eshot(0).trailX[p] = 106;  // squared distance 36 < 264
  eshot(0).trailX[4] = 100;
  eshot(0).trailX[5] = 100;
  game->HitPlayer();
  EXPECT_EQ(game->score, 30);
  EXPECT_EQ(ship().hp, 9) << "point 4 hits; point 5 finds the ship invulnerable";
  Fresh();
  // The head's squared distance is 36: outside the hit radius but inside the ring. It scores 10
  // once, and point 5 lying on the ship is then never looked at.
  Bullet(106, 100, 9, 1);
  eshot(0).trailX[5] = 100;
  game->HitPlayer();
  EXPECT_EQ(game->score, 10);
  EXPECT_EQ(ship().hp, 10);

  // A shot without a trail is its head alone, wherever its other points lie.
  Fresh();
  Bullet(300, 100, 9);
  eshot(0).trailX[5] = 100;
  game->HitPlayer();
  EXPECT_EQ(ship().hp, 10);
  EXPECT_EQ(game->score, 0);
}

TEST_F(HitTest, DestructionStopsTheTestsFromTheNextFrameButCollectsThisFramesCapsule) {
  // One hit point makes the first shot fatal. The second, 20 px away, has squared distance 400 and
  // lies beyond the graze ring, while the capsule at 10 px is within reach (100 < 256).
  ship().hp = 1;
  Bullet(100, 100);
  Bullet(120, 100);
  game->items->Spawn(0, 0);
  // The position is set after Spawn so that the capsule's distance is exact whatever Spawn does
  // with its arguments.
  game->items->records[0].x = 110;
  game->items->records[0].y = 100;
  game->HitPlayer();
  EXPECT_FALSE(ship().active);
  EXPECT_EQ(ship().hp, 0);
  EXPECT_EQ(game->endCountdown, 300);
  EXPECT_EQ(Explosions(2), 1);
  EXPECT_EQ(Explosions(1), 0);
  EXPECT_EQ(game->bombs->records[0].x, 100);
  EXPECT_EQ(game->bombs->records[0].y, 100);
  EXPECT_EQ(ship().powerCount, 1) << "collected in the frame of the destruction";

  Bullet(100, 100);
  game->items->Spawn(100, 100);
  game->items->records[0].x = 100;
  game->items->records[0].y = 100;
  // With invulnerability cleared, only the destroyed state can keep the new shot and capsule from
  // counting. Starting from 299 also shows that the countdown is not set back to 300.
  ship().invulnerable = 0;
  game->endCountdown = 299;
  game->HitPlayer();
  EXPECT_EQ(ship().hp, 0);
  EXPECT_EQ(ship().powerCount, 1);
  EXPECT_EQ(game->score, 0);
  EXPECT_EQ(game->endCountdown, 299);
  EXPECT_EQ(Capsules(), 1);
}

TEST_F(HitTest, CapsulesNeedASquaredDistanceBelow256) {
  struct Row {
    int32_t dx, dy;
    bool collected;
  };
  // The squares are 256, 225, 256, 244 and 265, so the limit itself is already out of reach.
  const Row rows[] = {
      {16, 0, false}, {15, 0, true}, {0, -16, false}, {12, 10, true}, {12, 11, false}};
  for (const Row& r : rows) {
    Fresh();
    game->items->Spawn(0, 0);
    game->items->records[0].x = 100 + r.dx;
    game->items->records[0].y = 100 + r.dy;
    game->HitPlayer();
    EXPECT_EQ(ship().powerCount, r.collected ? 1 : 0) << r.dx << ", " << r.dy;
    EXPECT_EQ(Capsules(), r.collected ? 0 : 1) << r.dx << ", " << r.dy;
  }
}

// Stage data can put the ship anywhere in 32 bits. A ship 52,767 px (or more) from a shot or a
// capsule is neither hit, grazed nor fed by it, however far the squares run past 32 bits.
TEST_F(HitTest, AFarAwayShipIsOutOfReachOfShotsAndCapsules) {
  struct Row {
    const char* name;
    int32_t shipX, shipY;
  };
  // Each row would go wrong in 32 bits. 52,767 squared is 2,784,356,289, which wraps to a negative
  // number and so would pass as a hit; 65,536 squared wraps to 0; twice 46,340 squared wraps to
  // -176,096. At INT32_MIN even the difference to 100 does not fit.
  const Row rows[] = {
      {"52,767 px to the right: the square passes 2^31", 100 + 52767, 100},
      {"65,536 px down: the square is 2^32", 100, 100 + 65536},
      {"both squares just under 2^31 each", 100 + 46340, 100 + 46340},
      {"at the top of the 32-bit range", INT32_MAX, INT32_MAX},
      {"at the bottom of the 32-bit range", INT32_MIN, INT32_MIN},
  };
  for (const Row& r : rows) {
    Fresh();
    ship().Place(r.shipX, r.shipY, true);
    ship().invulnerable = 0;
    Bullet(100, 100);
    game->items->Spawn(100, 100);
    game->HitPlayer();
    EXPECT_EQ(ship().hp, 10) << r.name;
    EXPECT_TRUE(eshot(0).active) << r.name;
    EXPECT_EQ(game->score, 0) << r.name << ": no graze";
    EXPECT_EQ(ship().powerCount, 0) << r.name;
    EXPECT_EQ(Capsules(), 1) << r.name;
  }
}

TEST_F(HitTest, BoxesWithIntegerEdges) {
  struct Row {
    const char* name;
    float shotX, shotY, enemyX;
    bool hit;
  };
  // Enemy and shot are both 16 px wide. An enemy at 200 spans 192 to 208 and a shot at 216 starts
  // at 208, so sharing an edge counts as a hit; at 217 it starts at 209 and misses. An enemy at
  // 200.9 has its left edge at 192.9, cut to 192, where the shot at 184 ends.
  const Row rows[] = {
      {"touching on the right", 216, 100, 200, true},
      {"edges truncated: 208.9 is 208", 216.9f, 100, 200, true},
      {"one pixel apart", 217, 100, 200, false},
      {"touching on the left", 184, 100, 200, true},
      {"enemy edges truncated: 208.9 is 208", 184, 100, 200.9f, true},
      {"touching below", 200, 116, 200, true},
      {"apart below", 200, 117, 200, false},
  };
  for (const Row& r : rows) {
    Fresh();
    PutEnemy(4, r.enemyX, 100, 100);
    // Set beforehand so that a hit visibly clears it and a miss visibly leaves it alone.
    enemy(4).lockedOn = 1;
    game->playerShots->Spawn(r.shotX, r.shotY, 12, 0, 1, MotionStraight, LookSprite);
    game->HitEnemies();
    EXPECT_EQ(enemy(4).hp, r.hit ? 90 : 100) << r.name;
    EXPECT_EQ(enemy(4).flash, r.hit ? 1 : 0) << r.name;
    EXPECT_EQ(enemy(4).lockedOn, r.hit ? 0 : 1) << r.name;
    EXPECT_EQ(pshot(0).active != 0, !r.hit) << r.name;
    EXPECT_EQ(game->score, r.hit ? 10 : 0) << r.name;
  }
}

// Every shot kind against every enemy type the stage spawns, centre to centre: where the two
// boxes touch on any side the shot hits with its kind's damage, one pixel farther it misses. The
// shots and missiles (kinds 0 to 3) are spent by a hit; the lasers and waves fly on. Only the
// head of a shot's trail counts.
TEST_F(HitTest, EachShotKindHitsWithinItsBoxOnEverySide) {
  struct Kind {
    int32_t kind, damage, width, height;
  };
  const Kind kinds[] = {
      {0, 5, 16, 16},  {1, 10, 16, 16}, {2, 10, 16, 16}, {3, 10, 16, 16}, {4, 10, 128, 2},
      {5, 10, 128, 2}, {6, 20, 8, 32},  {7, 10, 8, 32},  {8, 10, 16, 48}, {9, 5, 16, 48},
      {10, 5, 16, 48}, {11, 5, 16, 64}, {12, 5, 16, 64}, {13, 5, 16, 64},
  };
  const int32_t enemyBox = 16;  // every type the stage spawns, 0 to 5
  struct Side {
    const char* name;
    int32_t x, y;
  };
  const Side sides[] = {{"right", 1, 0}, {"left", -1, 0}, {"below", 0, 1}, {"above", 0, -1}};
  for (int32_t type = 0; type < 6; ++type) {
    for (const Kind& k : kinds) {
      for (const Side& side : sides) {
        for (const int32_t beyond : {0, 1}) {
          const bool hit = beyond == 0;
          // Touching means the centres are half the summed sizes apart. For the 128 px laser
          // beside an enemy that is (16 + 128) / 2 = 72, and 73 misses. The sums in the table are
          // all even, so the integer division loses nothing.
          const float dx = side.x * ((enemyBox + k.width) / 2 + beyond);
          const float dy = side.y * ((enemyBox + k.height) / 2 + beyond);
          // Piercing kinds survive a hit, and the game is not rebuilt between cases. Without this,
          // old shots would hit again and the new one would not be in record 0.
          for (PlayerShotRecord& r : game->playerShots->records) r.active = 0;
          // 1000 hit points are far above the largest damage of 20, so the enemy survives and the
          // score shows the hit's 10 points alone.
          PutEnemy(7, 200, 100, 1000);
          enemy(7).type = type;
          game->score = 0;
          game->playerShots->Spawn(200 + dx, 100 + dy, 0, 0, k.kind,
                                   k.kind == 0 ? MotionHoming : MotionStraight,
                                   k.kind == 0 ? LookMissile : LookSprite);
          // Moves the rest of the trail away from the enemy, leaving the head as the only point
          // that can touch it.
          for (int32_t e = 1; e < 14; ++e) pshot(0).trailX[e] = pshot(0).trailY[e] = -500;
          game->HitEnemies();
          SCOPED_TRACE(testing::Message() << "type " << type << ", kind " << k.kind << ", "
                                          << side.name << (hit ? ", touching" : ", 1 px apart"));
          EXPECT_EQ(enemy(7).hp, 1000 - (hit ? k.damage : 0));
          EXPECT_EQ(game->score, hit ? 10 : 0);
          EXPECT_EQ(pshot(0).active != 0, !hit || k.kind >= 4);
        }
      }
    }
  }
}

TEST_F(HitTest, PiercingShotsHurtInEveryOverlappingFrame) {
  PutEnemy(0, 200, 100, 100);
  game->playerShots->Spawn(200, 100, 10, 0, 6, MotionStraight, LookSprite);  // the wave, 20 per hit
  // Three frames at 20 each take 100 down to 40. Two more reach 0, so the five hits score 50 and
  // the destruction adds 400.
  for (int32_t i = 0; i < 3; ++i) game->HitEnemies();
  EXPECT_TRUE(pshot(0).active);
  EXPECT_EQ(enemy(0).hp, 40);
  EXPECT_EQ(game->score, 30);
  game->HitEnemies();
  game->HitEnemies();
  EXPECT_FALSE(enemy(0).active);
  EXPECT_TRUE(pshot(0).active);
  EXPECT_EQ(game->score, 50 + 400);
}

TEST_F(HitTest, DestroyedOnceWithExplosionCapsuleSoundAndScore) {
  PutEnemy(2, 200.7f, 100.2f, 10, true);
  game->playerShots->Spawn(200, 100, 12, 0, 1, MotionStraight, LookSprite);
  game->playerShots->Spawn(201, 100, 12, 0, 1, MotionStraight, LookSprite);
  // The laser would also reach this enemy. The score of 410 shows that it adds nothing once the
  // first shot has made the kill, and the kill keeps the shot's sound.
  ship().laserOn = 1;
  game->HitEnemies();
  EXPECT_FALSE(enemy(2).active);
  EXPECT_FALSE(pshot(0).active);
  EXPECT_TRUE(pshot(1).active) << "no shot is tested against a destroyed enemy";
  EXPECT_EQ(Explosions(0), 1);
  // The enemy stood at (200.7, 100.2); the explosion gets whole pixels, truncated.
  EXPECT_EQ(game->bombs->records[0].x, 200);
  EXPECT_EQ(game->bombs->records[0].y, 100);
  ASSERT_EQ(Capsules(), 1);
  EXPECT_EQ(game->items->records[0].active, 1);
  EXPECT_EQ(audio.plays, 1);
  EXPECT_EQ(game->score, 10 + 400);

  // With every capsule slot taken the carrier drops nothing but still scores.
  for (int32_t i = 0; i < Item::Capacity; ++i) game->items->Spawn(0, 0);
  PutEnemy(3, 200, 100, 5, true);
  // The second shot from above is still flying at x 201 and makes this kill. Its damage of 10
  // against 5 hit points shows that overshooting zero destroys too.
  game->HitEnemies();
  EXPECT_FALSE(enemy(3).active);
  EXPECT_EQ(Capsules(), 10);
  EXPECT_EQ(game->score, 10 + 400 + 10 + 400);

  // With SE off the kill is silent.
  game->settings.soundOn = 0;
  ship().laserOn = 0;
  PutEnemy(5, 201, 100, 5);
  game->playerShots->Spawn(201, 100, 12, 0, 1, MotionStraight, LookSprite);
  game->HitEnemies();
  EXPECT_FALSE(enemy(5).active);
  // The two starts are those of the two earlier kills; this one added none.
  EXPECT_EQ(audio.plays, 2);
}

TEST_F(HitTest, LaserBandIsStrictAndNeedsTheEnemyToTheRight) {
  struct Row {
    const char* name;
    float ex, ey;
    int32_t laserStock;
    bool hit;
  };
  // A laser stock of 1 gives a band of 8 px either side of the ship, and 0 gives 16. The enemy's y
  // is not cut to whole pixels first: 92.1 is 7.9 away and hits, whereas 92 would be exactly 8 and
  // miss.
  const Row rows[] = {
      {"narrow, right of the ship", 101, 100, 1, true},
      {"same x", 100, 100, 1, false},
      {"left of the ship", 99, 100, 1, false},
      {"far right", 399, 100, 1, true},
      {"narrow edge below", 200, 108, 1, false},
      {"narrow inside below", 200, 107.9f, 1, true},
      {"narrow edge above", 200, 92, 1, false},
      {"narrow inside above", 200, 92.1f, 1, true},
      {"wide inside", 200, 115.9f, 0, true},
      {"wide edge", 200, 116, 0, false},
      {"wide edge above", 200, 84, 0, false},
  };
  for (const Row& r : rows) {
    Fresh();
    ship().powerStock[PowerLaser] = r.laserStock;
    ship().laserOn = 1;
    PutEnemy(0, r.ex, r.ey, 200);
    enemy(0).lockedOn = 1;
    game->HitEnemies();
    EXPECT_EQ(enemy(0).hp, r.hit ? 150 : 200) << r.name;
    EXPECT_EQ(enemy(0).flash, r.hit ? 1 : 0) << r.name;
    EXPECT_EQ(enemy(0).lockedOn, 1) << r.name << ": only shots clear the lock";
    EXPECT_EQ(game->score, r.hit ? 10 : 0) << r.name;
  }

  // The new game starts with the laser off. The enemy stands where the beam would reach it, so the
  // laser switch is what spares it.
  Fresh();
  PutEnemy(0, 200, 100, 200);
  game->HitEnemies();
  EXPECT_EQ(enemy(0).hp, 200) << "laser off";
}

TEST_F(HitTest, LaserKillsAreSilent) {
  ship().laserOn = 1;
  ship().powerStock[PowerLaser] = 0;
  // The laser takes 50 a frame, so 100 hit points last exactly two calls. Apart from the sound,
  // the kill has the same effects as one by a shot: explosion, capsule and 400 points.
  PutEnemy(0, 200, 100, 100, true);
  game->HitEnemies();
  EXPECT_EQ(enemy(0).hp, 50);
  game->HitEnemies();
  EXPECT_FALSE(enemy(0).active);
  EXPECT_EQ(audio.plays, 0);
  EXPECT_EQ(Explosions(0), 1);
  EXPECT_EQ(Capsules(), 1);
  EXPECT_EQ(game->score, 20 + 400);
}

TEST_F(HitTest, AnEnemyGoesAtNoHitPointsLeftAndLivesOnWithOne) {
  struct Row {
    const char* name;
    bool laser;
    int32_t hp;
    bool destroyed;
  };
  const Row rows[] = {
      {"a shot of 10 leaves 1", false, 11, false},
      {"a shot of 10 leaves none", false, 10, true},
      {"the laser's 50 leaves 1", true, 51, false},
      {"the laser's 50 leaves none", true, 50, true},
  };
  for (const Row& r : rows) {
    Fresh();
    ship().laserOn = r.laser;
    PutEnemy(0, 200, 100, r.hp);
    // No shot is spawned in the laser rows, so the damage comes from one source at a time. The
    // enemy is level with the ship, inside the beam at either width.
    if (!r.laser) game->playerShots->Spawn(200, 100, 12, 0, 1, MotionStraight, LookSprite);
    game->HitEnemies();
    EXPECT_EQ(enemy(0).active == 0, r.destroyed) << r.name;
    EXPECT_EQ(Explosions(0), r.destroyed ? 1 : 0) << r.name;
    EXPECT_EQ(game->score, 10 + (r.destroyed ? 400 : 0)) << r.name;
  }
}

TEST_F(HitTest, TheShipIsNotTestedWhileInactive) {
  // Hit points and invulnerability are left as Fresh set them, so the inactive flag alone has to
  // stop both the shot and the capsule lying on the ship.
  ship().active = 0;
  Bullet(100, 100);
  game->items->Spawn(0, 0);
  game->items->records[0].x = 100;
  game->items->records[0].y = 100;
  game->HitPlayer();
  EXPECT_TRUE(eshot(0).active);
  EXPECT_EQ(ship().hp, 10);
  EXPECT_EQ(ship().powerCount, 0);
}

}  // namespace
