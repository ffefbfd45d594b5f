// On-screen text: stage messages typed out with a blinking block cursor that split apart when
// they leave, and the HUD's status line drawn at once. Both use the LFONT sheet.
#pragma once

#include <cstdint>

#include "actors/ActorContext.h"

struct TelopLine {
  uint8_t active = 0;
  int32_t x = 0;
  int32_t y = 0;
  float speed = 0;
  float spread = 0;
  float spreadRate = 0;
  uint8_t text[256] = {};
  int32_t length = 0;
  int32_t age = 0;
  int32_t delay = 0;
};

// The text lines as a saved game carries them.
struct TelopState {
  static constexpr int32_t Capacity = 10;
  TelopLine lines[Capacity];
};

class Telop : public TelopState {
 public:
  static constexpr int32_t CursorCell = 95;

  explicit Telop(const ActorContext& context);

  void Spawn(int32_t x, int32_t y, int32_t speed, const char* text, int32_t delay);
  void Update();
  void Draw();
  void DrawText(int32_t x, int32_t y, const char* text, int32_t style);
  static int32_t GlyphCell(uint8_t character);

  Chdraw& chdraw;
};
