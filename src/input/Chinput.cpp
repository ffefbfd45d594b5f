// Button mapping, axis thresholds and the order of device reads.
#include "input/Chinput.h"

#include <cstring>

Chinput::~Chinput() {
  Release();
}

void Chinput::Release() {
  joystick.reset();
  keyboard.reset();
  keyboardReady = false;
  joystickPresent = false;
}

bool Chinput::Create(platform::Window* newWindow) {
  Release();
  window = newWindow;
  if (!window) return false;
  keyboard = window->CreateKeyboard();
  if (!keyboard) {
    Release();
    return false;
  }
  keyboard->Acquire();
  joystick = window->CreateFirstJoystick();
  if (!joystick) {
    keyboardReady = true;
    return true;
  }
  joystickPresent = true;
  // Half deflection is the threshold, so the axes are scaled to -100..100.
  joystick->SetAxisRange(-100, 100);
  joystick->Acquire();
  keyboardReady = true;
  return true;
}

bool Chinput::ReadButtons(ButtonState* state) {
  const bool result = Read(state);
  lastButtons = *state;
  // Only ever compared for a change: after 2^31 reads it wraps instead of overflowing.
  readCount = static_cast<int32_t>(static_cast<uint32_t>(readCount) + 1u);
  return result;
}

bool Chinput::Read(ButtonState* state) {
  std::memset(state->buttons, 0, sizeof state->buttons);
  if (!keyboardReady) return false;

  uint8_t held[256] = {};
  if (keyboard->GetState(held) == platform::DeviceResult::InputLost) {
    keyboard->Acquire();
    std::memset(held, 0, sizeof held);
  }
  for (int32_t b = Up; b <= Button3; ++b) (*state)[b] = held[keys.keys[b]] ? 1 : 0;

  if (!joystickPresent) return true;
  platform::JoystickState joy;
  if (joystick->Poll() != platform::DeviceResult::Ok) return false;
  if (joystick->GetState(&joy) == platform::DeviceResult::InputLost) {
    joystick->Acquire();
    joy = platform::JoystickState();
  }
  // The joystick only ever adds to what the keyboard set.
  if (joy.lY < -50) (*state)[Up] = 1;
  if (joy.lY > 50) (*state)[Down] = 1;
  if (joy.lX < -50) (*state)[Left] = 1;
  if (joy.lX > 50) (*state)[Right] = 1;
  if (joy.rgbButtons[0]) (*state)[Button1] = 1;
  if (joy.rgbButtons[1]) (*state)[Button2] = 1;
  if (joy.rgbButtons[2]) (*state)[Button3] = 1;
  return true;
}
