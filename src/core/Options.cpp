// Command-line parsing: --name VALUE and --name=VALUE both work.
#include "core/Options.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

const char* const OptionsHelp =
    "Usage: veldrane [OPTIONS]\n"
    "A 320x240 horizontal shoot-'em-up. Cursor keys move, Z fires and confirms, X changes the\n"
    "option formation, C takes the highlighted power-up, Escape quits.\n"
    "\n"
    "Options:\n"
    "  --help                  show this text and exit\n"
    "  --window[=SCALE]        start in a window, 320x240 times SCALE (1..8, default 2)\n"
    "  --fullscreen            start full screen, the picture doubled (the default)\n"
    "  --seed N                seed the random source with N instead of the time\n"
    "  --headless              no window and no sound device (SDL's dummy drivers)\n"
    "  --frames N              quit after N frames (a replay: check only its first N)\n"
    "  --no-wait               no frame pacing: run as fast as frames can be drawn\n"
    "  --screenshot FRAME:FILE save the picture presented in frame FRAME as a BMP (repeatable)\n"
    "  --pixel-format 555|565  the display's 16-bit layout (default 565)\n"
    "  --soundfont FILE        the General MIDI soundfont for the music\n"
    "  --input FILE            scripted buttons instead of keyboard and gamepad: lines\n"
    "                          \"T KEYS\", from frame T on hold KEYS (UDLRZXC, or - for none)\n"
    "  --trace FILE            write one line of game state after every frame\n"
    "  --record FILE           record the seed and the buttons of every frame as a replay,\n"
    "                          written as the game goes (to FILE.part while an old FILE stays)\n"
    "  --replay FILE           play a recorded replay back and verify it\n"
    "  --report-startup        print the milliseconds from process start to the first\n"
    "                          presented frame on stderr\n"
    "  --autopilot             the game plays itself from the title (with --record, a replay\n"
    "                          of the pilot's buttons)\n"
    "\n"
    "Exit codes: 0 done, 2 nothing played (bad option or file), 3 replay mismatch, 4 an output\n"
    "could not be written, 128+N ended by signal N with every output finished.\n";

namespace {

bool ParseInteger(const std::string& text, int64_t min, int64_t max, int64_t* out) {
  // strtoll would skip leading blanks but not trailing ones: refuse both alike.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != 0 || v < min || v > max) return false;
  *out = v;
  return true;
}

}  // namespace

bool ParseOptions(int argc, const char* const* argv, Options* options, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    bool hasValue = false;
    const size_t eq = arg.find('=');
    if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      hasValue = true;
    }
    auto takeValue = [&](std::string* out) {
      if (hasValue) {
        *out = value;
        return true;
      }
      if (i + 1 >= argc) {
        *error = arg + " needs a value";
        return false;
      }
      *out = argv[++i];
      return true;
    };
    auto noValue = [&]() {
      if (hasValue) *error = arg + " takes no value";
      return !hasValue;
    };
    std::string v;
    int64_t n = 0;
    if (arg == "--help" || arg == "-h") {
      if (!noValue()) return false;
      options->help = true;
    } else if (arg == "--window") {
      options->windowed = true;
      if (hasValue) {
        if (!ParseInteger(value, 1, 8, &n)) {
          *error = "--window: SCALE must be a whole number from 1 to 8";
          return false;
        }
        options->windowScale = static_cast<int32_t>(n);
      }
    } else if (arg == "--fullscreen") {
      if (!noValue()) return false;
      options->windowed = false;
    } else if (arg == "--seed") {
      if (!takeValue(&v)) return false;
      if (!ParseInteger(v, 0, UINT32_MAX, &n)) {
        *error = "--seed: N must be a whole number from 0 to 4294967295";
        return false;
      }
      options->seedGiven = true;
      options->seed = static_cast<uint32_t>(n);
    } else if (arg == "--headless") {
      if (!noValue()) return false;
      options->headless = true;
    } else if (arg == "--frames") {
      if (!takeValue(&v)) return false;
      if (!ParseInteger(v, 0, INT64_MAX, &n)) {
        *error = "--frames: N must be a whole number of 0 or more";
        return false;
      }
      options->frames = n;
    } else if (arg == "--autopilot") {
      if (!noValue()) return false;
      options->autopilot = true;
    } else if (arg == "--no-wait") {
      if (!noValue()) return false;
      options->noWait = true;
    } else if (arg == "--screenshot") {
      if (!takeValue(&v)) return false;
      const size_t colon = v.find(':');
      Screenshot shot;
      if (colon == std::string::npos || !ParseInteger(v.substr(0, colon), 0, INT64_MAX, &n) ||
          colon + 1 >= v.size()) {
        *error = "--screenshot: expected FRAME:FILE, e.g. 0:title.bmp";
        return false;
      }
      shot.frame = n;
      shot.path = v.substr(colon + 1);
      options->screenshots.push_back(shot);
    } else if (arg == "--pixel-format") {
      if (!takeValue(&v)) return false;
      if (v == "565") {
        options->greenMask = 0x7E0;
      } else if (v == "555") {
        options->greenMask = 0x3E0;
      } else {
        *error = "--pixel-format: expected 555 or 565";
        return false;
      }
    } else if (arg == "--soundfont") {
      if (!takeValue(&options->soundFont)) return false;
    } else if (arg == "--input") {
      if (!takeValue(&options->inputFile)) return false;
    } else if (arg == "--trace") {
      if (!takeValue(&options->traceFile)) return false;
    } else if (arg == "--record") {
      if (!takeValue(&options->recordFile)) return false;
    } else if (arg == "--replay") {
      if (!takeValue(&options->replayFile)) return false;
    } else if (arg == "--report-startup") {
      if (!noValue()) return false;
      options->reportStartup = true;
    } else {
      *error = "unknown option " + arg + " (see --help)";
      return false;
    }
  }
  return true;
}
