// The SDL back end under its dummy drivers: a gamepad plugged in after start-up is announced
// once, opened as the first joystick, and its stick and buttons reach the joystick state.
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/sdl/SdlPlatform.h"

namespace {

void Pump(platform::SdlHost* host, bool* changed) {
  bool quit = false;
  for (int i = 0; i < 100; ++i) {
    while (host->PollEvent(&quit)) {
      if (host->TakeInputDevicesChanged()) *changed = true;
    }
    SDL_Delay(1);
  }
}

TEST(SdlHotplug, APadPluggedInLaterIsAnnouncedAndRead) {
  platform::SdlOptions options;
  options.headless = true;
  std::unique_ptr<platform::SdlHost> host = platform::SdlHost::Start(options);
  ASSERT_TRUE(host->HasVideo()) << "the dummy video driver gives a window";
  // The game ignores pads while its window is in the background; the dummy window never has
  // the focus, so this test lets background input through.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  bool changed = false;
  Pump(host.get(), &changed);
  EXPECT_FALSE(changed) << "no device, no news";
  EXPECT_EQ(host->GetWindow()->CreateFirstJoystick(), nullptr);

  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 4, 0);
  ASSERT_GE(index, 0) << SDL_GetError();
  Pump(host.get(), &changed);
  EXPECT_TRUE(changed);
  EXPECT_FALSE(host->TakeInputDevicesChanged()) << "announced once";

  std::unique_ptr<platform::JoystickDevice> pad = host->GetWindow()->CreateFirstJoystick();
  ASSERT_NE(pad, nullptr);
  pad->SetAxisRange(-100, 100);
  SDL_Joystick* virtualPad = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
  ASSERT_NE(virtualPad, nullptr);
  SDL_JoystickSetVirtualAxis(virtualPad, 0, 32767);
  SDL_JoystickSetVirtualAxis(virtualPad, 1, -32768);
  SDL_JoystickSetVirtualButton(virtualPad, 0, 1);
  Pump(host.get(), &changed);
  ASSERT_EQ(pad->Poll(), platform::DeviceResult::Ok);
  platform::JoystickState state;
  ASSERT_EQ(pad->GetState(&state), platform::DeviceResult::Ok);
  EXPECT_EQ(state.lX, 100);
  EXPECT_EQ(state.lY, -100);
  EXPECT_NE(state.rgbButtons[0], 0);
  EXPECT_EQ(state.rgbButtons[1], 0);

  SDL_JoystickDetachVirtual(index);
  Pump(host.get(), &changed);
  EXPECT_NE(pad->Poll(), platform::DeviceResult::Ok) << "an unplugged pad no longer polls";
  pad.reset();
}

}  // namespace
