// The browser back end of the platform layer: the game window is the page's <canvas>, the
// keyboard is the page's while it has the focus, the joystick is the first gamepad the browser
// reports. Headless (node, or a replay checked inside the page) there is no canvas: pictures go
// only to a pending capture and the buttons come from a script. Nothing here blocks: the page
// runs one game frame per animation frame when one is due.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/InputScript.h"
#include "platform/Window.h"

namespace platform {

struct WebHostOptions {
  uint32_t greenMask = 0x7E0;     // the display's 16-bit layout: 5-6-5, or 5-5-5 with 0x3E0
  InputScript* script = nullptr;  // replaces the keyboard and gamepad when set
};

class WebWindow;

class WebHost {
 public:
  // No canvas and no keyboard: the WebAssembly build's command line.
  static std::unique_ptr<WebHost> StartHeadless(const WebHostOptions& options);
  // The page's canvas (the element with id "canvas"), keyboard, focus and gamepads.
  static std::unique_ptr<WebHost> StartPage(const WebHostOptions& options);
  ~WebHost();
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

  Window* GetWindow();
  bool HasVideo() const;
  // The browser delivers its events between frames, so there is never one waiting here; the
  // call reports Escape (the one key the window acts on) once as *quit.
  bool PollEvent(bool* quit);
  // True once after a gamepad was connected (the input layer then opens it anew).
  bool TakeInputDevicesChanged();
  void DestroyWindow();
  // The picture presented next is kept as a 24-bit BMP, for TakeCapture.
  void CaptureNextPresent();
  // The BMP of the picture presented since CaptureNextPresent; false when none was.
  bool TakeCapture(std::vector<uint8_t>* bmp);

 private:
  WebHost(const WebHostOptions& options, bool page);
  std::unique_ptr<WebWindow> window_;
  bool page_;
};

// Keyboard codes of the page (KeyboardEvent.code) the game reads, as key indices of the
// 256-byte keyboard state; 0 for any other code.
uint8_t WebKeyIndex(const char* code);

// One axis of a gamepad (-1..1 as the browser reports it) scaled into min..max the way the
// desktop scales a stick's -32768..32767.
int32_t WebScaleAxis(double value, int32_t min, int32_t max);

}  // namespace platform
