// The command line. The original read none: with no options the game behaves exactly as
// designed, and everything here is opt-in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "actors/GameSettings.h"

struct Screenshot {
  int64_t frame = 0;
  std::string path;
};

struct Options {
  bool help = false;
  bool listReplays = false;
  bool windowed = false;
  bool screenGiven = false;  // --window or --fullscreen: the settings' screen mode gives way
  int32_t windowScale = 2;
  bool windowScaleGiven = false;
  bool defaults = false;  // neither read nor write the player's settings
  bool seedGiven = false;
  uint32_t seed = 0;
  bool headless = false;
  int64_t frames = -1;  // -1: run until quit
  bool noWait = false;
  std::vector<Screenshot> screenshots;
  uint32_t greenMask = 0x7E0;
  std::string soundFont;
  std::string inputFile;
  std::string traceFile;
  std::string recordFile;
  std::string replayFile;
  bool reportStartup = false;
  // Tests only, not in --help: the settings before the first frame, in the option screen's
  // order (--start-settings D,S,SE,BGM,EFFECT), until they come from the player's own file.
  bool startSettingsGiven = false;
  GameSettings startSettings;
  bool fullScreenFill = false;
  bool vsync = true;
  bool pauseOnFocusLoss = true;
  bool autopilot = false;
};

// False with a message for the user when an option or its value is not understood.
bool ParseOptions(int argc, const char* const* argv, Options* options, std::string* error);

extern const char* const OptionsHelp;
