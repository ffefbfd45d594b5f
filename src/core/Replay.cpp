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

// Turns replays into bytes and back, and reduces a running game to one 32-bit number to compare a
// playback by. ParseReplay checks the magic and version, then hands the bytes to one reader for
// whole version 1 files or another for the streamed versions 2 and 3. Writing goes through
// ReplayEncoder, which keeps a running CRC over everything it appends; SerializeReplay feeds a
// finished Replay through the same encoder, so both ways give one layout. GameChecksum hashes
// chosen fields in a fixed order, and that order is in effect part of the format.
constexpr size_t HeaderSizeV1 = 24;
constexpr size_t HeaderSize = 28;
constexpr size_t BlockTail = 8;  // checksum and CRC
constexpr size_t EndSize = 13;   // mark, frame count, CRC

// Built from single bytes, so the result is little-endian on every host and `p` needs no
// alignment. The caller makes sure that four bytes are there.
uint32_t Read32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint64_t Read64(const uint8_t* p) {
  return static_cast<uint64_t>(Read32(p)) | static_cast<uint64_t>(Read32(p + 4)) << 32;
}
void Put32(uint8_t* p, uint32_t x) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(x >> (8 * i));
}
bool AllZero(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}

bool ParseV1(const uint8_t* data, size_t size, Replay* out, std::string* error) {
  // Header and final CRC make 28 bytes at the least, which keeps the fixed-offset reads below
  // inside the data.
  if (size < HeaderSizeV1 + 4) {
    *error = "the replay is truncated";
    return false;
  }
  const uint32_t frames = Read32(data + 12);
  const uint32_t interval = Read32(data + 16);
  const uint32_t checks = Read32(data + 20);
  // The interval is compared first, so a zero in the file never reaches the division.
  if (interval != Replay::CheckInterval || checks != frames / interval) {
    *error = "the replay's checksum count does not fit its frames";
    return false;
  }
  // Summed in 64 bits, since a frame count near the 32-bit limit would wrap. 120 frames carry 2
  // checksums: 24 + 120 + 8 + 4 = 156 bytes. Once this equals the size, the frame and checksum
  // reads below stay in bounds.
  const uint64_t expected = HeaderSizeV1 + static_cast<uint64_t>(frames) + 4ull * checks + 4;
  if (expected != size) {
    *error = size < expected ? "the replay is truncated" : "the replay has bytes after its end";
    return false;
  }
  if (Crc32(data, size - 4) != Read32(data + size - 4)) {
    *error = "the replay is corrupt (its CRC does not match)";
    return false;
  }
  if (!AllZero(data + 6, 2)) {
    *error = "the replay's reserved header bytes are not zero";
    return false;
  }
  out->seed = Read32(data + 8);
  out->frames.assign(data + HeaderSizeV1, data + HeaderSizeV1 + frames);
  for (uint8_t f : out->frames) {
    if (f & 0x80) {
      *error = "the replay holds an impossible button state";
      return false;
    }
  }
  const uint8_t* sums = data + HeaderSizeV1 + frames;
  for (uint32_t k = 0; k < checks; ++k) out->checksums.push_back(Read32(sums + 4 * k));
  return true;
}

// The settings record at offset 16 of a version-3 header.
bool ReadSettings(const uint8_t* p, ReplaySettings* out, std::string* error) {
  if (!AllZero(p + 6, 2)) {
    *error = "the replay's reserved header bytes are not zero";
    return false;
  }
  // ApplySettings casts these numbers to enums without a test, so the range of a parsed file is
  // settled here. The bytes are unsigned and need no lower bound.
  if (p[0] > 2 || p[1] > 2 || p[2] > 1 || p[3] > 1 || p[4] > 1 || p[5] > 1) {
    *error = "the replay's settings are out of range";
    return false;
  }
  out->difficulty = p[0];
  out->screenMode = p[1];
  out->soundOn = p[2];
  out->musicOn = p[3];
  out->effectsOn = p[4];
  out->desktop16 = p[5];
  return true;
}

// Versions 2 and 3: one layout, and only version 3 fills the settings record.
bool ParseStream(const uint8_t* data, size_t size, Replay* out, std::string* error) {
  // A cut inside the header is an error, unlike a cut further on: without the seed there is
  // nothing to play.
  if (size < HeaderSize) {
    *error = "the replay is truncated";
    return false;
  }
  // Tested before the fields, so that a damaged header is reported as damage and not as odd
  // settings.
  if (Crc32(data, HeaderSize - 4) != Read32(data + HeaderSize - 4)) {
    *error = "the replay is corrupt (its header's CRC does not match)";
    return false;
  }
  if (!AllZero(data + 6, 2) || (out->version == 2 && !AllZero(data + 16, 8))) {
    *error = "the replay's reserved header bytes are not zero";
    return false;
  }
  out->hasSettings = out->version >= 3;
  if (out->hasSettings && !ReadSettings(data + 16, &out->settings, error)) return false;
  if (Read32(data + 12) != Replay::CheckInterval) {
    *error = "the replay's checksum interval is not " + std::to_string(Replay::CheckInterval);
    return false;
  }
  out->seed = Read32(data + 8);
  // Stays false through every early `return true` below; only a verified end record sets it.
  out->complete = false;
  // The CRC of data[0, crcUpTo), carried along so that each block costs only its own bytes.
  size_t crcUpTo = 0;
  uint32_t crc = 0;
  // `at` must not go backwards between calls and needs four bytes after it. The stored CRC is left
  // out of its own sum, but the next call starts at it and so takes it in, just as the encoder
  // does.
  auto crcMatches = [&](size_t at) {
    crc = Crc32(data + crcUpTo, at - crcUpTo, crc);
    crcUpTo = at;
    return crc == Read32(data + at);
  };
  size_t pos = HeaderSize;
  for (;;) {
    uint32_t inBlock = 0;
    // The end mark 0xFF has bit 7 set, which no frame byte may have, so one byte tells the two
    // apart. The mark must be tested here, before the bit 7 check would reject it.
    while (inBlock < Replay::CheckInterval && pos < size && data[pos] != Replay::EndMark) {
      if (data[pos] & 0x80) {
        *error = "the replay holds an impossible button state";
        return false;
      }
      out->frames.push_back(data[pos]);
      ++pos;
      ++inBlock;
    }
    if (pos == size) return true;  // cut short, inside a block or right after one
    // A full block goes on to its checksum even when no frame follows. With exactly 60 frames the
    // checksum is at offset 88 and the end record at 96, found by the next round with `inBlock` 0;
    // the file is 109 bytes long.
    if (inBlock < Replay::CheckInterval) break;
    if (size - pos < BlockTail) return true;  // cut short inside the block's checksum or CRC
    if (!crcMatches(pos + 4)) {
      *error = "the replay is corrupt (the CRC after frame " +
               std::to_string(out->frames.size() - 1) + " does not match)";
      return false;
    }
    out->checksums.push_back(Read32(data + pos));
    pos += BlockTail;
  }
  // The end record.
  if (size - pos < EndSize) return true;  // cut short while its end was written
  // Nine bytes: the mark and the 64-bit frame count, which the CRC covers too.
  if (!crcMatches(pos + 9)) {
    *error = "the replay is corrupt (its CRC does not match)";
    return false;
  }
  if (Read64(data + pos + 1) != out->frames.size()) {
    *error = "the replay's frame count does not fit its frames";
    return false;
  }
  if (pos + EndSize != size) {
    *error = "the replay has bytes after its end";
    return false;
  }
  out->complete = true;
  return true;
}

}  // namespace

namespace {

// FNV-1a over the bytes of each value fed to it.
class Hash {
 public:
  // The fold runs from left to right, and FNV depends on order: moving, adding or retyping a value
  // changes the checksum, and recordings made before no longer match.
  template <typename... T>
  void Add(const T&... values) {
    (AddOne(values), ...);
  }
  // Each active record of a pool with its slot number, then the fields `fields` adds.
  template <typename Record, size_t N, typename F>
  void AddActive(const Record (&records)[N], F fields) {
    for (size_t i = 0; i < N; ++i) {
      if (!records[i].active) continue;
      // The slot goes in with a fixed width, so the same record in another slot gives another
      // hash. Inactive slots add nothing, whatever they still hold.
      AddOne(static_cast<int32_t>(i));
      fields(records[i]);
    }
  }
  uint32_t Value() const { return h_; }

 private:
  // Hashes the value as it lies in memory, so its width and the host's byte order count. Pass
  // single fields, not structs, whose padding bytes have no defined value.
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

// Inverting `previous` undoes the inversion of the last return, so a CRC taken in pieces equals
// one taken in a single go. The default 0 becomes the usual start of all ones.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t previous) {
  uint32_t crc = ~previous;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // The subtraction gives all ones when the low bit is set and zero otherwise, so the polynomial
    // is applied without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

bool ParseReplay(const uint8_t* data, size_t size, Replay* out, std::string* error) {
  if (size < 8 || std::memcmp(data, "VRPL", 4) != 0) {
    *error = "not a VELDRANE replay";
    return false;
  }
  const uint16_t version = static_cast<uint16_t>(data[4] | data[5] << 8);
  Replay r;
  // Set before the parsing, because ParseStream reads it to tell version 2 from version 3.
  r.version = version;
  r.hasSettings = false;
  bool ok = false;
  if (version == 1) {
    ok = ParseV1(data, size, &r, error);
  } else if (version == 2 || version == 3) {
    ok = ParseStream(data, size, &r, error);
  } else {
    *error = "replay format version " + std::to_string(version) + " is not supported";
  }
  // The readers fill a local replay, so a rejected file leaves the caller's `*out` as it was.
  if (ok) *out = std::move(r);
  return ok;
}

std::vector<uint8_t> SerializeReplay(const Replay& replay) {
  ReplayEncoder encoder(replay.seed, replay.settings);
  size_t checks = 0;
  for (size_t t = 0; t < replay.frames.size(); ++t) {
    encoder.AddFrame(replay.frames[t]);
    if ((t + 1) % Replay::CheckInterval == 0) {
      // Stops before the missing checksum and without an end record, so the bytes read back as cut
      // short. 130 frames with one checksum give a file of 120 frames.
      if (checks == replay.checksums.size()) return encoder.Pending();
      encoder.AddChecksum(replay.checksums[checks++]);
    }
  }
  if (replay.complete) encoder.Finish();
  return encoder.Pending();
}

ReplayEncoder::ReplayEncoder(uint32_t seed, const ReplaySettings& settings) {
  // The bytes not named here start as zero, which the reserved ones must stay.
  uint8_t header[HeaderSize] = {'V', 'R', 'P', 'L', static_cast<uint8_t>(Replay::Version), 0};
  Put32(header + 8, seed);
  Put32(header + 12, Replay::CheckInterval);
  uint8_t* record = header + 16;
  record[0] = static_cast<uint8_t>(settings.difficulty);
  record[1] = static_cast<uint8_t>(settings.screenMode);
  record[2] = settings.soundOn ? 1 : 0;
  record[3] = settings.musicOn ? 1 : 0;
  record[4] = settings.effectsOn ? 1 : 0;
  record[5] = settings.desktop16 ? 1 : 0;
  // Comes after all the fields, since it covers bytes 0 to 23. Append then takes the whole header,
  // this CRC included, into the running one.
  Put32(header + 24, Crc32(header, HeaderSize - 4));
  Append(header, sizeof header);
}

void ReplayEncoder::AddFrame(uint8_t buttons) {
  // Clearing bit 7 keeps a frame from ever looking like the end mark.
  const uint8_t b = buttons & 0x7F;
  Append(&b, 1);
  ++frames_;
}

void ReplayEncoder::AddChecksum(uint32_t checksum) {
  uint8_t tail[BlockTail];
  Put32(tail, checksum);
  Append(tail, 4);
  // Read only after the checksum is appended, because the block's CRC covers it. ParseStream
  // relies on this order.
  Put32(tail + 4, crc_);
  Append(tail + 4, 4);
}

void ReplayEncoder::Finish() {
  uint8_t end[EndSize] = {Replay::EndMark};
  Put32(end + 1, static_cast<uint32_t>(frames_));
  Put32(end + 5, static_cast<uint32_t>(frames_ >> 32));
  Append(end, 9);
  Put32(end + 9, crc_);
  Append(end + 9, 4);
}

void ReplayEncoder::Append(const uint8_t* bytes, size_t size) {
  pending_.insert(pending_.end(), bytes, bytes + size);
  // Kept apart from `pending_`, so the caller may clear the written bytes and the CRC still covers
  // the whole file.
  crc_ = Crc32(bytes, size, crc_);
}

ReplaySettings SettingsOf(const Game& game) {
  ReplaySettings r;
  r.difficulty = game.settings.difficulty;
  r.screenMode = game.settings.screenMode;
  r.soundOn = game.settings.soundOn;
  r.musicOn = game.settings.musicOn;
  r.effectsOn = game.settings.effectsOn;
  r.desktop16 = game.desktop16;
  return r;
}

// `desktop16` has no place in GameSettings, so a caller that needs it must take it from the
// record.
void ApplySettings(const ReplaySettings& record, GameSettings* settings) {
  settings->difficulty = static_cast<Difficulty>(record.difficulty);
  settings->screenMode = static_cast<ScreenMode>(record.screenMode);
  settings->soundOn = record.soundOn;
  settings->musicOn = record.musicOn;
  settings->effectsOn = record.effectsOn;
}

uint32_t GameChecksum(const Game& game) {
  Hash h;
  h.Add(game.scene, game.endCountdown, game.frameCount, game.fadeCount, game.jitterCount,
        game.score);
  h.Add(game.settings.difficulty, game.settings.screenMode, game.settings.soundOn,
        game.settings.musicOn, game.settings.effectsOn);
  h.Add(game.stage->remaining, game.background->scroll);
  // Without a `chdraw` nothing is hashed in its place. The other parts of the game are
  // dereferenced untested and must exist.
  if (game.chdraw) h.Add(game.chdraw->randomIndex);

  const Player& p = *game.player;
  // The player is hashed even when inactive, unlike the pools below. Of the trails only entry 0
  // counts.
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
