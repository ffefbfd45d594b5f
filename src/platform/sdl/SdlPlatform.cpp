// SDL2 window, display, keyboard and gamepad.
#include "platform/sdl/SdlPlatform.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/CHandle.h"
#include "platform/InputDevice.h"
#include "platform/OutputFile.h"
#include "platform/PresentCapture.h"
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
  SdlDisplay(SdlWindow* owner, RendererHandle renderer, uint32_t greenMask)
      : owner_(owner), renderer_(std::move(renderer)), greenMask_(greenMask) {
    // Under the dummy driver nothing can be seen: scaling every frame into its invisible window
    // would cost most of a headless run, so the picture only goes to a pending capture.
    const char* driver = SDL_GetCurrentVideoDriver();
    invisible_ = driver && std::strcmp(driver, "dummy") == 0;
  }
  ~SdlDisplay() override;

  bool SetMode(bool fullScreen, int32_t bitsPerPixel) override;
  bool DescribePrimary(int32_t* bitCount, uint32_t* greenMask) override {
    *bitCount = 16;
    *greenMask = greenMask_;
    return true;
  }
  // The back end places the picture itself (see Repaint); the game's destination only tells
  // the doubled full screen (scaled) from the unscaled one.
  bool Blit(const Surface& source, const Rect& sourceRect, const Rect&) override {
    return Show(source, sourceRect, false);
  }
  bool BlitFast(int32_t, int32_t, const Surface& source, const Rect& sourceRect) override {
    return Show(source, sourceRect, true);
  }

  // Draws the last picture again where it belongs on the output now, with the pause line over
  // it while paused, and presents it.
  void Repaint();

 private:
  bool Show(const Surface& source, const Rect& sourceRect, bool unscaled);
  void DrawBanner(const SDL_Rect& picture);

  SdlWindow* owner_;
  RendererHandle renderer_;
  TextureHandle texture_;  // the textures are released before the renderer that made them
  int32_t textureWidth_ = 0;
  int32_t textureHeight_ = 0;
  TextureHandle banner_;
  uint64_t bannerVersion_ = 0;
  uint32_t greenMask_;
  bool invisible_ = false;
  // The last picture: its size in the texture, and whether the game asked for it unscaled.
  int32_t shownWidth_ = 0;
  int32_t shownHeight_ = 0;
  bool unscaled_ = false;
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
    state->lX = ScaleAxis(rawX, min_, max_);
    state->lY = ScaleAxis(rawY, min_, max_);
    // The d-pad counts as a full deflection of the stick.
    if (left) state->lX = min_;
    if (right) state->lX = max_;
    if (up) state->lY = min_;
    if (down) state->lY = max_;
    return DeviceResult::Ok;
  }

 private:
  ControllerHandle controller_;
  JoystickHandle joystick_;
  int32_t min_ = -32768;
  int32_t max_ = 32767;
};

class SdlWindow : public Window {
 public:
  SdlWindow(WindowHandle window, const SdlOptions& options)
      : window_(std::move(window)),
        options_(options),
        windowedWidth_(CanvasWidth * options.windowScale),
        windowedHeight_(CanvasHeight * options.windowScale) {}

  std::unique_ptr<Display> CreateDisplay() override {
    if (!window_) return nullptr;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    // With vsync a present waits for the next refresh. The frame's mark is taken before the
    // present, so the wait comes out of the next frame's 26 ms and the rate stays the game's.
    const Uint32 vsync = options_.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    RendererHandle renderer(
        SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_ACCELERATED | vsync));
    if (!renderer)
      renderer.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE | vsync));
    if (!renderer) renderer.reset(SDL_CreateRenderer(window_.get(), -1, 0));
    if (!renderer) return nullptr;
    // Every picture is placed in output pixels by the display itself.
    SDL_RenderSetLogicalSize(renderer.get(), 0, 0);
    return std::make_unique<SdlDisplay>(this, std::move(renderer), options_.greenMask);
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

  // Full screen or the window, as the game's display asked for (`toGameMode`) or as Alt+Enter
  // switches it. The game never learns of a switch: its display, canvas and sheets stay as
  // they are, and only the picture's place on the screen changes.
  void ShowFullScreen(bool full, bool toGameMode) {
    if (!window_) return;
    if (toGameMode) {
      gameFull_ = full;
      windowedWidth_ = CanvasWidth * options_.windowScale;
      windowedHeight_ = CanvasHeight * options_.windowScale;
    }
    if (full) {
      if (!shownFull_) SDL_GetWindowSize(window_.get(), &windowedWidth_, &windowedHeight_);
      // A window manager gives a full-screen window the whole display. Without one the window
      // keeps its size while SDL takes it to be the display's: so it covers the display first.
      const int index = SDL_GetWindowDisplayIndex(window_.get());
      SDL_Rect bounds;
      if (index >= 0 && SDL_GetDisplayBounds(index, &bounds) == 0) {
        SDL_SetWindowPosition(window_.get(), bounds.x, bounds.y);
        SDL_SetWindowSize(window_.get(), bounds.w, bounds.h);
      }
      shownFull_ = SDL_SetWindowFullscreen(window_.get(), SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
    } else {
      SDL_SetWindowFullscreen(window_.get(), 0);
      shownFull_ = false;
      SDL_SetWindowSize(window_.get(), windowedWidth_, windowedHeight_);
      if (!toGameMode) {
        SDL_SetWindowPosition(window_.get(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
      }
    }
    // As the game's own switches set it (a re-creation sets it again from its count).
    SDL_ShowCursor(shownFull_ ? SDL_DISABLE : SDL_ENABLE);
  }
  void ToggleFullScreen() {
    ShowFullScreen(!shownFull_, false);
    Repaint();
  }
  bool GameFullScreen() const { return gameFull_; }
  bool ShownFullScreen() const { return shownFull_; }
  void Resized() {
    if (window_.get() && !shownFull_)
      SDL_GetWindowSize(window_.get(), &windowedWidth_, &windowedHeight_);
    Repaint();
  }
  Fit FitFor(bool unscaled) const {
    if (!shownFull_) return Fit::Whole;
    // The unscaled full screen stays pixel for pixel, unless Alt+Enter brought a windowed
    // game there.
    if (unscaled && gameFull_) return Fit::Unscaled;
    return options_.fullScreenFill ? Fit::Fill : Fit::Whole;
  }

  void SetDisplay(SdlDisplay* display) { display_ = display; }
  void ForgetDisplay(SdlDisplay* display) {
    if (display_ == display) display_ = nullptr;
  }
  void SetPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    Repaint();
  }
  bool Paused() const { return paused_; }
  void Repaint();

  // The pause line as 32-bit pixels with their cover, counted up at every change so that a
  // display knows when to upload it anew.
  void SetBanner(const Surface& banner) {
    bannerWidth_ = banner.Width();
    bannerHeight_ = banner.Height();
    banner_.assign(static_cast<size_t>(bannerWidth_) * bannerHeight_, 0);
    for (int32_t y = 0; y < bannerHeight_; ++y) {
      for (int32_t x = 0; x < bannerWidth_; ++x) {
        const uint32_t p = banner.PixelAt(x, y);
        if (p == 0) continue;
        const bool six = banner.GreenMask() == GreenMask565;
        const uint32_t r = ((p >> (six ? 11 : 10)) & 31) * 255 / 31;
        const uint32_t g = six ? ((p >> 5) & 63) * 255 / 63 : ((p >> 5) & 31) * 255 / 31;
        const uint32_t b = (p & 31) * 255 / 31;
        banner_[static_cast<size_t>(y) * bannerWidth_ + x] = 0xFF000000u | r << 16 | g << 8 | b;
      }
    }
    ++bannerVersion_;
  }
  const std::vector<uint32_t>& Banner(int32_t* width, int32_t* height, uint64_t* version) const {
    *width = bannerWidth_;
    *height = bannerHeight_;
    *version = bannerVersion_;
    return banner_;
  }

  PresentCapture& Capture() { return capture_; }

 private:
  WindowHandle window_;
  SdlOptions options_;
  int32_t cursorCount_ = 0;
  PresentCapture capture_;
  SdlDisplay* display_ = nullptr;
  bool gameFull_ = false;
  bool shownFull_ = false;
  int windowedWidth_;
  int windowedHeight_;
  bool paused_ = false;
  std::vector<uint32_t> banner_;
  int32_t bannerWidth_ = 0;
  int32_t bannerHeight_ = 0;
  uint64_t bannerVersion_ = 0;
};

void SdlWindow::Repaint() {
  if (display_) display_->Repaint();
}

SdlDisplay::~SdlDisplay() {
  owner_->ForgetDisplay(this);
}

bool SdlDisplay::SetMode(bool fullScreen, int32_t) {
  owner_->SetDisplay(this);
  owner_->ShowFullScreen(fullScreen, true);
  return !fullScreen || owner_->ShownFullScreen();
}

bool SdlDisplay::Show(const Surface& source, const Rect& sourceRect, bool unscaled) {
  const int32_t w = sourceRect.Width();
  const int32_t h = sourceRect.Height();
  if (w <= 0 || h <= 0 || sourceRect.left < 0 || sourceRect.top < 0 ||
      sourceRect.right > source.Width() || sourceRect.bottom > source.Height()) {
    return false;
  }
  if (invisible_) {
    owner_->Capture().OnPresented(source, sourceRect);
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
  shownWidth_ = w;
  shownHeight_ = h;
  unscaled_ = unscaled;
  Repaint();
  owner_->Capture().OnPresented(source, sourceRect);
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

void SdlDisplay::Repaint() {
  if (invisible_ || !texture_ || shownWidth_ == 0) return;
  // The output's size now: the player or a window manager may resize the window at any time.
  int outputWidth = 0, outputHeight = 0;
  if (SDL_GetRendererOutputSize(renderer_.get(), &outputWidth, &outputHeight) != 0) return;
  const Placement p =
      PlacePicture(outputWidth, outputHeight, shownWidth_, shownHeight_, owner_->FitFor(unscaled_));
  SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
  SDL_RenderClear(renderer_.get());
  const SDL_Rect area{0, 0, shownWidth_, shownHeight_};
  const SDL_Rect to{p.x, p.y, p.width, p.height};
  SDL_RenderCopy(renderer_.get(), texture_.get(), &area, &to);
  if (owner_->Paused()) DrawBanner(to);
  SDL_RenderPresent(renderer_.get());
}

void SdlDisplay::DrawBanner(const SDL_Rect& picture) {
  int32_t w = 0, h = 0;
  uint64_t version = 0;
  const std::vector<uint32_t>& pixels = owner_->Banner(&w, &h, &version);
  if (w <= 0 || h <= 0) return;
  if (!banner_ || version != bannerVersion_) {
    banner_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                    SDL_TEXTUREACCESS_STATIC, w, h));
    if (!banner_) return;
    SDL_SetTextureBlendMode(banner_.get(), SDL_BLENDMODE_BLEND);
    SDL_UpdateTexture(banner_.get(), nullptr, pixels.data(), w * 4);
    bannerVersion_ = version;
  }
  // The line at the picture's own scale, in the middle of a darkened band across it.
  const int32_t scaleX = std::max(1, picture.w / CanvasWidth);
  const int32_t scaleY = std::max(1, picture.h / CanvasHeight);
  const int32_t bandHeight = (h + 8) * scaleY;
  const SDL_Rect band{picture.x, picture.y + (picture.h - bandHeight) / 2, picture.w, bandHeight};
  SDL_SetRenderDrawBlendMode(renderer_.get(), SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 160);
  SDL_RenderFillRect(renderer_.get(), &band);
  SDL_SetRenderDrawBlendMode(renderer_.get(), SDL_BLENDMODE_NONE);
  const SDL_Rect line{picture.x + (picture.w - w * scaleX) / 2,
                      picture.y + (picture.h - h * scaleY) / 2, w * scaleX, h * scaleY};
  SDL_RenderCopy(renderer_.get(), banner_.get(), nullptr, &line);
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
                                    CanvasHeight * options.windowScale,
                                    SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE));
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
        switch (event.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            *quit = true;
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            if (FocusPauses()) focusPaused_ = true;
            // The key's release goes to another window.
            viewer_.fastHeld = false;
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            focusPaused_ = false;
            break;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            window_->Resized();
            break;
          case SDL_WINDOWEVENT_EXPOSED:
            if (Paused()) window_->Repaint();
            break;
          default:
            break;
        }
        break;
      case SDL_JOYDEVICEADDED:
      case SDL_CONTROLLERDEVICEADDED:
        if (!options_.script) devicesChanged_ = true;
        break;
      case SDL_KEYUP:
        if (event.key.keysym.sym == SDLK_TAB) viewer_.fastHeld = false;
        break;
      case SDL_CONTROLLERBUTTONDOWN:
        if (event.cbutton.button == SDL_CONTROLLER_BUTTON_START) playerPaused_ = !playerPaused_;
        break;
      case SDL_KEYDOWN: {
        // Escape, the full-screen switch and pause are the keys the window itself acts on;
        // every other key is swallowed here (the game reads the keyboard's state, not its
        // events, and none of these is one of its buttons).
        const SDL_Scancode key = event.key.keysym.scancode;
        if (key == SDL_SCANCODE_ESCAPE) *quit = true;
        // The keys of a replay's viewer, noted for it.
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
        if (event.key.repeat) break;
        if (key == SDL_SCANCODE_F11 ||
            ((key == SDL_SCANCODE_RETURN || key == SDL_SCANCODE_KP_ENTER) &&
             (event.key.keysym.mod & KMOD_ALT))) {
          window_->ToggleFullScreen();
        }
        if (key == SDL_SCANCODE_P || key == SDL_SCANCODE_PAUSE) playerPaused_ = !playerPaused_;
        break;
      }
      default:
        break;
    }
    window_->SetPaused(Paused());
    return true;
  }
  bool Paused() const override { return playerPaused_ || focusPaused_; }
  void WaitEvent(int32_t ms) override {
    if (eventsReady_) SDL_WaitEventTimeout(nullptr, ms);
  }
  void SetPauseBanner(const Surface& banner) override { window_->SetBanner(banner); }
  bool TakeInputDevicesChanged() override {
    const bool changed = devicesChanged_;
    devicesChanged_ = false;
    return changed;
  }
  void DestroyWindow() override { window_->Destroy(); }
  void CaptureNextPresent() override { window_->Capture().Request(); }
  bool TakeCapture(std::vector<uint8_t>* bmp) override { return window_->Capture().Take(bmp); }
  ViewerKeys TakeViewerKeys() override {
    const ViewerKeys keys = viewer_;
    viewer_.pausePresses = 0;
    viewer_.stepPresses = 0;
    return keys;
  }

 private:
  // Losing the focus pauses only a game a player is at: never one driven by a script.
  bool FocusPauses() const {
    return options_.pauseOnFocusLoss && !options_.headless && !options_.script && HasVideo();
  }

  SdlOptions options_;
  ViewerKeys viewer_;
  bool eventsReady_ = false;
  bool devicesChanged_ = false;
  bool playerPaused_ = false;
  bool focusPaused_ = false;
  std::unique_ptr<SdlWindow> window_;
};

}  // namespace

Placement PlacePicture(int32_t outputWidth, int32_t outputHeight, int32_t pictureWidth,
                       int32_t pictureHeight, Fit fit) {
  Placement p;
  p.width = pictureWidth;
  p.height = pictureHeight;
  if (pictureWidth <= 0 || pictureHeight <= 0) return p;
  if (fit == Fit::Whole) {
    const int32_t scale =
        std::max(1, std::min(outputWidth / pictureWidth, outputHeight / pictureHeight));
    p.width = pictureWidth * scale;
    p.height = pictureHeight * scale;
  } else if (fit == Fit::Fill && outputWidth > 0 && outputHeight > 0) {
    // The side that runs out first decides; the other is rounded to the nearest pixel.
    const int64_t byWidth = static_cast<int64_t>(outputWidth) * pictureHeight;
    const int64_t byHeight = static_cast<int64_t>(outputHeight) * pictureWidth;
    if (byWidth <= byHeight) {
      p.width = outputWidth;
      p.height = static_cast<int32_t>((2 * byWidth + pictureWidth) / (2 * pictureWidth));
    } else {
      p.height = outputHeight;
      p.width = static_cast<int32_t>((2 * byHeight + pictureHeight) / (2 * pictureHeight));
    }
  }
  p.x = (outputWidth - p.width) / 2;
  p.y = (outputHeight - p.height) / 2;
  return p;
}

std::unique_ptr<SdlHost> SdlHost::Start(const SdlOptions& options) {
  return std::make_unique<SdlHostImpl>(options);
}

}  // namespace platform
