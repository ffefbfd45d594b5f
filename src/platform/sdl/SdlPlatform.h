// The SDL2 back end of the platform layer: the one game window with its event pump, the display
// over it, the keyboard and the first gamepad. Every piece fails softly: without video there is
// no window and no keyboard, without a joystick only the keyboard, and the game goes on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Host.h"
#include "platform/InputScript.h"
#include "platform/Window.h"

namespace platform {

struct SdlOptions {
  bool headless = false;          // SDL's dummy video and audio drivers
  int32_t windowScale = 2;        // the window's client area is 320x240 times this
  uint32_t greenMask = 0x7E0;     // the display's 16-bit layout: 5-6-5, or 5-5-5 with 0x3E0
  InputScript* script = nullptr;  // replaces the keyboard and joystick when set
  std::string padMappings;        // a file of SDL gamepad mappings, read before any pad opens
  bool fullScreenFill = false;    // full screen: fill with 4:3 kept, not the whole scale
  bool vsync = true;
  bool pauseOnFocusLoss = true;
};

// How a picture sits on the output, centred on black: at the largest whole scale that fits (at
// least 1), filling it with the shape kept, or pixel for pixel.
enum class Fit { Whole, Fill, Unscaled };
struct Placement {
  int32_t x = 0;  // the picture's top-left pixel on the output
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};
Placement PlacePicture(int32_t outputWidth, int32_t outputHeight, int32_t pictureWidth,
                       int32_t pictureHeight, Fit fit);

class SdlHost {
 public:
  // Starts SDL and opens the window; never fails as a whole.
  static std::unique_ptr<SdlHost> Start(const SdlOptions& options);
  virtual ~SdlHost() = default;

  // The game window, or a window without video when SDL could not show one.
  virtual Window* GetWindow() = 0;
  virtual bool HasVideo() const = 0;
  // Takes one waiting event, if any, and acts on it. Returns false when none was waiting; sets
  // *quit when the program must end (Escape, the window closed, an interrupt).
  virtual bool PollEvent(bool* quit) = 0;
  // True once after a joystick or gamepad was plugged in (the input layer then opens it anew).
  virtual bool TakeInputDevicesChanged() = 0;
  virtual void DestroyWindow() = 0;
  // The picture presented next is kept as a 24-bit BMP, for TakeCapture.
  virtual void CaptureNextPresent() = 0;
  // The BMP of the picture presented since CaptureNextPresent; false when none was. Either way
  // the request ends here. Writing it anywhere is the caller's part.
  virtual bool TakeCapture(std::vector<uint8_t>* bmp) = 0;
  // The viewer keys seen by PollEvent since the last call.
  virtual ViewerKeys TakeViewerKeys() = 0;
  // See Host.
  virtual bool Paused() const = 0;
  virtual void WaitEvent(int32_t ms) = 0;
  virtual void SetPauseBanner(const Surface& banner) = 0;
};

}  // namespace platform
