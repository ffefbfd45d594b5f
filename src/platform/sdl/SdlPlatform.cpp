// SDL2 window, display, keyboard and gamepad.
#include "platform/sdl/SdlPlatform.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/CHandle.h"
#include "platform/OutputFile.h"
#include "platform/Resources.h"

namespace platform {

namespace {

constexpr int32_t CanvasWidth = 320;
constexpr int32_t CanvasHeight = 240;
// SDL's whole community list of mappings is well under a megabyte.
constexpr size_t MaxPadMappingBytes = 4u << 20;

using WindowHandle = CHandle<SDL_Window, SDL_DestroyWindow>;
using RendererHandle = CHandle<SDL_Renderer, SDL_DestroyRenderer>;
using TextureHandle = CHandle<SDL_Texture, SDL_DestroyTexture>;
using ControllerHandle = CHandle<SDL_GameController, SDL_GameControllerClose>;
using JoystickHandle = CHandle<SDL_Joystick, SDL_JoystickClose>;

class SdlWindow;

class SdlDisplay : public Display {
 public:
  SdlDisplay(SdlWindow* owner, SDL_Window* window, RendererHandle renderer, uint32_t greenMask)
      : owner_(owner), window_(window), renderer_(std::move(renderer)), greenMask_(greenMask) {
    // Under the dummy driver nothing can be seen: scaling every frame into its invisible window
    // would cost most of a headless run, so the picture only goes to a pending capture.
    const char* driver = SDL_GetCurrentVideoDriver();
    invisible_ = driver && std::strcmp(driver, "dummy") == 0;
  }

  bool SetMode(bool fullScreen, int32_t bitsPerPixel) override;
  bool DescribePrimary(int32_t* bitCount, uint32_t* greenMask) override {
    *bitCount = 16;
    *greenMask = greenMask_;
    return true;
  }
  bool Blit(const Surface& source, const Rect& sourceRect, const Rect& destination) override;
  bool BlitFast(int32_t x, int32_t y, const Surface& source, const Rect& sourceRect) override {
    return Show(source, sourceRect, Rect{x, y, x + sourceRect.Width(), y + sourceRect.Height()});
  }

 private:
  bool Show(const Surface& source, const Rect& sourceRect, const Rect& target);

  SdlWindow* owner_;
  SDL_Window* window_;
  RendererHandle renderer_;
  TextureHandle texture_;  // released before the renderer that made it
  int32_t textureWidth_ = 0;
  int32_t textureHeight_ = 0;
  uint32_t greenMask_;
  bool fullScreen_ = false;
  bool invisible_ = false;
};

// Every key of a PC keyboard, by its place in the classic scan-code numbering that the
// keyboard state uses. The player's settings may bind any of them to a button.
constexpr struct {
  SDL_Scancode scancode;
  uint8_t key;
} KeyCodes[] = {
    {SDL_SCANCODE_ESCAPE, KeyEscape},
    {SDL_SCANCODE_1, 0x02},
    {SDL_SCANCODE_2, 0x03},
    {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05},
    {SDL_SCANCODE_5, 0x06},
    {SDL_SCANCODE_6, 0x07},
    {SDL_SCANCODE_7, 0x08},
    {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A},
    {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D},
    {SDL_SCANCODE_BACKSPACE, 0x0E},
    {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10},
    {SDL_SCANCODE_W, 0x11},
    {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14},
    {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_U, 0x16},
    {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {SDL_SCANCODE_RETURN, 0x1C},
    {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E},
    {SDL_SCANCODE_S, 0x1F},
    {SDL_SCANCODE_D, 0x20},
    {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22},
    {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_J, 0x24},
    {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_SEMICOLON, 0x27},
    {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_LSHIFT, 0x2A},
    {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_Z, KeyZ},
    {SDL_SCANCODE_X, KeyX},
    {SDL_SCANCODE_C, KeyC},
    {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_B, 0x30},
    {SDL_SCANCODE_N, 0x31},
    {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, 0x34},
    {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_RSHIFT, 0x36},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37},
    {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_CAPSLOCK, 0x3A},
    {SDL_SCANCODE_F1, 0x3B},
    {SDL_SCANCODE_F2, 0x3C},
    {SDL_SCANCODE_F3, 0x3D},
    {SDL_SCANCODE_F4, 0x3E},
    {SDL_SCANCODE_F5, 0x3F},
    {SDL_SCANCODE_F6, 0x40},
    {SDL_SCANCODE_F7, 0x41},
    {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9, 0x43},
    {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
    {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_KP_7, 0x47},
    {SDL_SCANCODE_KP_8, 0x48},
    {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, 0x4B},
    {SDL_SCANCODE_KP_5, 0x4C},
    {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_1, 0x4F},
    {SDL_SCANCODE_KP_2, 0x50},
    {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
    {SDL_SCANCODE_F11, 0x57},
    {SDL_SCANCODE_F12, 0x58},
    {SDL_SCANCODE_KP_ENTER, 0x9C},
    {SDL_SCANCODE_RCTRL, 0x9D},
    {SDL_SCANCODE_KP_DIVIDE, 0xB5},
    {SDL_SCANCODE_PRINTSCREEN, 0xB7},
    {SDL_SCANCODE_RALT, 0xB8},
    {SDL_SCANCODE_PAUSE, 0xC5},
    {SDL_SCANCODE_HOME, 0xC7},
    {SDL_SCANCODE_UP, KeyUp},
    {SDL_SCANCODE_PAGEUP, 0xC9},
    {SDL_SCANCODE_LEFT, KeyLeft},
    {SDL_SCANCODE_RIGHT, KeyRight},
    {SDL_SCANCODE_END, 0xCF},
    {SDL_SCANCODE_DOWN, KeyDown},
    {SDL_SCANCODE_PAGEDOWN, 0xD1},
    {SDL_SCANCODE_INSERT, 0xD2},
    {SDL_SCANCODE_DELETE, 0xD3},
    {SDL_SCANCODE_LGUI, 0xDB},
    {SDL_SCANCODE_RGUI, 0xDC},
    {SDL_SCANCODE_APPLICATION, 0xDD},
};

class SdlKeyboard : public KeyboardDevice {
 public:
  explicit SdlKeyboard(SDL_Window* window) : window_(window) {}
  bool Acquire() override { return true; }
  DeviceResult GetState(uint8_t keys[256]) override {
    std::memset(keys, 0, 256);
    // Keys typed into other programs are none of the game's business.
    if (SDL_GetKeyboardFocus() != window_) return DeviceResult::Ok;
    const Uint8* state = SDL_GetKeyboardState(nullptr);
    for (const auto& k : KeyCodes) {
      if (state[k.scancode]) keys[k.key] = 0x80;
    }
    return DeviceResult::Ok;
  }

 private:
  SDL_Window* window_;
};

class SdlJoystick : public JoystickDevice {
 public:
  SdlJoystick(ControllerHandle controller, JoystickHandle joystick)
      : controller_(std::move(controller)), joystick_(std::move(joystick)) {}
  bool SetAxisRange(int32_t min, int32_t max) override {
    min_ = min;
    max_ = max;
    return true;
  }
  bool Acquire() override { return true; }
  DeviceResult Poll() override {
    const bool attached = controller_ ? SDL_GameControllerGetAttached(controller_.get())
                                      : SDL_JoystickGetAttached(joystick_.get());
    return attached ? DeviceResult::Ok : DeviceResult::Failed;
  }
  DeviceResult GetState(JoystickState* state) override {
    *state = JoystickState();
    int32_t rawX = 0, rawY = 0;
    bool left = false, right = false, up = false, down = false;
    if (controller_) {
      rawX = SDL_GameControllerGetAxis(controller_.get(), SDL_CONTROLLER_AXIS_LEFTX);
      rawY = SDL_GameControllerGetAxis(controller_.get(), SDL_CONTROLLER_AXIS_LEFTY);
      left = SDL_GameControllerGetButton(controller_.get(), SDL_CONTROLLER_BUTTON_DPAD_LEFT);
      right = SDL_GameControllerGetButton(controller_.get(), SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
      up = SDL_GameControllerGetButton(controller_.get(), SDL_CONTROLLER_BUTTON_DPAD_UP);
      down = SDL_GameControllerGetButton(controller_.get(), SDL_CONTROLLER_BUTTON_DPAD_DOWN);
      state->rgbButtons[0] =
          SDL_GameControllerGetButton(controller_.get(), SDL_CONTROLLER_BUTTON_A) ? 0x80 : 0;
      state->rgbButtons[1] =
          SDL_GameControllerGetButton(controller_.get(), SDL_CONTROLLER_BUTTON_B) ? 0x80 : 0;
      state->rgbButtons[2] =
          SDL_GameControllerGetButton(controller_.get(), SDL_CONTROLLER_BUTTON_X) ? 0x80 : 0;
    } else {
      if (SDL_JoystickNumAxes(joystick_.get()) > 0) rawX = SDL_JoystickGetAxis(joystick_.get(), 0);
      if (SDL_JoystickNumAxes(joystick_.get()) > 1) rawY = SDL_JoystickGetAxis(joystick_.get(), 1);
      if (SDL_JoystickNumHats(joystick_.get()) > 0) {
        const Uint8 hat = SDL_JoystickGetHat(joystick_.get(), 0);
        left = hat & SDL_HAT_LEFT;
        right = hat & SDL_HAT_RIGHT;
        up = hat & SDL_HAT_UP;
        down = hat & SDL_HAT_DOWN;
      }
      const int buttons = std::min(SDL_JoystickNumButtons(joystick_.get()), 3);
      for (int i = 0; i < buttons; ++i) {
        state->rgbButtons[i] = SDL_JoystickGetButton(joystick_.get(), i) ? 0x80 : 0;
      }
    }
    state->lX = Scale(rawX);
    state->lY = Scale(rawY);
    // The d-pad counts as a full deflection of the stick.
    if (left) state->lX = min_;
    if (right) state->lX = max_;
    if (up) state->lY = min_;
    if (down) state->lY = max_;
    return DeviceResult::Ok;
  }

 private:
  int32_t Scale(int32_t raw) const {
    const int64_t span = static_cast<int64_t>(max_) - min_;
    const int64_t v = min_ + (static_cast<int64_t>(raw) + 32768) * span / 65535;
    return static_cast<int32_t>(std::clamp<int64_t>(v, min_, max_));
  }

  ControllerHandle controller_;
  JoystickHandle joystick_;
  int32_t min_ = -32768;
  int32_t max_ = 32767;
};

class SdlWindow : public Window {
 public:
  SdlWindow(WindowHandle window, const SdlOptions& options)
      : window_(std::move(window)), options_(options) {}

  std::unique_ptr<Display> CreateDisplay() override {
    if (!window_) return nullptr;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    RendererHandle renderer(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_ACCELERATED));
    if (!renderer) renderer.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE));
    if (!renderer) return nullptr;
    return std::make_unique<SdlDisplay>(this, window_.get(), std::move(renderer),
                                        options_.greenMask);
  }
  int32_t DesktopBitsPerPixel() override {
    SDL_DisplayMode mode;
    if (!window_ || SDL_GetDesktopDisplayMode(0, &mode) != 0) return 0;
    return static_cast<int32_t>(SDL_BITSPERPIXEL(mode.format));
  }
  bool GetWindowRect(Rect* rect) override {
    if (!window_) return false;
    int x, y, w, h;
    SDL_GetWindowPosition(window_.get(), &x, &y);
    SDL_GetWindowSize(window_.get(), &w, &h);
    *rect = Rect{x, y, x + w, y + h};
    return true;
  }
  bool MoveWindow(const Rect& rect) override {
    if (!window_) return false;
    SDL_SetWindowSize(window_.get(), rect.Width(), rect.Height());
    SDL_SetWindowPosition(window_.get(), rect.left, rect.top);
    return true;
  }
  bool GetClientRect(Rect* rect) override {
    if (!window_) return false;
    int w, h;
    SDL_GetWindowSize(window_.get(), &w, &h);
    *rect = Rect{0, 0, w, h};
    return true;
  }
  bool ClientToScreen(int32_t* x, int32_t* y) override {
    if (!window_) return false;
    int wx, wy;
    SDL_GetWindowPosition(window_.get(), &wx, &wy);
    *x += wx;
    *y += wy;
    return true;
  }
  int32_t ShowCursor(bool show) override {
    cursorCount_ += show ? 1 : -1;
    if (window_) SDL_ShowCursor(cursorCount_ >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return cursorCount_;
  }
  std::unique_ptr<KeyboardDevice> CreateKeyboard() override {
    if (options_.script) return options_.script->CreateKeyboard();
    if (!window_) return nullptr;
    return std::make_unique<SdlKeyboard>(window_.get());
  }
  std::unique_ptr<JoystickDevice> CreateFirstJoystick() override {
    if (options_.script) return nullptr;
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) return nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_IsGameController(i)) {
        if (ControllerHandle c{SDL_GameControllerOpen(i)}) {
          return std::make_unique<SdlJoystick>(std::move(c), nullptr);
        }
      }
      if (JoystickHandle j{SDL_JoystickOpen(i)}) {
        return std::make_unique<SdlJoystick>(nullptr, std::move(j));
      }
    }
    return nullptr;
  }
  bool KeyIndex(const std::string& name, uint8_t* index) override {
    // SDL's names of the keys by their place (a US layout's labels), without regard to case.
    const SDL_Scancode scancode = SDL_GetScancodeFromName(name.c_str());
    if (scancode == SDL_SCANCODE_UNKNOWN) return false;
    for (const auto& k : KeyCodes) {
      if (k.scancode == scancode) {
        *index = k.key;
        return true;
      }
    }
    return false;
  }

  // The window goes out of sight at once; the SDL window itself lives until the host ends,
  // after the game object has released its display.
  void Destroy() {
    if (window_) SDL_HideWindow(window_.get());
  }
  SDL_Window* Handle() const { return window_.get(); }
  int32_t Scale() const { return options_.windowScale; }

  void Capture() {
    captureWanted_ = true;
    captured_.clear();
  }
  bool TakeCapture(std::vector<uint8_t>* bmp) {
    const bool done = captureWanted_ && !captured_.empty();
    captureWanted_ = false;
    bmp->swap(captured_);
    captured_.clear();
    return done;
  }
  void OnPresented(const Surface& source, const Rect& sourceRect) {
    if (!captureWanted_ || !captured_.empty()) return;
    const uint8_t* first = source.Row(sourceRect.top) + static_cast<size_t>(sourceRect.left) * 2;
    if (!EncodeBitmap16(first, source.Pitch(), sourceRect.Width(), sourceRect.Height(),
                        source.GreenMask(), &captured_)) {
      captured_.clear();
    }
  }

 private:
  WindowHandle window_;
  SdlOptions options_;
  int32_t cursorCount_ = 0;
  bool captureWanted_ = false;
  std::vector<uint8_t> captured_;
};

bool SdlDisplay::SetMode(bool fullScreen, int32_t) {
  fullScreen_ = fullScreen;
  if (fullScreen) {
    // A window manager gives a full-screen window the whole display. Without one the window
    // keeps its size while SDL takes it to be the display's, and the picture drawn for the
    // display shows magnified in a corner of it: so the window covers the display first.
    const int index = SDL_GetWindowDisplayIndex(window_);
    SDL_Rect bounds;
    if (index >= 0 && SDL_GetDisplayBounds(index, &bounds) == 0) {
      SDL_SetWindowPosition(window_, bounds.x, bounds.y);
      SDL_SetWindowSize(window_, bounds.w, bounds.h);
    }
    if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return false;
    // Placed by Show on the output's size as it is at each presentation.
    return SDL_RenderSetLogicalSize(renderer_.get(), 0, 0) == 0;
  }
  if (SDL_SetWindowFullscreen(window_, 0) != 0) return false;
  const int scale = owner_->Scale();
  SDL_SetWindowSize(window_, CanvasWidth * scale, CanvasHeight * scale);
  return SDL_RenderSetLogicalSize(renderer_.get(), CanvasWidth * scale, CanvasHeight * scale) == 0;
}

bool SdlDisplay::Blit(const Surface& source, const Rect& sourceRect, const Rect& destination) {
  Rect target = destination;
  if (!fullScreen_) {
    // The destination comes in screen coordinates; the renderer draws in client pixels.
    int32_t x = 0, y = 0;
    owner_->ClientToScreen(&x, &y);
    target = Rect{destination.left - x, destination.top - y, destination.right - x,
                  destination.bottom - y};
  }
  return Show(source, sourceRect, target);
}

bool SdlDisplay::Show(const Surface& source, const Rect& sourceRect, const Rect& target) {
  const int32_t w = sourceRect.Width();
  const int32_t h = sourceRect.Height();
  if (w <= 0 || h <= 0 || sourceRect.left < 0 || sourceRect.top < 0 ||
      sourceRect.right > source.Width() || sourceRect.bottom > source.Height()) {
    return false;
  }
  if (invisible_) {
    owner_->OnPresented(source, sourceRect);
    return true;
  }
  if (!texture_ || w > textureWidth_ || h > textureHeight_) {
    texture_.reset();
    const Uint32 format = greenMask_ == 0x7E0 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB555;
    texture_.reset(SDL_CreateTexture(renderer_.get(), format, SDL_TEXTUREACCESS_STREAMING, w, h));
    if (!texture_) return false;
    textureWidth_ = w;
    textureHeight_ = h;
  }
  const SDL_Rect area{0, 0, w, h};
  const uint8_t* first = source.Row(sourceRect.top) + static_cast<size_t>(sourceRect.left) * 2;
  if (SDL_UpdateTexture(texture_.get(), &area, first, source.Pitch()) != 0) return false;
  SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
  SDL_RenderClear(renderer_.get());
  SDL_Rect to{target.left, target.top, target.Width(), target.Height()};
  if (fullScreen_) {
    // The output's size now: a window manager may still be resizing the window, or resize it
    // later.
    int outputWidth = 0, outputHeight = 0;
    if (SDL_GetRendererOutputSize(renderer_.get(), &outputWidth, &outputHeight) != 0) return false;
    const LogicalScreenPlacement p = PlaceLogicalScreen(outputWidth, outputHeight);
    to = SDL_Rect{p.x + target.left * p.scale, p.y + target.top * p.scale, target.Width() * p.scale,
                  target.Height() * p.scale};
  }
  if (SDL_RenderCopy(renderer_.get(), texture_.get(), &area, &to) != 0) return false;
  SDL_RenderPresent(renderer_.get());
  owner_->OnPresented(source, sourceRect);
  return true;
}

// The player's own gamepad mappings, in SDL's format, taken before any pad is opened. The file
// is optional: a missing one is no news; one that cannot be read, or that gives SDL nothing, is
// one line on stderr.
void LoadPadMappings(const std::string& path) {
  if (path.empty() || KindOf(path) == PathKind::Missing) return;
  std::vector<uint8_t> bytes;
  std::string why;
  if (!ReadRegularFile(path.c_str(), MaxPadMappingBytes, &bytes, &why)) {
    std::fprintf(stderr, "veldrane: cannot read the gamepad mappings %s: %s\n", path.c_str(),
                 why.c_str());
    return;
  }
  if (bytes.empty()) return;
  const int added = SDL_GameControllerAddMappingsFromRW(
      SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
  if (added < 0) {
    std::fprintf(stderr, "veldrane: cannot read the gamepad mappings %s: %s\n", path.c_str(),
                 SDL_GetError());
  } else if (added == 0) {
    std::fprintf(stderr,
                 "veldrane: %s holds no gamepad mapping SDL takes (each line needs "
                 "platform:%s)\n",
                 path.c_str(), SDL_GetPlatform());
  }
}

class SdlHostImpl : public SdlHost {
 public:
  explicit SdlHostImpl(const SdlOptions& options) : options_(options) {
    if (options.headless) {
      setenv("SDL_VIDEODRIVER", "dummy", 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "0");
    eventsReady_ = SDL_Init(SDL_INIT_EVENTS) == 0;
    WindowHandle handle;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
      handle.reset(SDL_CreateWindow("VELDRANE", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    CanvasWidth * options.windowScale,
                                    CanvasHeight * options.windowScale, SDL_WINDOW_SHOWN));
      if (!handle) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    if (!options.script && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
      LoadPadMappings(options.padMappings);
    }
    window_ = std::make_unique<SdlWindow>(std::move(handle), options);
  }
  ~SdlHostImpl() override {
    window_.reset();
    SDL_Quit();
  }

  Window* GetWindow() override { return window_.get(); }
  bool HasVideo() const override { return window_->Handle() != nullptr; }

  bool PollEvent(bool* quit) override {
    *quit = false;
    if (!eventsReady_) return false;
    SDL_Event event;
    if (!SDL_PollEvent(&event)) return false;
    switch (event.type) {
      case SDL_QUIT:
        *quit = true;
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) *quit = true;
        // The key's release goes to another window.
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) viewer_.fastHeld = false;
        break;
      case SDL_JOYDEVICEADDED:
      case SDL_CONTROLLERDEVICEADDED:
        if (!options_.script) devicesChanged_ = true;
        break;
      case SDL_KEYDOWN:
        // Escape is the one key the window itself acts on; every other key is swallowed here
        // (the game reads the keyboard's state, not its events), the viewer's noted.
        if (event.key.keysym.scancode == SDL_SCANCODE_ESCAPE) *quit = true;
        switch (event.key.keysym.sym) {
          case SDLK_p:
          case SDLK_SPACE:
            if (!event.key.repeat) ++viewer_.pausePresses;
            break;
          case SDLK_PERIOD:
          case SDLK_RIGHT:
            ++viewer_.stepPresses;
            break;
          case SDLK_TAB:
            viewer_.fastHeld = true;
            break;
          default:
            break;
        }
        break;
      case SDL_KEYUP:
        if (event.key.keysym.sym == SDLK_TAB) viewer_.fastHeld = false;
        break;
      default:
        break;
    }
    return true;
  }
  bool TakeInputDevicesChanged() override {
    const bool changed = devicesChanged_;
    devicesChanged_ = false;
    return changed;
  }
  void DestroyWindow() override { window_->Destroy(); }
  void CaptureNextPresent() override { window_->Capture(); }
  bool TakeCapture(std::vector<uint8_t>* bmp) override { return window_->TakeCapture(bmp); }
  ViewerKeys TakeViewerKeys() override {
    const ViewerKeys keys = viewer_;
    viewer_.pausePresses = 0;
    viewer_.stepPresses = 0;
    return keys;
  }

 private:
  SdlOptions options_;
  ViewerKeys viewer_;
  bool eventsReady_ = false;
  bool devicesChanged_ = false;
  std::unique_ptr<SdlWindow> window_;
};

}  // namespace

LogicalScreenPlacement PlaceLogicalScreen(int32_t outputWidth, int32_t outputHeight) {
  LogicalScreenPlacement p;
  p.scale = std::max(1, std::min(outputWidth / LogicalWidth, outputHeight / LogicalHeight));
  p.x = (outputWidth - LogicalWidth * p.scale) / 2;
  p.y = (outputHeight - LogicalHeight * p.scale) / 2;
  return p;
}

std::unique_ptr<SdlHost> SdlHost::Start(const SdlOptions& options) {
  return std::make_unique<SdlHostImpl>(options);
}

}  // namespace platform
