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
  template <typename... T>
  void Add(const T&... values) {
    (AddOne(values), ...);
  }
  // Each active record of a pool with its slot number, then the fields `fields` adds.
  template <typename Record, size_t N, typename F>
  void AddActive(const Record (&records)[N], F fields) {
    for (size_t i = 0; i < N; ++i) {
      if (!records[i].active) continue;
      AddOne(static_cast<int32_t>(i));
      fields(records[i]);
    }
  }
  uint32_t Value() const { return h_; }

 private:
  template <typename T>
  void AddOne(const T& value) {
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    for (uint8_t b : bytes) {
      h_ ^= b;
      h_ *= 16777619u;
    }
  }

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
  h.Add(game.scene, game.endCountdown, game.frameCount, game.fadeCount, game.jitterCount,
        game.score);
  h.Add(game.settings.difficulty, game.settings.screenMode, game.settings.soundOn,
        game.settings.musicOn, game.settings.effectsOn);
  h.Add(game.stage->remaining, game.background->scroll);
  if (game.chdraw) h.Add(game.chdraw->randomIndex);

  const Player& p = *game.player;
  h.Add(p.active, p.controllable, p.trailX[0], p.trailY[0], p.invulnerable, p.hp, p.powerCount,
        p.powerStock, p.laserOn, p.frame, p.formation, p.missileTurn);
  h.AddActive(game.enemies->records, [&](const EnemyRecord& e) {
    h.Add(e.x, e.y, e.hp, e.type, e.step, e.stepFrames, e.age, e.flash, e.lockedOn);
  });
  h.AddActive(game.playerShots->records, [&](const PlayerShotRecord& s) {
    h.Add(s.trailX[0], s.trailY[0], s.vx, s.vy, s.kind, s.age);
  });
  h.AddActive(game.enemyShots->records, [&](const EnemyShotRecord& s) {
    h.Add(s.trailX[0], s.trailY[0], s.vx, s.vy, s.kind, s.age);
  });
  h.AddActive(game.items->records, [&](const ItemRecord& it) { h.Add(it.x, it.y, it.age); });
  h.AddActive(game.bombs->records,
              [&](const BombRecord& b) { h.Add(b.x, b.y, b.kind, b.age, b.variant); });
  h.AddActive(game.telops->lines, [&](const TelopLine& t) { h.Add(t.x, t.y, t.age, t.spread); });
  return h.Value();
}
