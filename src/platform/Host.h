// What the program's shell needs of a back end: the game window with its event pump, the sound
// and music devices behind the installable audio and MIDI back ends, and the capture of a
// presented picture. main() picks the back end and hands its start function to the shell, so
// the game's libraries never name the library the back end is built on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/InputScript.h"
#include "platform/Window.h"

namespace platform {

struct HostOptions {
  bool headless = false;          // no real window or sound device, no message box
  int32_t windowScale = 2;        // the window's client area is 320x240 times this
  uint32_t greenMask = 0x7E0;     // the display's 16-bit layout: 5-6-5, or 5-5-5 with 0x3E0
  InputScript* script = nullptr;  // replaces the keyboard and joystick when set
  std::string soundFont;          // empty: the back end's own General MIDI soundfont
  std::string padMappings;        // the player's gamepad mappings file; empty: none
  // What is heard, 0 (silent) to 100 (the designed level); what the game does never changes.
  int32_t soundVolume = 100;
  int32_t musicVolume = 100;
  // Full screen fills the output with the picture's 4:3 shape kept instead of showing it at
  // the largest whole scale (uneven pixels, no wider bars).
  bool fullScreenFill = false;
  bool vsync = true;             // present in step with the display's refresh where offered
  bool pauseOnFocusLoss = true;  // never with a script or headless
};

// The keys of a replay's viewer, gathered from the window's events since the last look: P or
// Space pauses and goes on, period or the right arrow steps a frame (held, at the keyboard's
// repeat), Tab is held to run without pacing. The game reads none of them.
struct ViewerKeys {
  int32_t pausePresses = 0;
  int32_t stepPresses = 0;
  bool fastHeld = false;
};

// Started once, before the game object; destroyed after it. Whatever device is missing, the
// host still starts and the game runs without that part.
class Host {
 public:
  virtual ~Host() = default;

  // The game window, or a window without video when none can be shown.
  virtual Window* GetWindow() = 0;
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
  // The viewer keys since the last call; a back end without a keyboard of its own has none.
  virtual ViewerKeys TakeViewerKeys() { return ViewerKeys(); }

  // True while the player holds the game (P, Pause, the pad's Start, or the window without the
  // focus): no frame may run, and the sound and music hold where they are.
  virtual bool Paused() { return false; }
  // Sleeps until an event waits or `ms` have passed; the loop's rest while paused.
  virtual void WaitEvent(int32_t ms) { (void)ms; }
  // The line shown over the last picture while paused, in the canvas' 16-bit layout, colour 0
  // clear. It goes to the screen alone, never into a frame's picture or a capture.
  virtual void SetPauseBanner(const Surface& banner) { (void)banner; }
};

// A back end's start function; it never fails as a whole.
using StartHost = std::unique_ptr<Host> (*)(const HostOptions& options);

}  // namespace platform
