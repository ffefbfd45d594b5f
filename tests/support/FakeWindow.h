// A window and display in memory: what was presented, where, and how often; every step can be
// made to fail. Lets the drawing layer and the scenes run in tests without SDL.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/InputDevice.h"
#include "platform/Window.h"

namespace testing_support {

struct Presentation {
  platform::Rect source;
  platform::Rect destination;
  bool scaled = false;
  std::vector<uint16_t> pixels;  // the source rectangle, row by row
};

class FakeKeyboard;
class FakeJoystick;

// Shared state of a fake window and the displays made from it.
struct FakeScreen {
  uint32_t greenMask = 0x7E0;
  int32_t bitCount = 16;
  bool fullScreen = false;
  int32_t setModeCalls = 0;
  bool failCreate = false;
  bool failSetMode = false;
  bool failDescribe = false;
  int32_t describesBeforeFailing = -1;  // DescribePrimary calls that still succeed; -1: all
  bool failBlit = false;
  std::vector<Presentation> presented;
  platform::Rect windowRect{100, 50, 420, 290};
  std::vector<platform::Rect> moves;
  int32_t cursorCount = 0;
  int32_t desktopBits = 16;
  int32_t displaysAlive = 0;
  // Devices handed out by CreateKeyboard / CreateFirstJoystick.
  uint8_t keys[256] = {};
  platform::DeviceResult keyboardResult = platform::DeviceResult::Ok;
  bool hasKeyboard = true;
  bool hasJoystick = false;
  platform::JoystickState joystick;
  platform::DeviceResult pollResult = platform::DeviceResult::Ok;
  platform::DeviceResult joystickResult = platform::DeviceResult::Ok;
  int32_t keyboardAcquires = 0;
  int32_t joystickAcquires = 0;
  int32_t axisMin = 0;
  int32_t axisMax = 0;
};

class FakeWindow : public platform::Window {
 public:
  FakeWindow() : screen(std::make_shared<FakeScreen>()) {}

  std::unique_ptr<platform::Display> CreateDisplay() override;
  int32_t DesktopBitsPerPixel() override { return screen->desktopBits; }
  bool GetWindowRect(platform::Rect* rect) override {
    *rect = screen->windowRect;
    return true;
  }
  bool MoveWindow(const platform::Rect& rect) override {
    screen->windowRect = rect;
    screen->moves.push_back(rect);
    return true;
  }
  bool GetClientRect(platform::Rect* rect) override {
    *rect = platform::Rect{0, 0, 320, 240};
    return true;
  }
  bool ClientToScreen(int32_t* x, int32_t* y) override {
    *x += screen->windowRect.left;
    *y += screen->windowRect.top;
    return true;
  }
  int32_t ShowCursor(bool show) override {
    screen->cursorCount += show ? 1 : -1;
    return screen->cursorCount;
  }
  std::unique_ptr<platform::KeyboardDevice> CreateKeyboard() override;
  std::unique_ptr<platform::JoystickDevice> CreateFirstJoystick() override;

  std::shared_ptr<FakeScreen> screen;
};

}  // namespace testing_support
