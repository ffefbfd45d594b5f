// Stub: no MIDI output yet, so every operation is refused.
#include "music/Chmidi.h"

Chmidi* chmidi = nullptr;

bool Chmidi::Open(bool) { return false; }
void Chmidi::Close() {}
bool Chmidi::Play(const char*, bool) { return false; }
bool Chmidi::Stop() { return false; }
