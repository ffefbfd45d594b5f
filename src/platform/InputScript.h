// Scripted buttons for tests and demos: text lines "T KEYS", meaning from frame T on hold KEYS
// (a subset of UDLRZXC, or "-" for none) until the next line. Blank lines and lines starting
// with '#' are ignored. The script stands in for the keyboard; no joystick is read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/InputDevice.h"

namespace platform {

class InputScript {
 public:
  // False with a message naming the line when the text is not a valid script.
  bool Parse(const std::string& text, std::string* error);

  // One state per frame, bits in the order U D L R Z X C (a replay's frames).
  void SetFrames(const std::vector<uint8_t>& frames);

  // Frames are counted in 64 bits, as the game loop counts them: a script can reach past the
  // 2^31st frame of a long unpaced run.
  void SetFrame(int64_t frame) { frame_ = frame; }
  int64_t Frame() const { return frame_; }
  // The keys held in the current frame, as bits in the order U D L R Z X C.
  uint8_t KeysNow() const;

  std::unique_ptr<KeyboardDevice> CreateKeyboard();

 private:
  struct Entry {
    int64_t frame;
    uint8_t keys;
  };
  std::vector<Entry> entries_;
  int64_t frame_ = 0;
};

}  // namespace platform
