// The input layer: key mapping, joystick thresholds, the order of reads and lost devices.
#include <gtest/gtest.h>

#include <cstdint>

#include "input/Chinput.h"
#include "support/FakeWindow.h"

namespace {

using platform::DeviceResult;

// Tests call Create themselves because the fake window's devices have to be set up first. They
// then change the fake's key and joystick state and compare what Read returns.
class Input : public ::testing::Test {
 protected:
  ButtonState Read(bool* result = nullptr) {
    ButtonState b;
    // ReadButtons has to write each entry itself, released ones included, because a 9 left in
    // place fails the comparisons with 0 and 1.
    for (auto& v : b.buttons) v = 9;  // anything left over would show
    const bool r = input.ReadButtons(&b);
    if (result) *result = r;
    return b;
  }
  testing_support::FakeWindow window;
  Chinput input;
};

TEST_F(Input, KeysMapToTheSevenButtonsAndNothingElse) {
  ASSERT_TRUE(input.Create(&window));
  EXPECT_FALSE(input.joystickPresent);
  // A button of -1 matches no index, so all seven entries are expected to be 0 for that key.
  struct Case {
    uint8_t key;
    int32_t button;
  } cases[] = {{platform::KeyUp, Up},       {platform::KeyDown, Down}, {platform::KeyLeft, Left},
               {platform::KeyRight, Right}, {platform::KeyZ, Button1}, {platform::KeyX, Button2},
               {platform::KeyC, Button3},   {platform::KeyEscape, -1}, {0x1C, -1}};
  for (const Case& c : cases) {
    std::fill(std::begin(window.screen->keys), std::end(window.screen->keys), 0);
    window.screen->keys[c.key] = 0x80;
    const ButtonState b = Read();
    for (int32_t i = 0; i < 7; ++i)
      EXPECT_EQ(b[i], i == c.button ? 1 : 0) << int(c.key) << " " << i;
  }
  std::fill(std::begin(window.screen->keys), std::end(window.screen->keys), 0);
  // The value 1 lacks the high bit of 0x80 used above and still counts as held.
  window.screen->keys[platform::KeyLeft] = 1;
  window.screen->keys[platform::KeyRight] = 1;
  const ButtonState both = Read();
  EXPECT_EQ(both[Left], 1) << "opposite directions are both reported";
  EXPECT_EQ(both[Right], 1);
}

TEST_F(Input, BoundKeysReplaceTheDesignedOnesAndStayThroughANewCreate) {
  // W A S D, Left Shift, Space, and Button3 on Up's key beside Up itself.
  input.keys = KeyTable{{0x11, 0x1F, 0x1E, 0x20, 0x2A, 0x39, 0x11}};
  // The table was assigned before this call, so Create must not put the default keys back, neither
  // here nor on the second call.
  ASSERT_TRUE(input.Create(&window));
  window.screen->hasJoystick = true;
  ASSERT_TRUE(input.Create(&window)) << "as when a pad is plugged in";
  // Key 0x11 is bound twice and sets entries 0 and 6 together. The default keys Z and Up are no
  // longer in the table and set nothing.
  struct Case {
    uint8_t key;
    uint8_t expected[7];
  } cases[] = {{0x11, {1, 0, 0, 0, 0, 0, 1}}, {0x1F, {0, 1, 0, 0, 0, 0, 0}},
               {0x1E, {0, 0, 1, 0, 0, 0, 0}}, {0x20, {0, 0, 0, 1, 0, 0, 0}},
               {0x2A, {0, 0, 0, 0, 1, 0, 0}}, {0x39, {0, 0, 0, 0, 0, 1, 0}},
               {platform::KeyZ, {}},          {platform::KeyUp, {}}};
  for (const Case& c : cases) {
    std::fill(std::begin(window.screen->keys), std::end(window.screen->keys), 0);
    window.screen->keys[c.key] = 0x80;
    const ButtonState b = Read();
    for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(b[i], c.expected[i]) << int(c.key) << " " << i;
  }
  // The pad is read as before, whatever the keys.
  std::fill(std::begin(window.screen->keys), std::end(window.screen->keys), 0);
  window.screen->joystick.rgbButtons[0] = 0x80;
  window.screen->joystick.lX = -100;
  const ButtonState pad = Read();
  EXPECT_EQ(pad[Button1], 1);
  EXPECT_EQ(pad[Left], 1);
}

TEST_F(Input, JoystickAxesAreHeldBeyondHalfDeflectionAndOnlyAdd) {
  window.screen->hasJoystick = true;
  ASSERT_TRUE(input.Create(&window));
  ASSERT_TRUE(input.joystickPresent);
  // Create sets the axis range to -100 to 100, which puts half deflection at 50. The comparison is
  // strict: 50 is released and 51 is held.
  EXPECT_EQ(window.screen->axisMin, -100);
  EXPECT_EQ(window.screen->axisMax, 100);
  // A negative y means up and a positive y down, so (-100, 100) reports Left and Down together.
  struct Case {
    int32_t x, y;
    uint8_t up, down, left, right;
  } cases[] = {{-50, 0, 0, 0, 0, 0}, {50, 0, 0, 0, 0, 0},    {-51, 0, 0, 0, 1, 0},
               {51, 0, 0, 0, 0, 1},  {0, -51, 1, 0, 0, 0},   {0, 51, 0, 1, 0, 0},
               {0, -50, 0, 0, 0, 0}, {-100, 100, 0, 1, 1, 0}};
  for (const Case& c : cases) {
    window.screen->joystick = platform::JoystickState();
    window.screen->joystick.lX = c.x;
    window.screen->joystick.lY = c.y;
    const ButtonState b = Read();
    EXPECT_EQ(b[Up], c.up) << c.x << "," << c.y;
    EXPECT_EQ(b[Down], c.down) << c.x << "," << c.y;
    EXPECT_EQ(b[Left], c.left) << c.x << "," << c.y;
    EXPECT_EQ(b[Right], c.right) << c.x << "," << c.y;
  }
  window.screen->joystick = platform::JoystickState();
  window.screen->joystick.rgbButtons[0] = 0x80;
  // Entries 2 and 3 both set must give Button3 and leave Button2 released.
  window.screen->joystick.rgbButtons[2] = 1;
  window.screen->joystick.rgbButtons[3] = 1;
  window.screen->keys[platform::KeyUp] = 0x80;
  const ButtonState b = Read();
  EXPECT_EQ(b[Button1], 1);
  EXPECT_EQ(b[Button2], 0);
  EXPECT_EQ(b[Button3], 1);
  EXPECT_EQ(b[Up], 1) << "a centred joystick never clears what the keyboard set";
}

TEST_F(Input, AFailedPollKeepsTheKeyboardPartAndReportsFalse) {
  window.screen->hasJoystick = true;
  ASSERT_TRUE(input.Create(&window));
  window.screen->keys[platform::KeyZ] = 0x80;
  // Full deflection would report Right if the state were read, so a released Right shows that a
  // failed poll skips the joystick.
  window.screen->joystick.lX = 100;
  window.screen->pollResult = DeviceResult::Failed;
  bool result = true;
  const ButtonState b = Read(&result);
  EXPECT_FALSE(result);
  EXPECT_EQ(b[Button1], 1);
  EXPECT_EQ(b[Right], 0);
}

TEST_F(Input, ALostDeviceReadsReleasedForOneFrameAndIsAcquiredAgain) {
  window.screen->hasJoystick = true;
  ASSERT_TRUE(input.Create(&window));
  // Create may acquire the devices as well, so the later checks count from here and not from zero.
  const int32_t keyboardAcquires = window.screen->keyboardAcquires;
  const int32_t joystickAcquires = window.screen->joystickAcquires;
  window.screen->keys[platform::KeyZ] = 0x80;
  window.screen->joystick.rgbButtons[1] = 0x80;
  window.screen->keyboardResult = DeviceResult::InputLost;
  window.screen->joystickResult = DeviceResult::InputLost;
  // Z and the pad button are still down in the fake, yet they read as released because the device
  // is lost. This read also acquires each device once more, so the next one succeeds.
  const ButtonState lost = Read();
  EXPECT_EQ(lost[Button1], 0);
  EXPECT_EQ(lost[Button2], 0);
  EXPECT_EQ(window.screen->keyboardAcquires, keyboardAcquires + 1);
  EXPECT_EQ(window.screen->joystickAcquires, joystickAcquires + 1);
  window.screen->keyboardResult = DeviceResult::Ok;
  window.screen->joystickResult = DeviceResult::Ok;
  const ButtonState back = Read();
  EXPECT_EQ(back[Button1], 1);
  EXPECT_EQ(back[Button2], 1);
}

TEST_F(Input, WithoutASuccessfulCreateEveryReadIsFalseAndReleased) {
  bool result = true;
  // No Create has run yet. The read has to overwrite the 9s with 0 as well as return false.
  ButtonState b = Read(&result);
  EXPECT_FALSE(result);
  for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(b[i], 0);
  // Create fails without a keyboard, whereas a missing joystick is accepted. Reads after the
  // failed call behave as if Create had not been called.
  window.screen->hasKeyboard = false;
  EXPECT_FALSE(input.Create(&window));
  b = Read(&result);
  EXPECT_FALSE(result);
  EXPECT_FALSE(input.Create(nullptr));
}

// A replay tells a frame that read buttons by a change of the count; after 2^31 reads (weeks
// of play) it wraps instead of overflowing.
TEST_F(Input, TheReadCountWrapsAtItsLimit) {
  ASSERT_TRUE(input.Create(&window));
  // Each read adds one, so starting at the maximum makes the next read wrap. Signed overflow is
  // undefined in C++, so a plain signed increment would not do here.
  input.readCount = INT32_MAX;
  Read();
  EXPECT_EQ(input.readCount, INT32_MIN);
  Read();
  EXPECT_EQ(input.readCount, INT32_MIN + 1);
}

}  // namespace
