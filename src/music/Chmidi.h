// The music player. For now a player without an output: it refuses every operation, as the
// player does when no synthesizer can be opened.
#pragma once

#include <cstdint>

class Chmidi {
 public:
  bool Open(bool useThread);
  void Close();
  bool Play(const char* name, bool loop);
  bool Stop();

  bool opened = false;
  bool loaded = false;
  bool playing = false;
};

extern Chmidi* chmidi;
