// The sound-effect layer. For now a layer without a device: it refuses every operation, as the
// layer does when no audio device can be opened.
#pragma once

#include <cstdint>

#include "platform/Window.h"

class Chsound {
 public:
  static constexpr int32_t MaxSounds = 16;

  bool Create(platform::Window* window);
  bool Load(const char* name);
  bool Play(int32_t number);
  void Release();

  bool ready = false;
  int32_t soundCount = 0;
};

extern Chsound* chsound;
