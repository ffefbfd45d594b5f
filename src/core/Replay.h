// Replays: the seed, the settings the game started with and the buttons of every frame, with a
// checksum of the game state every 60 frames, so that a recorded game can be played back and
// proven to come out the same.
//
// A recording is written as the game goes, so a file cut anywhere (the program killed, the disk
// full) still plays up to its last complete frame. All numbers are little-endian.
//
// Version 3 (written since replays carry their starting settings):
//   offset  size  content
//   0       4     "VRPL"
//   4       2     format version, 3
//   6       2     0 (reserved)
//   8       4     the seed of the random source
//   12      4     N: frames between two checksums, 60
//   16      8     the settings record: what decides frames besides the seed and the buttons, as
//                 it was before the first frame (the option screen may change it later; those
//                 presses are in the frames)
//                   16  1  difficulty: 0 Easy, 1 Normal, 2 Hard
//                   17  1  screen mode: 0 doubled full screen, 1 unscaled full screen, 2 window
//                   18  1  SE: 0 off, 1 on
//                   19  1  BGM: 0 off, 1 on
//                   20  1  Effect: 0 off, 1 on
//                   21  1  1 when the desktop ran at 16 bits (the option screen then offers the
//                          window), else 0
//                   22  2  0 (reserved)
//                 The frame wait is not kept: it paces frames and changes none.
//   24      4     CRC-32 (IEEE 802.3) of bytes 0..23
//   28            blocks, one after another. Block k:
//                   N bytes   one byte per frame: bit i set when button i was held (Up, Down,
//                             Left, Right, Button1, Button2, Button3 in bits 0..6), bit 7 clear
//                   4 bytes   checksum k: the game state after frame N*(k+1)-1
//                   4 bytes   CRC-32 of every byte of the file before it
//                 The last block may hold fewer than N frames and then has no checksum and no
//                 CRC; the end record follows its last frame.
//   end record    1 byte    0xFF, where the next frame's byte would be
//                 8 bytes   the number of frames in the file
//                 4 bytes   CRC-32 of every byte of the file before it
// A file without its end record was cut short: its frames count up to the last one present;
// the frames after its last CRC are taken as they are.
//
// Version 2 (recordings written as the game goes, before the settings record; still read): as
// version 3 with 2 at offset 4 and bytes 16..23 all 0. It holds no settings: it plays from the
// designed ones, with the screen mode and the desktop as the run itself has them, as it always
// did.
//
// Version 1 (whole files written at the end of a game; still read, with the settings of
// version 2):
//   0       4     "VRPL"
//   4       2     format version, 1
//   6       2     0 (reserved)
//   8       4     the seed of the random source
//   12      4     F: the number of frames recorded
//   16      4     N: frames between two checksums, 60
//   20      4     C: the number of checksums, F / N
//   24      F     one byte per frame, as above
//   24+F    4*C   checksum k: the game state after frame N*(k+1)-1
//   end-4   4     CRC-32 of every byte before it
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class Game;
struct GameSettings;

// The settings record of a version-3 file: what decides frames besides the seed and the
// buttons, as it was before the first frame. The defaults are the game as designed.
struct ReplaySettings {
  int32_t difficulty = 1;
  int32_t screenMode = 0;
  uint8_t soundOn = 1;
  uint8_t musicOn = 1;
  uint8_t effectsOn = 1;
  uint8_t desktop16 = 0;

  bool operator==(const ReplaySettings& o) const {
    return difficulty == o.difficulty && screenMode == o.screenMode && soundOn == o.soundOn &&
           musicOn == o.musicOn && effectsOn == o.effectsOn && desktop16 == o.desktop16;
  }
  bool operator!=(const ReplaySettings& o) const { return !(*this == o); }
};

struct Replay {
  static constexpr uint16_t Version = 3;
  static constexpr uint32_t CheckInterval = 60;
  static constexpr uint8_t EndMark = 0xFF;

  uint32_t seed = 0;
  // False for versions 1 and 2, which hold none: `settings` then keeps its defaults.
  bool hasSettings = true;
  ReplaySettings settings;
  std::vector<uint8_t> frames;
  std::vector<uint32_t> checksums;
  uint16_t version = Version;
  // False for a file cut short: it lacks its end, and maybe the last block's checksum.
  bool complete = true;
};

// False with a message saying what is wrong when the bytes are not a replay, or are damaged.
// A file of version 2 or 3 cut short is read up to its last complete frame (`complete` false).
bool ParseReplay(const uint8_t* data, size_t size, Replay* out, std::string* error);

// A version-3 file of the whole replay (one read from an older version gets the designed
// settings); one that is not complete, or whose checksums stop short of its frames, is written
// cut short where its last checksum is missing.
std::vector<uint8_t> SerializeReplay(const Replay& replay);

// Builds a version-3 file piece by piece while the game goes on. The bytes gather in Pending()
// until the caller has written them out and cleared it.
class ReplayEncoder {
 public:
  ReplayEncoder(uint32_t seed, const ReplaySettings& settings);
  // After every CheckInterval-th frame AddChecksum comes before the next frame.
  void AddFrame(uint8_t buttons);
  void AddChecksum(uint32_t checksum);
  // The end record: the file is whole.
  void Finish();
  std::vector<uint8_t>& Pending() { return pending_; }
  uint64_t Frames() const { return frames_; }

 private:
  void Append(const uint8_t* bytes, size_t size);

  std::vector<uint8_t> pending_;
  uint32_t crc_ = 0;  // of every byte so far
  uint64_t frames_ = 0;
};

// The settings record of a game as it stands: before its first frame, what a recording keeps.
ReplaySettings SettingsOf(const Game& game);
// A record's settings put into the game's; the frame wait stays as it is.
void ApplySettings(const ReplaySettings& record, GameSettings* settings);

// The state a replay checks: scene, counters, score, settings, the stage position, the random
// table cursor and every active actor's position and counters.
uint32_t GameChecksum(const Game& game);

// CRC-32 of `data`, continued from the CRC of the bytes before them when `previous` is given.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t previous = 0);
