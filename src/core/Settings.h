// The player's settings kept between runs: the option screen's five values, the window scale,
// the full-screen scaling, both volumes and the keyboard key of each button. They are read from
// and written to the text of an INI file here, in memory; where the file lives and how it is
// read and written is SettingsFile's part. Nothing here changes a frame: the game is handed the
// values it starts with, exactly as the command line hands it the screen mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "actors/GameSettings.h"
#include "input/Chinput.h"
#include "platform/Window.h"

// Whether this build reads and writes a settings file (the browser's does not: it has no INI
// parser and no folder of the player's to keep it in).
#if defined(__EMSCRIPTEN__)
constexpr bool SettingsFileSupported = false;
#else
constexpr bool SettingsFileSupported = true;
#endif

enum class FullScreenScaling : int32_t {
  Whole,  // the largest whole multiple of the picture that fits the screen
  Fill,   // as large as fits, its shape kept
};

struct Settings {
  static constexpr int32_t MinWindowScale = 1;
  static constexpr int32_t MaxWindowScale = 8;
  static constexpr int32_t MaxVolume = 100;

  // The option screen's five values; frameWait is not a setting and is neither read nor
  // written.
  GameSettings option;
  int32_t windowScale = 2;
  FullScreenScaling fullScreenScaling = FullScreenScaling::Whole;
  // 0 is silence, 100 the designed level; the gain is linear (50 halves every sample).
  int32_t soundVolume = MaxVolume;
  int32_t musicVolume = MaxVolume;
  // The back end's name of each button's key, in button order (Up, Down, Left, Right, Button1,
  // Button2, Button3).
  std::string keys[7] = {"Up", "Down", "Left", "Right", "Z", "X", "C"};
};

// What a settings text held that could not be used: the first few messages ("line 3: ...") and
// how many there were in all.
struct SettingsProblems {
  static constexpr size_t MaxKept = 8;
  std::vector<std::string> messages;
  size_t count = 0;

  void Add(std::string message);
  // One line for the player: the first problem and how many more there were; empty when none.
  std::string Summary() const;
};

// Reads INI text over `settings`: each value understood replaces the one there; anything else
// (an unknown key or section, a value out of range, a line too long or holding a NUL byte, a
// key given twice, a file cut short) is a problem, and the value it would have set stays.
// Never fails as a whole.
void ParseSettings(const char* text, size_t size, Settings* settings, SettingsProblems* problems);

// The file the game writes: every value with a comment on what it means and may be. Parsing it
// gives the same settings back.
std::string FormatSettings(const Settings& settings);

// The keyboard state index of each button's key, as the window's back end names keys. A name
// the back end does not know, or Escape (which quits), keeps the designed key of its button,
// its name in `settings` goes back to the designed one, and it is a problem.
KeyTable BindKeys(platform::Window* window, Settings* settings, SettingsProblems* problems);
