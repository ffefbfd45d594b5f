// Command-line parsing: --name VALUE and --name=VALUE both work.
#include "core/Options.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

const char* const OptionsHelp =
    "Usage: veldrane [OPTIONS]\n"
    "A 320x240 horizontal shoot-'em-up. Cursor keys move, Z fires and confirms, X changes the\n"
    "option formation, C takes the highlighted power-up, Escape quits. P, Pause or a gamepad's\n"
    "Start pauses and resumes (so does leaving the window); Alt+Enter or F11 switches between\n"
    "full screen and the window, which can be resized freely.\n"
    "\n"
    "Options:\n"
    "  --help                  show this text and exit\n"
    "  --window[=SCALE]        start in a window, 320x240 times SCALE (1..8; default: the\n"
    "                          settings' window_scale, 2)\n"
    "  --fullscreen            start full screen at the largest whole scale (the designed\n"
    "                          start, doubled, on a 640x480 screen)\n"
    "  --fill                  full screen fills the screen, 4:3 kept (pixels uneven)\n"
    "  --no-vsync              present at once instead of at the display's next refresh\n"
    "  --no-focus-pause        go on playing when the window loses the focus\n"
    "  --defaults              start with the designed settings; read and write no settings\n"
    "                          file (see below)\n"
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
    "  --record FILE           record the seed, the starting settings and the buttons of\n"
    "                          every frame as a replay, written as the game goes (to FILE.part\n"
    "                          while an old FILE stays); the game is then not kept among your\n"
    "                          replays\n"
    "  --replay FILE           play a recorded replay back and verify it; in a window P or\n"
    "                          Space pauses, period or Right steps one frame while paused, Tab\n"
    "                          held runs it without frame pacing\n"
    "  --replays               list the games kept in $XDG_DATA_HOME/veldrane/replays (or\n"
    "                          ~/.local/share/veldrane/replays), newest first, and exit\n"
    "  --report-startup        print the milliseconds from process start to the first\n"
    "                          presented frame on stderr\n"
    "  --autopilot             the game plays itself from the title (with --record, a replay\n"
    "                          of the pilot's buttons)\n"
    "\n"
    "Every game played is kept as a replay in that folder, the last 20 and the best-scoring\n"
    "one; runs with --headless, --replay, --record or --defaults keep nothing.\n"
    "Settings: $XDG_CONFIG_HOME/veldrane/settings.ini (~/.config/veldrane/settings.ini)\n"
    "keeps the option screen's values, the window scale, the volumes and the keys; it is\n"
    "written on leaving the option screen with Return and at the end. --window and\n"
    "--fullscreen win over it for the run. Gamepad mappings: gamecontrollerdb.txt beside it.\n"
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
    } else if (arg == "--replays") {
      if (!noValue()) return false;
      options->listReplays = true;
    } else if (arg == "--window") {
      options->windowed = true;
      options->screenGiven = true;
      if (hasValue) {
        if (!ParseInteger(value, 1, 8, &n)) {
          *error = "--window: SCALE must be a whole number from 1 to 8";
          return false;
        }
        options->windowScale = static_cast<int32_t>(n);
        options->windowScaleGiven = true;
      }
    } else if (arg == "--fullscreen") {
      if (!noValue()) return false;
      options->windowed = false;
      options->screenGiven = true;
    } else if (arg == "--defaults") {
      if (!noValue()) return false;
      options->defaults = true;
    } else if (arg == "--fill") {
      if (!noValue()) return false;
      options->fullScreenFill = true;
    } else if (arg == "--no-vsync") {
      if (!noValue()) return false;
      options->vsync = false;
    } else if (arg == "--no-focus-pause") {
      if (!noValue()) return false;
      options->pauseOnFocusLoss = false;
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
    } else if (arg == "--start-settings") {
      if (!takeValue(&v)) return false;
      // Difficulty and screen mode 0..2, SE, BGM and Effect 0..1.
      constexpr int64_t Highest[5] = {2, 2, 1, 1, 1};
      int64_t values[5] = {};
      size_t from = 0, count = 0;
      for (; count < 5 && from <= v.size(); ++count) {
        size_t comma = v.find(',', from);
        if (comma == std::string::npos) comma = v.size();
        if (!ParseInteger(v.substr(from, comma - from), 0, Highest[count], &values[count])) break;
        from = comma + 1;
      }
      if (count != 5 || from != v.size() + 1) {
        *error = "--start-settings: expected DIFFICULTY,SCREEN,SE,BGM,EFFECT, e.g. 1,0,1,1,0";
        return false;
      }
      options->startSettingsGiven = true;
      options->startSettings.difficulty = static_cast<Difficulty>(values[0]);
      options->startSettings.screenMode = static_cast<ScreenMode>(values[1]);
      options->startSettings.soundOn = static_cast<uint8_t>(values[2]);
      options->startSettings.musicOn = static_cast<uint8_t>(values[3]);
      options->startSettings.effectsOn = static_cast<uint8_t>(values[4]);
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
