// The play scene's background. One column of a background sheet, stretched sideways, makes the
// horizontal stripes of the middle band; one row of a sheet, added over the whole screen, makes
// the vertical stripes.
#pragma once

#include <cstdint>

#include "actors/ActorContext.h"

// The background as a saved game carries it.
struct BackState {
  int32_t scroll = 0;
  // Module-level: which of BACK1..BACK3 each layer uses; they carry on across games and resets.
  int32_t bandSheet = 0;
  int32_t overlaySheet = 0;
};

class Back : public BackState {
 public:
  explicit Back(const ActorContext& context);

  void Reset(int32_t number);
  void Scroll();
  void Draw();

  Chdraw& chdraw;
};
