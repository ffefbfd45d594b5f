// The scratch game's window, keyboard and clock.
#include "pilot/ScratchGame.h"

#include <cstring>

#include "core/Game.h"
#include "core/GameState.h"
#include "platform/Clock.h"
#include "platform/InputDevice.h"
#include "platform/Window.h"

namespace pilot {

namespace {

// Runs a second game without a display, so that moves can be tried on a copy of the state. Restore
// loads that state; each Frame then stores the button bits in the window, and the keyboard created
// by that window turns them into key states when the game reads its input. This table gives the
// key of each bit, lowest bit first.
const uint8_t KeyCodes[7] = {platform::KeyUp,    platform::KeyDown, platform::KeyLeft,
                             platform::KeyRight, platform::KeyZ,    platform::KeyX,
                             platform::KeyC};

// The scratch game's keyboard: it holds whatever the search holds.
class PilotKeyboard : public platform::KeyboardDevice {
 public:
  explicit PilotKeyboard(const uint8_t* held) : held_(held) {}
  bool Acquire() override { return true; }
  platform::DeviceResult GetState(uint8_t keys[256]) override {
    std::memset(keys, 0, 256);
    // With 0x10 held, only bit 4 is set, so the entry for KeyZ becomes 0x80 and the rest stay 0.
    for (int i = 0; i < 7; ++i) {
      if (*held_ & (1u << i)) keys[KeyCodes[i]] = 0x80;
    }
    return platform::DeviceResult::Ok;
  }

 private:
  // Points at the window's own byte, so a new set of buttons shows at the next read; the window
  // must outlive the keyboard.
  const uint8_t* held_;
};

// Time stands still for the scratch game: it never waits between its frames.
class StillClock : public platform::Clock {
 public:
  int32_t NowMs() override { return 1000; }
  void SleepMs(int32_t) override {}
};

StillClock stillClock;

}  // namespace

// A window with a keyboard and no display.
class ScratchWindow : public platform::Window {
 public:
  std::unique_ptr<platform::Display> CreateDisplay() override { return nullptr; }
  int32_t DesktopBitsPerPixel() override { return 16; }
  bool GetWindowRect(platform::Rect* rect) override {
    *rect = platform::Rect{0, 0, 320, 240};
    return true;
  }
  bool MoveWindow(const platform::Rect&) override { return true; }
  bool GetClientRect(platform::Rect* rect) override { return GetWindowRect(rect); }
  bool ClientToScreen(int32_t*, int32_t*) override { return true; }
  int32_t ShowCursor(bool show) override { return cursor += show ? 1 : -1; }
  std::unique_ptr<platform::KeyboardDevice> CreateKeyboard() override {
    return std::make_unique<PilotKeyboard>(&held);
  }
  std::unique_ptr<platform::JoystickDevice> CreateFirstJoystick() override { return nullptr; }

  uint8_t held = 0;
  int32_t cursor = 0;
};

ScratchGame::ScratchGame() : window_(std::make_unique<ScratchWindow>()) {
  GameStart start;
  start.windowed = true;
  start.clock = &stillClock;
  start.silent = true;
  game_ = std::make_unique<Game>(window_.get(), start);
}

// Defined here, where ScratchWindow and Game are complete types, as the unique_ptr members need to
// delete them.
ScratchGame::~ScratchGame() = default;

void ScratchGame::Restore(const GameState& state) {
  game_->RestoreState(state);
  // Has to follow RestoreState, so that a wait setting restored with the state cannot stay in
  // force.
  game_->settings.frameWait = 0;
}

void ScratchGame::Frame(uint8_t buttons) {
  window_->held = buttons;
  game_->Frame();
}

}  // namespace pilot
