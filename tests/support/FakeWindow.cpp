// The memory window, display and devices.
#include "support/FakeWindow.h"

#include <cstring>

namespace testing_support {

namespace {

// Implements the display, keyboard and joystick over one shared FakeScreen. A test sets its fields
// to choose input and failures, and the fakes write back what was asked of them. Since they hold
// the screen by shared_ptr, changes made after a device was created still reach it, and the record
// outlives the window.
class FakeDisplay : public platform::Display {
 public:
  explicit FakeDisplay(std::shared_ptr<FakeScreen> screen) : screen_(std::move(screen)) {
    ++screen_->displaysAlive;
  }
  ~FakeDisplay() override { --screen_->displaysAlive; }
  bool SetMode(bool fullScreen, int32_t) override {
    // Failed attempts are counted too, but fullScreen changes only on success.
    ++screen_->setModeCalls;
    if (screen_->failSetMode) return false;
    screen_->fullScreen = fullScreen;
    return true;
  }
  bool DescribePrimary(int32_t* bitCount, uint32_t* greenMask) override {
    // A count of 2 lets two calls succeed and fails from the third on; a negative count never runs
    // down. On failure the outputs are left unwritten.
    if (screen_->failDescribe || screen_->describesBeforeFailing == 0) return false;
    if (screen_->describesBeforeFailing > 0) --screen_->describesBeforeFailing;
    *bitCount = screen_->bitCount;
    *greenMask = screen_->greenMask;
    return true;
  }
  bool Blit(const platform::Surface& source, const platform::Rect& sourceRect,
            const platform::Rect& destination) override {
    return Record(source, sourceRect, destination, true);
  }
  bool BlitFast(int32_t x, int32_t y, const platform::Surface& source,
                const platform::Rect& sourceRect) override {
    // The destination takes the source's size, so 320x240 at (10, 20) becomes {10, 20, 330, 260}.
    // The flag tells which call was used, not whether the sizes differ.
    return Record(source, sourceRect,
                  platform::Rect{x, y, x + sourceRect.Width(), y + sourceRect.Height()}, false);
  }

 private:
  bool Record(const platform::Surface& source, const platform::Rect& sourceRect,
              const platform::Rect& destination, bool scaled) {
    if (screen_->failBlit) return false;
    Presentation p;
    p.source = sourceRect;
    p.destination = destination;
    p.scaled = scaled;
    // The pixels are copied now, so later drawing on the surface cannot change what was presented.
    // Right and bottom are exclusive.
    for (int32_t y = sourceRect.top; y < sourceRect.bottom; ++y) {
      for (int32_t x = sourceRect.left; x < sourceRect.right; ++x) {
        p.pixels.push_back(source.PixelAt(x, y));
      }
    }
    screen_->presented.push_back(std::move(p));
    return true;
  }

  std::shared_ptr<FakeScreen> screen_;
};

}  // namespace

// Kept outside the unnamed namespace, since the header declares this class in testing_support;
// inside, it would be a different type.
class FakeKeyboard : public platform::KeyboardDevice {
 public:
  explicit FakeKeyboard(std::shared_ptr<FakeScreen> screen) : screen_(std::move(screen)) {}
  bool Acquire() override {
    ++screen_->keyboardAcquires;
    return true;
  }
  platform::DeviceResult GetState(uint8_t keys[256]) override {
    // The keys are copied even when keyboardResult reports a failure.
    std::memcpy(keys, screen_->keys, 256);
    return screen_->keyboardResult;
  }

 private:
  std::shared_ptr<FakeScreen> screen_;
};

class FakeJoystick : public platform::JoystickDevice {
 public:
  explicit FakeJoystick(std::shared_ptr<FakeScreen> screen) : screen_(std::move(screen)) {}
  bool SetAxisRange(int32_t min, int32_t max) override {
    screen_->axisMin = min;
    screen_->axisMax = max;
    return true;
  }
  bool Acquire() override {
    ++screen_->joystickAcquires;
    return true;
  }
  // Polling and reading have separate results, so a test can fail either step alone.
  platform::DeviceResult Poll() override { return screen_->pollResult; }
  platform::DeviceResult GetState(platform::JoystickState* state) override {
    *state = screen_->joystick;
    return screen_->joystickResult;
  }

 private:
  std::shared_ptr<FakeScreen> screen_;
};

std::unique_ptr<platform::Display> FakeWindow::CreateDisplay() {
  // Failure is reported as a null pointer, and displaysAlive stays unchanged because no display
  // was built.
  if (screen->failCreate) return nullptr;
  return std::make_unique<FakeDisplay>(screen);
}

std::unique_ptr<platform::KeyboardDevice> FakeWindow::CreateKeyboard() {
  if (!screen->hasKeyboard) return nullptr;
  return std::make_unique<FakeKeyboard>(screen);
}

std::unique_ptr<platform::JoystickDevice> FakeWindow::CreateFirstJoystick() {
  if (!screen->hasJoystick) return nullptr;
  return std::make_unique<FakeJoystick>(screen);
}

}  // namespace testing_support
