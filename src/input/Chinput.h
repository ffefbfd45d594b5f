// The input layer: keyboard and the first joystick or gamepad folded into seven buttons. Each
// reader asks for the state of the moment once per frame; nothing is queued or remembered.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/InputDevice.h"
#include "platform/Window.h"

enum ButtonIndex : int32_t {
  Up = 0,
  Down = 1,
  Left = 2,
  Right = 3,
  Button1 = 4,  // Z: fire, confirm
  Button2 = 5,  // X: next option formation
  Button3 = 6,  // C: take the highlighted power-up
};

struct ButtonState {
  uint8_t buttons[7] = {};
  uint8_t& operator[](int32_t i) { return buttons[i]; }
  uint8_t operator[](int32_t i) const { return buttons[i]; }
};

// The keyboard key of each button, as an index of the keyboard's state, in button order. The
// designed keys unless the player's settings bind others.
struct KeyTable {
  uint8_t keys[7] = {platform::KeyUp, platform::KeyDown, platform::KeyLeft, platform::KeyRight,
                     platform::KeyZ,  platform::KeyX,    platform::KeyC};
};

class Chinput {
 public:
  Chinput() = default;
  ~Chinput();
  Chinput(const Chinput&) = delete;
  Chinput& operator=(const Chinput&) = delete;

  bool Create(platform::Window* window);
  bool ReadButtons(ButtonState* state);
  void Release();

 private:
  bool Read(ButtonState* state);

 public:
  bool keyboardReady = false;
  bool joystickPresent = false;
  platform::Window* window = nullptr;
  // Kept across Create: a gamepad plugged in later sets the layer up again with the same keys.
  KeyTable keys;
  std::unique_ptr<platform::KeyboardDevice> keyboard;
  std::unique_ptr<platform::JoystickDevice> joystick;

  // What the last read returned and how many reads there were: a replay records one state per
  // frame from these.
  ButtonState lastButtons;
  int32_t readCount = 0;
};
