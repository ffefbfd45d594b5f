// The game window and the display it shows: our stand-ins for the main window and for the
// DirectDraw object with its primary surface. The SDL back end implements them; tests use
// memory fakes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/InputDevice.h"
#include "platform/Rect.h"
#include "platform/Surface.h"

namespace platform {

// Full screen is a 640x480 logical screen scaled to the desktop (never a mode switch); windowed,
// the window's client area.
class Display {
 public:
  virtual ~Display() = default;
  virtual bool SetMode(bool fullScreen, int32_t bitsPerPixel) = 0;
  // What a lock of the primary surface reports: bits per pixel and the green mask.
  virtual bool DescribePrimary(int32_t* bitCount, uint32_t* greenMask) = 0;
  // Scaled copy into `destination`: logical-screen pixels in full screen, screen coordinates of
  // the window's client area when windowed (the copy stays inside the window).
  virtual bool Blit(const Surface& source, const Rect& sourceRect, const Rect& destination) = 0;
  // Unscaled copy to (x, y) of the full-screen logical screen.
  virtual bool BlitFast(int32_t x, int32_t y, const Surface& source, const Rect& sourceRect) = 0;
};

class Window {
 public:
  virtual ~Window() = default;

  // The display over this window; null when there is no video.
  virtual std::unique_ptr<Display> CreateDisplay() = 0;
  virtual int32_t DesktopBitsPerPixel() = 0;

  virtual bool GetWindowRect(Rect* rect) = 0;
  virtual bool MoveWindow(const Rect& rect) = 0;
  virtual bool GetClientRect(Rect* rect) = 0;
  virtual bool ClientToScreen(int32_t* x, int32_t* y) = 0;
  // Raises or lowers the cursor's display count and returns it; visible while it is >= 0.
  virtual int32_t ShowCursor(bool show) = 0;

  // Null when the device is missing.
  virtual std::unique_ptr<KeyboardDevice> CreateKeyboard() = 0;
  virtual std::unique_ptr<JoystickDevice> CreateFirstJoystick() = 0;
  // The index in the keyboard's state of the key the back end calls `name` (SDL's key names on
  // the desktop); false for a name it does not know, and in a back end without names.
  virtual bool KeyIndex(const std::string& name, uint8_t* index) {
    (void)name;
    (void)index;
    return false;
  }
};

}  // namespace platform
