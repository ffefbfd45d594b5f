// The event codes of the stage data and the operand words each carries: one list for the stage
// runner, the stage compiler and decompiler, and the stage fuzzer's seeds. Any other code is a
// one-byte event without effect.
#pragma once

#include <cstdint>

struct StageEvents {
  static constexpr uint8_t EndFrame = 0x00;
  static constexpr uint8_t PlayerPlace = 0x10;
  static constexpr uint8_t PlayerMove = 0x11;
  static constexpr uint8_t PlayerControl = 0x12;
  static constexpr uint8_t EnemySpawn = 0x20;
  static constexpr uint8_t ShowText = 0x60;
  static constexpr uint8_t BackgroundReset = 0x80;
  static constexpr uint8_t StageEnd = 0x90;

  // The 16-bit words after the code; -1 for the codes without effect (and EndFrame, which has
  // none). ShowText's words are followed by its text and a 0 byte.
  static constexpr int32_t OperandWords(uint8_t code) {
    switch (code) {
      case PlayerPlace:
      case EnemySpawn:
      case ShowText:
        return 4;
      case PlayerMove:
        return 2;
      case PlayerControl:
      case BackgroundReset:
      case StageEnd:
        return 1;
      default:
        return -1;
    }
  }
};
