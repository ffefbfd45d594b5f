// Command-line parsing with Debian's CLI11: --name VALUE and --name=VALUE both work.
#include "core/Options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <utility>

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

// FRAME:FILE; the file name may hold colons of its own.
bool ParseScreenshot(const std::string& text, Screenshot* shot) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos || colon + 1 >= text.size()) return false;
  if (!ParseInteger(text.substr(0, colon), 0, INT64_MAX, &shot->frame)) return false;
  shot->path = text.substr(colon + 1);
  return true;
}

// D,S,SE,BGM,EFFECT: difficulty and screen mode 0..2, SE, BGM and Effect 0..1.
bool ParseStartSettings(const std::string& text, GameSettings* settings) {
  constexpr int64_t Highest[5] = {2, 2, 1, 1, 1};
  int64_t values[5] = {};
  size_t from = 0, count = 0;
  for (; count < 5 && from <= text.size(); ++count) {
    size_t comma = text.find(',', from);
    if (comma == std::string::npos) comma = text.size();
    if (!ParseInteger(text.substr(from, comma - from), 0, Highest[count], &values[count])) break;
    from = comma + 1;
  }
  if (count != 5 || from != text.size() + 1) return false;
  settings->difficulty = static_cast<Difficulty>(values[0]);
  settings->screenMode = static_cast<ScreenMode>(values[1]);
  settings->soundOn = static_cast<uint8_t>(values[2]);
  settings->musicOn = static_cast<uint8_t>(values[3]);
  settings->effectsOn = static_cast<uint8_t>(values[4]);
  return true;
}

// CLI11 reads a few words otherwise than the game always has: "--seed=" gives it no value, so
// it takes the next word; "--headless=true" and "--headless={}" look like the bare flag; a value
// option with nothing after it throws (which the browser build cannot catch); "-hX" is -h and
// then -X. No word of argv can hold a NUL, so a NUL marks each such word on its way in and is
// taken out of every value that comes back. A flag's value with a NUL in it was written after an
// '='; a value of two NULs is the end of the line, reached by an option still wanting one.
constexpr char Mark = '\0';
const std::string LineEnd(2, Mark);

std::vector<std::string> MarkedWords(int argc, const char* const* argv) {
  std::vector<std::string> words{LineEnd};  // last to first, as CLI11 takes them
  for (int i = argc - 1; i > 0; --i) {
    std::string word = argv[i];
    if (word.rfind("--", 0) == 0 && word.find('=') != std::string::npos) {
      word += Mark;
    } else if (word.size() > 2 && word[0] == '-' && word[1] == 'h') {
      word.insert(1, 1, Mark);  // an unknown short option as a whole
    }
    words.push_back(std::move(word));
  }
  return words;
}

std::string Unmarked(std::string word) {
  word.erase(std::remove(word.begin(), word.end(), Mark), word.end());
  return word;
}

// Every option is handled as CLI11 meets it, so the first fault on the line is the one
// reported and nothing after it is applied, an unknown word included.
class Parser {
 public:
  explicit Parser(Options* options);
  bool Parse(int argc, const char* const* argv, std::string* error);

 private:
  // Sets a field; false when the value is refused.
  using Take = std::function<bool(const std::string& value)>;
  // names: CLI11's list, the long name last (it is the one messages give).
  void Flag(const std::string& names, std::function<void()> set);
  void Value(const std::string& name, const char* refusal, Take take);
  // No fault yet and no unknown word before the one at hand.
  bool Open() const { return error_.empty() && app_.remaining().empty(); }
  void OnWindow(const std::string& given);

  CLI::App app_;
  Options* options_;
  std::string error_;
};

void Parser::Flag(const std::string& names, std::function<void()> set) {
  const std::string name = names.substr(names.rfind(',') + 1);
  const CLI::callback_t seen = [this, name, set](const CLI::results_t& given) {
    if (!Open()) return true;
    if (given.back().find(Mark) != std::string::npos) {
      error_ = name + " takes no value";
    } else {
      set();
    }
    return true;
  };
  app_.add_option(names, seen)->expected(0)->trigger_on_parse();
}

void Parser::Value(const std::string& name, const char* refusal, Take take) {
  const CLI::callback_t seen = [this, name, refusal, take](const CLI::results_t& given) {
    if (!Open()) return true;
    if (given.back() == LineEnd) {
      error_ = name + " needs a value";
    } else if (!take(Unmarked(given.back()))) {
      error_ = refusal;
    }
    return true;
  };
  app_.add_option(name, seen)->trigger_on_parse();
}

// --window or --window=SCALE; the scale never comes from the next word.
void Parser::OnWindow(const std::string& given) {
  options_->windowed = true;
  options_->screenGiven = true;
  if (given.find(Mark) == std::string::npos) return;
  int64_t n = 0;
  if (!ParseInteger(Unmarked(given), 1, 8, &n)) {
    error_ = "--window: SCALE must be a whole number from 1 to 8";
    return;
  }
  options_->windowScale = static_cast<int32_t>(n);
  options_->windowScaleGiven = true;
}

Parser::Parser(Options* options) : options_(options) {
  app_.set_help_flag();  // ours is OptionsHelp, printed by the caller
  app_.allow_extras();   // unknown words are collected and reported in order
  Options* o = options;
  Flag("-h,--help", [o] { o->help = true; });
  Flag("--replays", [o] { o->listReplays = true; });
  const CLI::callback_t window = [this](const CLI::results_t& given) {
    if (Open()) OnWindow(given.back());
    return true;
  };
  app_.add_option("--window", window)->expected(0)->trigger_on_parse();
  Flag("--fullscreen", [o] {
    o->windowed = false;
    o->screenGiven = true;
  });
  Flag("--defaults", [o] { o->defaults = true; });
  Flag("--fill", [o] { o->fullScreenFill = true; });
  Flag("--no-vsync", [o] { o->vsync = false; });
  Flag("--no-focus-pause", [o] { o->pauseOnFocusLoss = false; });
  Flag("--headless", [o] { o->headless = true; });
  Flag("--autopilot", [o] { o->autopilot = true; });
  Flag("--no-wait", [o] { o->noWait = true; });
  Flag("--report-startup", [o] { o->reportStartup = true; });
  Value("--seed", "--seed: N must be a whole number from 0 to 4294967295",
        [o](const std::string& v) {
          int64_t n = 0;
          if (!ParseInteger(v, 0, UINT32_MAX, &n)) return false;
          o->seedGiven = true;
          o->seed = static_cast<uint32_t>(n);
          return true;
        });
  Value("--frames", "--frames: N must be a whole number of 0 or more",
        [o](const std::string& v) { return ParseInteger(v, 0, INT64_MAX, &o->frames); });
  Value("--screenshot", "--screenshot: expected FRAME:FILE, e.g. 0:title.bmp",
        [o](const std::string& v) {
          Screenshot shot;
          if (!ParseScreenshot(v, &shot)) return false;
          o->screenshots.push_back(shot);
          return true;
        });
  Value("--pixel-format", "--pixel-format: expected 555 or 565", [o](const std::string& v) {
    if (v != "565" && v != "555") return false;
    o->greenMask = v == "565" ? 0x7E0 : 0x3E0;
    return true;
  });
  const std::pair<const char*, std::string*> files[] = {{"--soundfont", &o->soundFont},
                                                        {"--input", &o->inputFile},
                                                        {"--trace", &o->traceFile},
                                                        {"--record", &o->recordFile},
                                                        {"--replay", &o->replayFile}};
  for (const auto& [name, field] : files) {
    Value(name, nullptr, [field = field](const std::string& v) {
      *field = v;
      return true;
    });
  }
  Value("--start-settings",
        "--start-settings: expected DIFFICULTY,SCREEN,SE,BGM,EFFECT, e.g. 1,0,1,1,0",
        [o](const std::string& v) {
          if (!ParseStartSettings(v, &o->startSettings)) return false;
          o->startSettingsGiven = true;
          return true;
        });
}

bool Parser::Parse(int argc, const char* const* argv, std::string* error) {
  app_.parse(MarkedWords(argc, argv));
  const std::vector<std::string> unknown = app_.remaining();
  if (error_.empty() && !unknown.empty() && unknown[0] != LineEnd) {
    std::string word = Unmarked(unknown[0]);
    if (word.rfind("--", 0) == 0) word = word.substr(0, word.find('='));
    error_ = "unknown option " + word + " (see --help)";
  }
  if (!error_.empty()) *error = error_;
  return error_.empty();
}

}  // namespace

bool ParseOptions(int argc, const char* const* argv, Options* options, std::string* error) {
  return Parser(options).Parse(argc, argv, error);
}
