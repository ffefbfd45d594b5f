// Replay files and the game-state checksum they carry.
#include "core/Replay.h"

#include <cstring>

#include "actors/Bomb.h"
#include "actors/Enemy.h"
#include "actors/Eshot.h"
#include "actors/Item.h"
#include "actors/Player.h"
#include "actors/Pshot.h"
#include "core/Game.h"
#include "draw/Chdraw.h"
#include "stage/Back.h"
#include "stage/Stage.h"
#include "stage/Telop.h"

namespace {

constexpr size_t HeaderSize = 24;

uint32_t Read32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
void Put32(std::vector<uint8_t>* v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v->push_back(static_cast<uint8_t>(x >> (8 * i)));
}

// FNV-1a over the bytes of each value fed to it.
class Hash {
 public:
  template <typename T>
  void Add(const T& value) {
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    for (uint8_t b : bytes) {
      h_ ^= b;
      h_ *= 16777619u;
    }
  }
  uint32_t Value() const { return h_; }

 private:
  uint32_t h_ = 2166136261u;
};

}  // namespace

uint32_t Crc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

bool ParseReplay(const uint8_t* data, size_t size, Replay* out, std::string* error) {
  if (size < HeaderSize + 4 || std::memcmp(data, "VRPL", 4) != 0) {
    *error = "not a VELDRANE replay";
    return false;
  }
  const uint16_t version = static_cast<uint16_t>(data[4] | data[5] << 8);
  if (version != Replay::Version) {
    *error = "replay format version " + std::to_string(version) + " is not supported";
    return false;
  }
  const uint32_t frames = Read32(data + 12);
  const uint32_t interval = Read32(data + 16);
  const uint32_t checks = Read32(data + 20);
  if (interval != Replay::CheckInterval || checks != frames / interval) {
    *error = "the replay's checksum count does not fit its frames";
    return false;
  }
  const uint64_t expected = HeaderSize + static_cast<uint64_t>(frames) + 4ull * checks + 4;
  if (expected != size) {
    *error = size < expected ? "the replay is truncated" : "the replay has bytes after its end";
    return false;
  }
  if (Crc32(data, size - 4) != Read32(data + size - 4)) {
    *error = "the replay is corrupt (its CRC does not match)";
    return false;
  }
  Replay r;
  r.seed = Read32(data + 8);
  r.frames.assign(data + HeaderSize, data + HeaderSize + frames);
  for (uint8_t f : r.frames) {
    if (f & 0x80) {
      *error = "the replay holds an impossible button state";
      return false;
    }
  }
  const uint8_t* sums = data + HeaderSize + frames;
  for (uint32_t k = 0; k < checks; ++k) r.checksums.push_back(Read32(sums + 4 * k));
  *out = std::move(r);
  return true;
}

std::vector<uint8_t> SerializeReplay(const Replay& replay) {
  std::vector<uint8_t> v = {'V', 'R', 'P', 'L', static_cast<uint8_t>(Replay::Version), 0, 0, 0};
  Put32(&v, replay.seed);
  Put32(&v, static_cast<uint32_t>(replay.frames.size()));
  Put32(&v, Replay::CheckInterval);
  Put32(&v, static_cast<uint32_t>(replay.checksums.size()));
  v.insert(v.end(), replay.frames.begin(), replay.frames.end());
  for (uint32_t c : replay.checksums) Put32(&v, c);
  Put32(&v, Crc32(v.data(), v.size()));
  return v;
}

uint32_t GameChecksum(const Game& game) {
  Hash h;
  h.Add(game.scene);
  h.Add(game.endCountdown);
  h.Add(game.frameCount);
  h.Add(game.fadeCount);
  h.Add(game.jitterCount);
  h.Add(game.score);
  h.Add(game.settings.difficulty);
  h.Add(game.settings.screenMode);
  h.Add(game.settings.soundOn);
  h.Add(game.settings.musicOn);
  h.Add(game.settings.effectsOn);
  h.Add(game.stage->remaining);
  h.Add(game.background->scroll);
  if (chdraw) h.Add(chdraw->randomIndex);

  const Player& p = *game.player;
  h.Add(p.active);
  h.Add(p.controllable);
  h.Add(p.trailX[0]);
  h.Add(p.trailY[0]);
  h.Add(p.invulnerable);
  h.Add(p.hp);
  h.Add(p.powerCount);
  h.Add(p.powerStock);
  h.Add(p.laserOn);
  h.Add(p.frame);
  h.Add(Player::formation);
  h.Add(Player::missileTurn);
  for (int32_t i = 0; i < Enemy::Capacity; ++i) {
    const EnemyRecord& e = game.enemies->records[i];
    if (!e.active) continue;
    h.Add(i);
    h.Add(e.x);
    h.Add(e.y);
    h.Add(e.hp);
    h.Add(e.type);
    h.Add(e.step);
    h.Add(e.stepFrames);
    h.Add(e.age);
    h.Add(e.flash);
    h.Add(e.lockedOn);
  }
  for (int32_t i = 0; i < Pshot::Capacity; ++i) {
    const PlayerShotRecord& s = game.playerShots->records[i];
    if (!s.active) continue;
    h.Add(i);
    h.Add(s.trailX[0]);
    h.Add(s.trailY[0]);
    h.Add(s.vx);
    h.Add(s.vy);
    h.Add(s.kind);
    h.Add(s.age);
  }
  for (int32_t i = 0; i < Eshot::Capacity; ++i) {
    const EnemyShotRecord& s = game.enemyShots->records[i];
    if (!s.active) continue;
    h.Add(i);
    h.Add(s.trailX[0]);
    h.Add(s.trailY[0]);
    h.Add(s.vx);
    h.Add(s.vy);
    h.Add(s.kind);
    h.Add(s.age);
  }
  for (int32_t i = 0; i < Item::Capacity; ++i) {
    const ItemRecord& it = game.items->records[i];
    if (!it.active) continue;
    h.Add(i);
    h.Add(it.x);
    h.Add(it.y);
    h.Add(it.age);
  }
  for (int32_t i = 0; i < Bomb::Capacity; ++i) {
    const BombRecord& b = game.bombs->records[i];
    if (!b.active) continue;
    h.Add(i);
    h.Add(b.x);
    h.Add(b.y);
    h.Add(b.kind);
    h.Add(b.age);
    h.Add(b.variant);
  }
  for (int32_t i = 0; i < Telop::Capacity; ++i) {
    const TelopLine& t = game.telops->lines[i];
    if (!t.active) continue;
    h.Add(i);
    h.Add(t.x);
    h.Add(t.y);
    h.Add(t.age);
    h.Add(t.spread);
  }
  return h.Value();
}
