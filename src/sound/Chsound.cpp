// Stub: no audio device yet, so every operation is refused.
#include "sound/Chsound.h"

Chsound* chsound = nullptr;

bool Chsound::Create(platform::Window*) { return false; }
bool Chsound::Load(const char*) { return false; }
bool Chsound::Play(int32_t) { return false; }
void Chsound::Release() {
  ready = false;
  soundCount = 0;
}
