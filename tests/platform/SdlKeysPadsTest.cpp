// The SDL back end's key names and the player's gamepad mappings, under the dummy drivers: names
// reach the keyboard state's indices, and a plain joystick that SDL's own list does not know
// becomes a gamepad through the mapping file or SDL_GAMECONTROLLERCONFIG, its stick and d-pad
// both moving the ship.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "platform/sdl/SdlPlatform.h"

namespace {

TEST(SdlKeys, EveryNameOfSdlReachesItsOwnIndexAndTheDesignedKeysKeepTheirs) {
  platform::SdlOptions options;
  options.headless = true;
  std::unique_ptr<platform::SdlHost> host = platform::SdlHost::Start(options);
  platform::Window* window = host->GetWindow();
  struct Case {
    const char* name;
    int index;  // -1: no such key
  } cases[] = {{"Up", platform::KeyUp},
               {"down", platform::KeyDown},
               {"LEFT", platform::KeyLeft},
               {"Right", platform::KeyRight},
               {"Z", platform::KeyZ},
               {"x", platform::KeyX},
               {"C", platform::KeyC},
               {"Escape", platform::KeyEscape},
               {"A", 0x1E},
               {"Left Shift", 0x2A},
               {"Space", 0x39},
               {"Return", 0x1C},
               {"Keypad 8", 0x48},
               {"Keypad Enter", 0x9C},
               {"F12", 0x58},
               {"Right Ctrl", 0x9D},
               {"Nope", -1},
               {"", -1},
               {"AC Back", -1}};  // a key SDL knows and a PC keyboard has not
  for (const Case& c : cases) {
    uint8_t index = 0;
    const bool known = window->KeyIndex(c.name, &index);
    EXPECT_EQ(known, c.index >= 0) << c.name;
    if (known) {
      EXPECT_EQ(index, c.index) << c.name;
    }
  }
  // No two keys share an index: a button bound to one is never held by another.
  std::map<uint8_t, std::string> owner;
  int named = 0;
  for (int code = 0; code < SDL_NUM_SCANCODES; ++code) {
    const char* name = SDL_GetScancodeName(static_cast<SDL_Scancode>(code));
    uint8_t index = 0;
    // A name SDL gives two keys ("Return") stands for the first of them.
    if (!*name || SDL_GetScancodeFromName(name) != code || !window->KeyIndex(name, &index)) {
      continue;
    }
    ++named;
    const auto [it, fresh] = owner.emplace(index, name);
    EXPECT_TRUE(fresh) << name << " and " << it->second << " share " << int(index);
  }
  EXPECT_GE(named, 100) << "the whole of a PC keyboard";
}

// A virtual joystick as SDL's own list does not know it: two axes, four buttons, one hat.
int AttachPad() {
  SDL_VirtualJoystickDesc desc;
  SDL_zero(desc);
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
  desc.naxes = 2;
  desc.nbuttons = 4;
  desc.nhats = 1;
  desc.vendor_id = 0x1209;
  desc.product_id = 0x7e57;
  desc.name = "Veldrane test pad";
  return SDL_JoystickAttachVirtualEx(&desc);
}

std::string PadGuid() {
  SDL_Init(SDL_INIT_JOYSTICK);
  const int index = AttachPad();
  char text[64] = {};
  SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), text, sizeof text);
  SDL_JoystickDetachVirtual(index);
  SDL_Quit();
  return text;
}

void Pump(platform::SdlHost* host) {
  bool quit = false;
  for (int i = 0; i < 20; ++i) {
    while (host->PollEvent(&quit)) host->TakeInputDevicesChanged();
    SDL_Delay(1);
  }
}

TEST(SdlPads, ThePlayersMappingMakesAGamepadOfAPlainJoystick) {
  const std::string guid = PadGuid();
  ASSERT_FALSE(guid.empty());
  // Button 3 is A (button 1 of the game), the hat the d-pad.
  const std::string mapping = guid +
                              ",Veldrane test pad,a:b3,b:b2,x:b1,y:b0,leftx:a0,lefty:a1,"
                              "dpup:h0.1,dpright:h0.2,dpdown:h0.4,dpleft:h0.8,platform:" +
                              SDL_GetPlatform() + ",\n";
  char folder[] = "sdl-pads-test-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string file = std::string(folder) + "/gamecontrollerdb.txt";
  const std::string junk = std::string(folder) + "/junk.txt";
  std::ofstream(file) << "# the player's own\n" << mapping;
  std::ofstream(junk) << "not a mapping\n";

  struct Case {
    const char* name;
    std::string padMappings;
    const char* environment;
    bool gamepad;
    int fireButton;    // the pad's button that is the game's button 1
    const char* said;  // a part of what is said on stderr; null for nothing
  } cases[] = {
      {"no mapping: a plain joystick", "", nullptr, false, 0, nullptr},
      {"a missing file is no news", std::string(folder) + "/none.txt", nullptr, false, 0, nullptr},
      {"the player's file", file, nullptr, true, 3, nullptr},
      {"SDL_GAMECONTROLLERCONFIG", "", mapping.c_str(), true, 3, nullptr},
      {"a file with no mapping in it", junk, nullptr, false, 0, "holds no gamepad mapping"},
      {"a folder", folder, nullptr, false, 0, "is not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.environment) {
      setenv("SDL_GAMECONTROLLERCONFIG", c.environment, 1);
    } else {
      unsetenv("SDL_GAMECONTROLLERCONFIG");
    }
    platform::SdlOptions options;
    options.headless = true;
    options.padMappings = c.padMappings;
    testing::internal::CaptureStderr();
    std::unique_ptr<platform::SdlHost> host = platform::SdlHost::Start(options);
    const std::string said = testing::internal::GetCapturedStderr();
    if (c.said) {
      EXPECT_NE(said.find(c.said), std::string::npos) << said;
    } else {
      EXPECT_EQ(said, "");
    }
    // The dummy window never has the focus; the game reads pads only while its window has it.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    const int index = AttachPad();
    ASSERT_GE(index, 0) << SDL_GetError();
    Pump(host.get());
    EXPECT_EQ(SDL_IsGameController(index) == SDL_TRUE, c.gamepad);
    std::unique_ptr<platform::JoystickDevice> pad = host->GetWindow()->CreateFirstJoystick();
    ASSERT_NE(pad, nullptr);
    pad->SetAxisRange(-100, 100);
    SDL_Joystick* stick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
    ASSERT_NE(stick, nullptr);

    auto read = [&]() {
      Pump(host.get());
      platform::JoystickState state;
      EXPECT_EQ(pad->Poll(), platform::DeviceResult::Ok);
      EXPECT_EQ(pad->GetState(&state), platform::DeviceResult::Ok);
      return state;
    };
    SDL_JoystickSetVirtualButton(stick, static_cast<Uint8>(c.fireButton), 1);
    platform::JoystickState state = read();
    EXPECT_NE(state.rgbButtons[0], 0) << "the game's button 1";
    SDL_JoystickSetVirtualButton(stick, static_cast<Uint8>(c.fireButton), 0);
    // The stick moves...
    SDL_JoystickSetVirtualAxis(stick, 0, -32768);
    SDL_JoystickSetVirtualAxis(stick, 1, 32767);
    state = read();
    EXPECT_EQ(state.lX, -100);
    EXPECT_EQ(state.lY, 100);
    EXPECT_EQ(state.rgbButtons[0], 0);
    // ... and so does the d-pad, as far as the stick at its end.
    SDL_JoystickSetVirtualAxis(stick, 0, 0);
    SDL_JoystickSetVirtualAxis(stick, 1, 0);
    SDL_JoystickSetVirtualHat(stick, 0, SDL_HAT_RIGHTUP);
    state = read();
    EXPECT_EQ(state.lX, 100);
    EXPECT_EQ(state.lY, -100);

    pad.reset();
    SDL_JoystickDetachVirtual(index);
    host.reset();
  }
  unsetenv("SDL_GAMECONTROLLERCONFIG");
  std::remove(file.c_str());
  std::remove(junk.c_str());
  rmdir(folder);
}

}  // namespace
