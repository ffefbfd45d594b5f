// The page's canvas, keyboard, focus and gamepads over emscripten's html5.h.
#include "platform/web/WebHost.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/InputDevice.h"
#include "platform/PresentCapture.h"

// clang-format off
// The page keeps one ImageData of the canvas's size and copies each picture into it.
EM_JS(void, WebPutPicture, (const uint8_t* rgba, int width, int height), {
  const canvas = Module["canvas"] || document.getElementById("canvas");
  if (!canvas) return;
  if (canvas.width != width || canvas.height != height) {
    // Setting a canvas's size clears it and resets its context, so this happens only on a change;
    // the whole picture is put back below.
    canvas.width = width;
    canvas.height = height;
  }
  let image = Module["veldraneImage"];
  if (!image || image.width != width || image.height != height) {
    // The image is kept between pictures and replaced only when the size changes, as from 320x240
    // to 640x480.
    image = Module["veldraneImage"] = new ImageData(width, height);
  }
  image.data.set(HEAPU8.subarray(rgba, rgba + width * height * 4));
  canvas.getContext("2d").putImageData(image, 0, 0);
  if (Module["onPresent"]) Module["onPresent"](width, height);
});

// Asked once when a page host starts; after that OnFocus keeps the state.
EM_JS(int, WebPageHasFocus, (), { return document.hasFocus() ? 1 : 0; });
// clang-format on

namespace platform {

namespace {

constexpr int32_t CanvasWidth = 320;
constexpr int32_t CanvasHeight = 240;

// The page's keys as the input layer numbers them, 0x80 while held. Written by the browser's
// key events between frames, read by the keyboard device in a frame: one thread.
uint8_t pageKeys[256];
bool pageFocused = true;
// Set by a key event and cleared by PollEvent, so an Escape pressed and released between two polls
// is still seen.
bool escapePressed = false;
// Set by OnGamepad until TakeInputDevicesChanged collects it; several connections before that
// count as one change.
bool gamepadConnected = false;

EM_BOOL OnKey(int eventType, const EmscriptenKeyboardEvent* event, void*) {
  // The event's code names the key's physical place, so the controls stay put on other keyboard
  // layouts.
  const uint8_t key = WebKeyIndex(event->code);
  if (key == 0) return EM_FALSE;  // not ours: the browser handles it
  const bool down = eventType == EMSCRIPTEN_EVENT_KEYDOWN;
  // Auto-repeat sends further key-downs, which only write the same value again.
  pageKeys[key] = down ? 0x80 : 0;
  if (down && key == KeyEscape) escapePressed = true;
  // The cursor keys would scroll the page.
  return EM_TRUE;
}

EM_BOOL OnFocus(int eventType, const EmscriptenFocusEvent*, void*) {
  // Registered for both focus and blur, so whatever is not a focus event is a loss of focus.
  pageFocused = eventType == EMSCRIPTEN_EVENT_FOCUS;
  // A key released while another window had the focus sends no key-up here.
  if (!pageFocused) std::memset(pageKeys, 0, sizeof pageKeys);
  return EM_FALSE;
}

EM_BOOL OnGamepad(int, const EmscriptenGamepadEvent*, void*) {
  // Browsers commonly report a pad only once one of its buttons is pressed, so this can come long
  // after the game has looked for joysticks.
  gamepadConnected = true;
  return EM_FALSE;
}

class WebKeyboard : public KeyboardDevice {
 public:
  bool Acquire() override { return true; }
  DeviceResult GetState(uint8_t keys[256]) override {
    if (pageFocused) {
      std::memcpy(keys, pageKeys, 256);
    } else {
      std::memset(keys, 0, 256);
    }
    return DeviceResult::Ok;
  }
};

class WebGamepad : public JoystickDevice {
 public:
  explicit WebGamepad(int index) : index_(index) {}
  bool SetAxisRange(int32_t min, int32_t max) override {
    min_ = min;
    max_ = max;
    return true;
  }
  bool Acquire() override { return true; }
  DeviceResult Poll() override {
    // Sampling takes the snapshot that emscripten_get_gamepad_status reads. GetState does not
    // sample, so without a Poll before it, it would see old values.
    if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return DeviceResult::Failed;
    EmscriptenGamepadEvent state;
    if (emscripten_get_gamepad_status(index_, &state) != EMSCRIPTEN_RESULT_SUCCESS ||
        !state.connected) {
      return DeviceResult::Failed;
    }
    return DeviceResult::Ok;
  }
  DeviceResult GetState(JoystickState* out) override {
    *out = JoystickState();
    EmscriptenGamepadEvent state;
    if (emscripten_get_gamepad_status(index_, &state) != EMSCRIPTEN_RESULT_SUCCESS ||
        !state.connected) {
      return DeviceResult::Failed;
    }
    // A button the pad does not have counts as released. The analog test also accepts a trigger
    // pulled more than halfway.
    const auto pressed = [&state](int button) {
      return button < state.numButtons &&
             (state.digitalButton[button] || state.analogButton[button] > 0.5);
    };
    // A missing axis is scaled from 0 rather than set to 0, because the middle of the caller's
    // range need not be 0: with 0 to 1000 it lies near 500.
    out->lX =
        state.numAxes > 0 ? WebScaleAxis(state.axis[0], min_, max_) : WebScaleAxis(0, min_, max_);
    out->lY =
        state.numAxes > 1 ? WebScaleAxis(state.axis[1], min_, max_) : WebScaleAxis(0, min_, max_);
    // The standard layout puts A, B, X first and the d-pad at 12..15; other pads give their
    // first three buttons.
    for (int i = 0; i < 3; ++i) out->rgbButtons[i] = pressed(i) ? 0x80 : 0;
    // Only the standard mapping promises that buttons 12 to 15 are the d-pad; on another pad they
    // could be anything.
    if (std::strcmp(state.mapping, "standard") == 0) {
      // The d-pad comes after the stick and overrides it with the ends of the range. If opposite
      // directions are both pressed, the later line wins: down over up, right over left.
      if (pressed(12)) out->lY = min_;
      if (pressed(13)) out->lY = max_;
      if (pressed(14)) out->lX = min_;
      if (pressed(15)) out->lX = max_;
    }
    return DeviceResult::Ok;
  }

 private:
  int index_;
  // The full 16-bit range holds until SetAxisRange is called.
  int32_t min_ = -32768;
  int32_t max_ = 32767;
};

}  // namespace

class WebDisplay;

// Stands in for a desktop window. Position and cursor count are only remembered, so the game reads
// back what it set while the page stays as it is. It also makes the input devices and owns the
// capture that the display feeds.
class WebWindow : public Window {
 public:
  WebWindow(const WebHostOptions& options, bool page) : options_(options), page_(page) {}

  std::unique_ptr<Display> CreateDisplay() override;
  // What a desktop of today reports; the game offers its window mode only on 16 bits.
  int32_t DesktopBitsPerPixel() override { return 24; }
  bool GetWindowRect(Rect* rect) override {
    *rect = windowRect_;
    return true;
  }
  bool MoveWindow(const Rect& rect) override {
    windowRect_ = rect;
    return true;
  }
  // The canvas is the client area, and it stands at the screen's origin.
  bool GetClientRect(Rect* rect) override {
    *rect = Rect{0, 0, CanvasWidth, CanvasHeight};
    return true;
  }
  // The client area starts at the screen's origin, so the coordinates are already right and stay
  // unchanged.
  bool ClientToScreen(int32_t*, int32_t*) override { return true; }
  int32_t ShowCursor(bool show) override {
    // A running count, not a flag: from 0, hiding twice gives -2, and two shows are needed to
    // return to 0.
    cursorCount_ += show ? 1 : -1;
    return cursorCount_;
  }
  std::unique_ptr<KeyboardDevice> CreateKeyboard() override {
    // The script is asked first, so it supplies the keys in a headless run too; without one, a
    // headless window has no keyboard.
    if (options_.script) return options_.script->CreateKeyboard();
    if (!page_) return nullptr;
    return std::make_unique<WebKeyboard>();
  }
  std::unique_ptr<JoystickDevice> CreateFirstJoystick() override {
    // A script is the only source of input, so a real pad cannot disturb a replay.
    if (options_.script || !page_) return nullptr;
    // The count and the states below are read from this sample, so it must come first.
    if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return nullptr;
    const int count = emscripten_get_num_gamepads();
    // Slots can be empty or hold a pad since unplugged, so the first connected one need not be
    // index 0.
    for (int i = 0; i < count; ++i) {
      EmscriptenGamepadEvent state;
      if (emscripten_get_gamepad_status(i, &state) == EMSCRIPTEN_RESULT_SUCCESS &&
          state.connected) {
        return std::make_unique<WebGamepad>(i);
      }
    }
    return nullptr;
  }

  bool Page() const { return page_; }
  uint32_t GreenMask() const { return options_.greenMask; }
  // Kept in the window because both sides reach it there: WebHost makes the request and WebDisplay
  // delivers the picture.
  PresentCapture& Capture() { return capture_; }

 private:
  WebHostOptions options_;
  bool page_;
  Rect windowRect_{0, 0, CanvasWidth, CanvasHeight};
  int32_t cursorCount_ = 0;
  PresentCapture capture_;
};

// The logical screen (640x480 in full screen, the canvas's 320x240 in the window) in 8-bit
// RGBA, cleared to black and drawn anew for each presented picture, then handed to the canvas.
class WebDisplay : public Display {
 public:
  // The pointer is not owned, so the display must not outlive its window.
  explicit WebDisplay(WebWindow* owner) : owner_(owner) {}

  bool SetMode(bool fullScreen, int32_t) override {
    width_ = fullScreen ? 640 : CanvasWidth;
    height_ = fullScreen ? 480 : CanvasHeight;
    // Headless, the buffer stays empty, and Show then skips the drawing.
    if (owner_->Page()) pixels_.assign(static_cast<size_t>(width_) * height_ * 4, 0);
    return true;
  }
  bool DescribePrimary(int32_t* bitCount, uint32_t* greenMask) override {
    *bitCount = 16;
    *greenMask = owner_->GreenMask();
    return true;
  }
  bool Blit(const Surface& source, const Rect& sourceRect, const Rect& destination) override {
    return Show(source, sourceRect, destination);
  }
  bool BlitFast(int32_t x, int32_t y, const Surface& source, const Rect& sourceRect) override {
    // The target takes the source's own size, so nothing is scaled.
    return Show(source, sourceRect, Rect{x, y, x + sourceRect.Width(), y + sourceRect.Height()});
  }

 private:
  bool Show(const Surface& source, const Rect& sourceRect, const Rect& target) {
    const int32_t w = sourceRect.Width();
    const int32_t h = sourceRect.Height();
    // The source rectangle must lie wholly inside the surface, since rows are read without further
    // checks. The target may hang over the screen's edges and is clipped below. A rejected picture
    // reaches neither the canvas nor the capture.
    if (w <= 0 || h <= 0 || sourceRect.left < 0 || sourceRect.top < 0 ||
        sourceRect.right > source.Width() || sourceRect.bottom > source.Height() ||
        target.Width() <= 0 || target.Height() <= 0) {
      return false;
    }
    if (owner_->Page() && !pixels_.empty()) {
      // Each blit is a whole new picture, so nothing of the last one may remain around a smaller
      // target.
      std::fill(pixels_.begin(), pixels_.end(), 0);
      const int32_t tw = target.Width();
      const int32_t th = target.Height();
      const int32_t top = std::max(0, target.top);
      const int32_t bottom = std::min(height_, target.bottom);
      const int32_t left = std::max(0, target.left);
      const int32_t right = std::min(width_, target.right);
      // Nearest neighbour, as the desktop's renderer scales.
      for (int32_t y = top; y < bottom; ++y) {
        // Measured from the unclipped target, so clipping cuts the picture without shifting it.
        // With 240 source rows on 480, the target's row 5 reads source row 5 * 240 / 480 = 2.
        const int32_t sy = sourceRect.top + (y - target.top) * h / th;
        const uint8_t* row = source.Row(sy);
        uint8_t* out = pixels_.data() + (static_cast<size_t>(y) * width_ + left) * 4;
        for (int32_t x = left; x < right; ++x, out += 4) {
          const int32_t sx = sourceRect.left + (x - target.left) * w / tw;
          uint16_t p;
          // Copied bytewise, so the row needs no 16-bit alignment.
          std::memcpy(&p, row + 2 * sx, 2);
          // The very values a screenshot of the picture holds.
          const Rgb8 c = UnpackPixel(p, source.GreenMask());
          out[0] = c.r;
          out[1] = c.g;
          out[2] = c.b;
        }
      }
      // The fill also zeroed every alpha byte, which would leave the canvas transparent.
      for (size_t i = 3; i < pixels_.size(); i += 4) pixels_[i] = 255;
      WebPutPicture(pixels_.data(), width_, height_);
    }
    // Outside the page test, so captures work headless too. The capture is given the source
    // rectangle, not the scaled picture with its black surround.
    owner_->Capture().OnPresented(source, sourceRect);
    return true;
  }

  WebWindow* owner_;
  int32_t width_ = CanvasWidth;
  int32_t height_ = CanvasHeight;
  std::vector<uint8_t> pixels_;
};

std::unique_ptr<Display> WebWindow::CreateDisplay() {
  // Defined after WebDisplay, whose complete type is needed here.
  return std::make_unique<WebDisplay>(this);
}

WebHost::WebHost(const WebHostOptions& options, bool page)
    : window_(std::make_unique<WebWindow>(options, page)), page_(page) {
  // A headless host registers no callbacks and leaves the shared page state alone.
  if (!page) return;
  // This state is global and outlasts a host, so keys held under an earlier one are cleared.
  std::memset(pageKeys, 0, sizeof pageKeys);
  // If the page already has the focus, no focus event will come to say so.
  pageFocused = WebPageHasFocus() != 0;
  escapePressed = false;
  const char* const target = EMSCRIPTEN_EVENT_TARGET_WINDOW;
  // Listening on the browser window catches keys whichever element of the page has the focus.
  emscripten_set_keydown_callback(target, nullptr, true, &OnKey);
  emscripten_set_keyup_callback(target, nullptr, true, &OnKey);
  emscripten_set_focus_callback(target, nullptr, true, &OnFocus);
  emscripten_set_blur_callback(target, nullptr, true, &OnFocus);
  if (!options.script) emscripten_set_gamepadconnected_callback(nullptr, true, &OnGamepad);
}

WebHost::~WebHost() {
  if (!page_) return;
  const char* const target = EMSCRIPTEN_EVENT_TARGET_WINDOW;
  // Passing a null callback removes the listener set by the constructor.
  emscripten_set_keydown_callback(target, nullptr, true, nullptr);
  emscripten_set_keyup_callback(target, nullptr, true, nullptr);
  emscripten_set_focus_callback(target, nullptr, true, nullptr);
  emscripten_set_blur_callback(target, nullptr, true, nullptr);
  emscripten_set_gamepadconnected_callback(nullptr, true, nullptr);
}

std::unique_ptr<WebHost> WebHost::StartHeadless(const WebHostOptions& options) {
  return std::unique_ptr<WebHost>(new WebHost(options, false));
}

std::unique_ptr<WebHost> WebHost::StartPage(const WebHostOptions& options) {
  return std::unique_ptr<WebHost>(new WebHost(options, true));
}

Window* WebHost::GetWindow() {
  return window_.get();
}

bool WebHost::HasVideo() const {
  return page_;
}

// Escape is the one event reported here; keys, focus and pads arrive through the callbacks. Taking
// it clears it, so a loop that polls until false ends on the next call.
bool WebHost::PollEvent(bool* quit) {
  *quit = false;
  if (!page_ || !escapePressed) return false;
  escapePressed = false;
  *quit = true;
  return true;
}

bool WebHost::TakeInputDevicesChanged() {
  const bool changed = page_ && gamepadConnected;
  gamepadConnected = false;
  return changed;
}

// The canvas belongs to the page, and window_ lives until the host is destroyed, so pointers from
// GetWindow stay valid after this call.
void WebHost::DestroyWindow() {}

void WebHost::CaptureNextPresent() {
  window_->Capture().Request();
}

bool WebHost::TakeCapture(std::vector<uint8_t>* bmp) {
  return window_->Capture().Take(bmp);
}

// 0 means a key the game does not use, and OnKey then leaves it to the browser, so no entry of the
// table may map to 0.
uint8_t WebKeyIndex(const char* code) {
  static const struct {
    const char* code;
    uint8_t key;
  } map[] = {{"ArrowUp", KeyUp},       {"ArrowDown", KeyDown}, {"ArrowLeft", KeyLeft},
             {"ArrowRight", KeyRight}, {"KeyZ", KeyZ},         {"KeyX", KeyX},
             {"KeyC", KeyC},           {"Escape", KeyEscape}};
  for (const auto& m : map) {
    if (std::strcmp(code, m.code) == 0) return m.key;
  }
  return 0;
}

int32_t WebScaleAxis(double value, int32_t min, int32_t max) {
  // NaN is turned into 0 first, since clamp would let it through and lround has no defined result
  // for it. Then 1.5 is cut to 1.0 and gives 32767, while -1.0 gives -32767.
  const double clamped = std::isnan(value) ? 0.0 : std::clamp(value, -1.0, 1.0);
  return ScaleAxis(static_cast<int32_t>(std::lround(clamped * 32767.0)), min, max);
}

}  // namespace platform
