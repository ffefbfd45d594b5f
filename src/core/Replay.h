// Replays: the seed and the buttons of every frame, with a checksum of the game state every 60
// frames, so that a recorded game can be played back and proven to come out the same.
//
// File layout (all numbers little-endian):
//   offset  size  content
//   0       4     "VRPL"
//   4       2     format version, 1
//   6       2     0 (reserved)
//   8       4     the seed of the random source
//   12      4     F: the number of frames recorded
//   16      4     N: frames between two checksums, 60
//   20      4     C: the number of checksums, F / N
//   24      F     one byte per frame: bit i set when button i was held (Up, Down, Left, Right,
//                 Button1, Button2, Button3 in bits 0..6); bit 7 is always clear
//   24+F    4*C   checksum k: the game state after frame N*(k+1)-1
//   end-4   4     CRC-32 (IEEE 802.3) of every byte before it
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class Game;

struct Replay {
  static constexpr uint16_t Version = 1;
  static constexpr uint32_t CheckInterval = 60;

  uint32_t seed = 0;
  std::vector<uint8_t> frames;
  std::vector<uint32_t> checksums;
};

// False with a message saying what is wrong when the bytes are not a whole, intact replay.
bool ParseReplay(const uint8_t* data, size_t size, Replay* out, std::string* error);
std::vector<uint8_t> SerializeReplay(const Replay& replay);

// The state a replay checks: scene, counters, score, settings, the stage position, the random
// table cursor and every active actor's position and counters.
uint32_t GameChecksum(const Game& game);

uint32_t Crc32(const uint8_t* data, size_t size);
