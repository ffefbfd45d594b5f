// What the input layer needs of a keyboard and a joystick: a state read on demand, and a way to
// get a lost device back. Key states use the classic scan-code numbering the input layer maps.
#pragma once

#include <cstdint>

namespace platform {

enum class DeviceResult { Ok, InputLost, Failed };

// Key codes of the 256-byte keyboard state.
constexpr uint8_t KeyEscape = 0x01;
constexpr uint8_t KeyZ = 0x2C;
constexpr uint8_t KeyX = 0x2D;
constexpr uint8_t KeyC = 0x2E;
constexpr uint8_t KeyUp = 0xC8;
constexpr uint8_t KeyLeft = 0xCB;
constexpr uint8_t KeyRight = 0xCD;
constexpr uint8_t KeyDown = 0xD0;

class KeyboardDevice {
 public:
  virtual ~KeyboardDevice() = default;
  virtual bool Acquire() = 0;
  // Fills 256 bytes, non-zero for a key held down.
  virtual DeviceResult GetState(uint8_t keys[256]) = 0;
};

struct JoystickState {
  int32_t lX = 0;  // -100..100 once the range is set
  int32_t lY = 0;
  uint8_t rgbButtons[32] = {};
};

class JoystickDevice {
 public:
  virtual ~JoystickDevice() = default;
  // Both axes report values scaled into min..max.
  virtual bool SetAxisRange(int32_t min, int32_t max) = 0;
  virtual bool Acquire() = 0;
  virtual DeviceResult Poll() = 0;
  virtual DeviceResult GetState(JoystickState* state) = 0;
};

// A raw 16-bit axis position (-32768 to 32767) in min..max, the way every back end's joystick
// scales it: the ends of the raw range give min and max, the middle the range's middle rounded
// toward min.
inline int32_t ScaleAxis(int32_t raw, int32_t min, int32_t max) {
  const int64_t span = static_cast<int64_t>(max) - min;
  const int64_t v = min + (static_cast<int64_t>(raw) + 32768) * span / 65535;
  return static_cast<int32_t>(v < min ? min : v > max ? max : v);
}

}  // namespace platform
