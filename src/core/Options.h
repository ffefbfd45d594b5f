// The command line. The original read none: with no options the game behaves exactly as
// designed, and everything here is opt-in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Screenshot {
  int64_t frame = 0;
  std::string path;
};

struct Options {
  bool help = false;
  bool windowed = false;
  int32_t windowScale = 2;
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
  bool autopilot = false;
};

// False with a message for the user when an option or its value is not understood.
bool ParseOptions(int argc, const char* const* argv, Options* options, std::string* error);

extern const char* const OptionsHelp;
