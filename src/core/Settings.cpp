// The settings file's text: one table of every setting, read through Debian's inih and written
// back with a comment for each value.
#include "core/Settings.h"

#include <strings.h>

#include <cstring>

#if !defined(__EMSCRIPTEN__)
#include <ini.h>
#endif

namespace {

constexpr const char* Header = "; VELDRANE settings";
constexpr const char* EndLine = "; end of the settings";

constexpr const char* Difficulties[] = {"easy", "normal", "hard", nullptr};
constexpr const char* Screens[] = {"fullscreen", "fullscreen-unscaled", "window", nullptr};
constexpr const char* Switches[] = {"off", "on", nullptr};
constexpr const char* Scalings[] = {"whole", "fill", nullptr};

// One setting: where it stands in the file, the values it takes (words, numbered in order, or a
// range of whole numbers), and how it is reached in the record. A key field names a button's
// key instead.
struct Field {
  const char* section;
  const char* name;
  const char* comment;
  const char* const* words;  // null for a number or a key
  int32_t min, max;
  int32_t button;  // >= 0: the key of that button
  int32_t (*get)(const Settings&);
  void (*set)(Settings*, int32_t);
};

int32_t NoGet(const Settings&) {
  return 0;
}
void NoSet(Settings*, int32_t) {}

constexpr const char* KeyComment = nullptr;

const Field Fields[] = {
    {"option", "difficulty", "easy, normal or hard", Difficulties, 0, 2, -1,
     [](const Settings& s) { return static_cast<int32_t>(s.option.difficulty); },
     [](Settings* s, int32_t v) { s->option.difficulty = static_cast<Difficulty>(v); }},
    {"option", "screen",
     "fullscreen (the picture doubled), fullscreen-unscaled or window (the window\n; is offered "
     "on the option screen only on a 16-bit desktop)",
     Screens, 0, 2, -1, [](const Settings& s) { return static_cast<int32_t>(s.option.screenMode); },
     [](Settings* s, int32_t v) { s->option.screenMode = static_cast<ScreenMode>(v); }},
    {"option", "se", "sound effects: on or off", Switches, 0, 1, -1,
     [](const Settings& s) { return static_cast<int32_t>(s.option.soundOn); },
     [](Settings* s, int32_t v) { s->option.soundOn = static_cast<uint8_t>(v); }},
    {"option", "bgm", "music: on or off", Switches, 0, 1, -1,
     [](const Settings& s) { return static_cast<int32_t>(s.option.musicOn); },
     [](Settings* s, int32_t v) { s->option.musicOn = static_cast<uint8_t>(v); }},
    {"option", "effect", "trails and exploding rings: on or off", Switches, 0, 1, -1,
     [](const Settings& s) { return static_cast<int32_t>(s.option.effectsOn); },
     [](Settings* s, int32_t v) { s->option.effectsOn = static_cast<uint8_t>(v); }},
    {"display", "window_scale", "the window is 320x240 times this, 1 to 8", nullptr,
     Settings::MinWindowScale, Settings::MaxWindowScale, -1,
     [](const Settings& s) { return s.windowScale; },
     [](Settings* s, int32_t v) { s->windowScale = v; }},
    {"display", "fullscreen_scaling",
     "whole (the largest whole multiple of the picture that fits the screen) or\n; fill (as "
     "large as fits, its shape kept)",
     Scalings, 0, 1, -1,
     [](const Settings& s) { return static_cast<int32_t>(s.fullScreenScaling); },
     [](Settings* s, int32_t v) { s->fullScreenScaling = static_cast<FullScreenScaling>(v); }},
    {"volume", "se", "sound effects, 0 (silent) to 100 (as designed); 50 halves every sample",
     nullptr, 0, Settings::MaxVolume, -1, [](const Settings& s) { return s.soundVolume; },
     [](Settings* s, int32_t v) { s->soundVolume = v; }},
    {"volume", "bgm", "music, 0 (silent) to 100 (as designed)", nullptr, 0, Settings::MaxVolume, -1,
     [](const Settings& s) { return s.musicVolume; },
     [](Settings* s, int32_t v) { s->musicVolume = v; }},
    {"keys", "up", KeyComment, nullptr, 0, 0, Up, NoGet, NoSet},
    {"keys", "down", KeyComment, nullptr, 0, 0, Down, NoGet, NoSet},
    {"keys", "left", KeyComment, nullptr, 0, 0, Left, NoGet, NoSet},
    {"keys", "right", KeyComment, nullptr, 0, 0, Right, NoGet, NoSet},
    {"keys", "button1", KeyComment, nullptr, 0, 0, Button1, NoGet, NoSet},
    {"keys", "button2", KeyComment, nullptr, 0, 0, Button2, NoGet, NoSet},
    {"keys", "button3", KeyComment, nullptr, 0, 0, Button3, NoGet, NoSet},
};
constexpr size_t FieldCount = sizeof Fields / sizeof Fields[0];
static_assert(FieldCount <= 32, "one bit each in ParseState::seen");

const char* ButtonName(int32_t button) {
  for (const Field& f : Fields) {
    if (f.button == button) return f.name;
  }
  return "?";
}

#if !defined(__EMSCRIPTEN__)

std::string Words(const char* const* words) {
  std::string list;
  for (int32_t i = 0; words[i]; ++i) {
    if (i > 0) list += words[i + 1] ? ", " : " or ";
    list += words[i];
  }
  return list;
}

std::string LineText(int32_t line) {
  return "line " + std::to_string(line) + ": ";
}

// A whole number of at most nine digits, so that nothing can overflow; a longer one is out of
// any range here anyway.
bool ParseNumber(const char* text, int64_t* out) {
  const char* p = text;
  const bool negative = *p == '-';
  if (negative) ++p;
  if (!*p) return false;
  int64_t v = 0;
  int32_t digits = 0;
  for (; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    if (++digits > 9) {
      v = INT64_MAX / 2;
      continue;
    }
    v = v * 10 + (*p - '0');
  }
  *out = negative ? -v : v;
  return true;
}

bool ValidKeyName(const char* name) {
  const size_t n = std::strlen(name);
  if (n == 0 || n > 32) return false;
  for (size_t i = 0; i < n; ++i) {
    if (name[i] < 0x20 || name[i] > 0x7E) return false;
  }
  return true;
}

struct ParseState {
  Settings* settings;
  SettingsProblems* problems;
  const char* text;
  size_t size;
  size_t pos = 0;
  int32_t line = 0;
  uint32_t seen = 0;
  // Whether the line last read must reach the handler (it is neither blank, a comment nor a
  // section), and whether it did.
  bool wantsHandler = false;
  bool handled = false;
  // The first line found here that inih cannot parse: the one its result names, if all is well.
  int32_t firstSyntaxLine = 0;

  void Problem(const std::string& message) { problems->Add(LineText(line) + message); }
  void SyntaxProblem(const std::string& message) {
    Problem(message);
    if (firstSyntaxLine == 0) firstSyntaxLine = line;
  }
  // The line before was meant as a setting but the parser could not take it apart.
  void CheckHandled() {
    if (wantsHandler && !handled) SyntaxProblem("not a setting (expected name = value)");
    wantsHandler = false;
  }
};

void TakeValue(ParseState* s, const char* section, const char* name, const char* value) {
  if (!*section) {
    s->Problem(std::string(name) + " stands before any [section]");
    return;
  }
  size_t index = 0;
  while (index < FieldCount && (strcasecmp(Fields[index].section, section) != 0 ||
                                strcasecmp(Fields[index].name, name) != 0)) {
    ++index;
  }
  if (index == FieldCount) {
    s->Problem("[" + std::string(section) + "] " + name + " is no setting of the game");
    return;
  }
  const Field& f = Fields[index];
  const std::string what = "[" + std::string(f.section) + "] " + f.name;
  if (f.button >= 0) {
    if (!ValidKeyName(value)) {
      s->Problem(what + ": expected a key's name, such as Z, Left Shift or Space");
      return;
    }
  } else if (f.words) {
    int32_t v = 0;
    while (f.words[v] && strcasecmp(f.words[v], value) != 0) ++v;
    if (!f.words[v]) {
      s->Problem(what + ": expected " + Words(f.words));
      return;
    }
  } else {
    int64_t v = 0;
    if (!ParseNumber(value, &v)) {
      s->Problem(what + ": expected a whole number from " + std::to_string(f.min) + " to " +
                 std::to_string(f.max));
      return;
    }
    if (v < f.min || v > f.max) {
      s->Problem(what + " = " + value + " is out of range (" + std::to_string(f.min) + " to " +
                 std::to_string(f.max) + ")");
      return;
    }
  }
  const uint32_t bit = 1u << index;
  if (s->seen & bit) s->Problem(what + " is given again: the later one counts");
  s->seen |= bit;
  if (f.button >= 0) {
    s->settings->keys[f.button] = value;
  } else if (f.words) {
    int32_t v = 0;
    while (strcasecmp(f.words[v], value) != 0) ++v;
    f.set(s->settings, v);
  } else {
    int64_t v = 0;
    ParseNumber(value, &v);
    f.set(s->settings, static_cast<int32_t>(v));
  }
}

int Handler(void* user, const char* section, const char* name, const char* value) {
  ParseState* s = static_cast<ParseState*>(user);
  s->handled = true;
  TakeValue(s, section, name, value);
  // Always "taken": every problem is this file's own message, not the parser's count.
  return 1;
}

// inih's reader, one line a call. It hands inih whole lines only: a line too long for inih's
// buffer would otherwise be read as several, and one holding a NUL byte would end at it, so both
// are a problem and reach inih as blank lines.
char* ReadLine(char* out, int room, void* user) {
  ParseState* s = static_cast<ParseState*>(user);
  s->CheckHandled();
  if (s->pos >= s->size || room < 2) return nullptr;
  const char* begin = s->text + s->pos;
  const size_t left = s->size - s->pos;
  const char* newline = static_cast<const char*>(std::memchr(begin, '\n', left));
  const size_t length = newline ? static_cast<size_t>(newline - begin) : left;
  s->pos += length + (newline ? 1 : 0);
  ++s->line;
  s->handled = false;
  if (std::memchr(begin, '\0', length)) {
    s->Problem("holds a NUL byte");
    std::strcpy(out, "\n");
    return out;
  }
  if (length + 2 > static_cast<size_t>(room)) {
    s->Problem("longer than " + std::to_string(room - 3) + " characters");
    std::strcpy(out, "\n");
    return out;
  }
  std::memcpy(out, begin, length);
  out[length] = '\n';
  out[length + 1] = 0;

  size_t first = 0;
  if (s->line == 1 && length >= 3 && std::memcmp(out, "\xEF\xBB\xBF", 3) == 0) first = 3;
  while (first < length && (out[first] == ' ' || out[first] == '\t' || out[first] == '\r' ||
                            out[first] == '\f' || out[first] == '\v')) {
    ++first;
  }
  const char c = first < length ? out[first] : '\0';
  if (c == '[') {
    if (!std::memchr(out + first, ']', length - first))
      s->SyntaxProblem("a [section] without its ]");
  } else if (c != '\0' && c != ';' && c != '#') {
    s->wantsHandler = true;
  }
  return out;
}

bool StartsWith(const char* text, size_t size, const char* prefix) {
  const size_t n = std::strlen(prefix);
  return size >= n && std::memcmp(text, prefix, n) == 0;
}

// Whether the text ends with the end line the game writes last, blank lines after it allowed.
bool EndsWithEndLine(const char* text, size_t size) {
  while (size > 0 && (text[size - 1] == '\n' || text[size - 1] == '\r' || text[size - 1] == ' ')) {
    --size;
  }
  const size_t n = std::strlen(EndLine);
  return size >= n && std::memcmp(text + size - n, EndLine, n) == 0 &&
         (size == n || text[size - n - 1] == '\n');
}

#endif

}  // namespace

void SettingsProblems::Add(std::string message) {
  if (messages.size() < MaxKept) messages.push_back(std::move(message));
  ++count;
}

std::string SettingsProblems::Summary() const {
  if (count == 0) return std::string();
  std::string text = messages.front();
  if (count > 1) {
    text += " (and " + std::to_string(count - 1) + " more problem" + (count > 2 ? "s" : "") + ")";
  }
  return text;
}

void ParseSettings(const char* text, size_t size, Settings* settings, SettingsProblems* problems) {
#if defined(__EMSCRIPTEN__)
  (void)text;
  (void)size;
  (void)settings;
  problems->Add("this build reads no settings");
#else
  // A file the game wrote starts with its header and ends with the end line; with the header and
  // without the end line it was cut short while it was written, and its last line, unless it was
  // ended, may be cut too.
  const char* body = text;
  size_t length = size;
  if (StartsWith(body, length, "\xEF\xBB\xBF")) {
    body += 3;
    length -= 3;
  }
  size_t parsed = size;
  if (StartsWith(body, length, Header) && !EndsWithEndLine(body, length)) {
    problems->Add("the file was cut short; its values up to the cut stand");
    if (size > 0 && text[size - 1] != '\n') {
      const void* lastNewline = memrchr(text, '\n', size);
      parsed =
          lastNewline ? static_cast<size_t>(static_cast<const char*>(lastNewline) - text) + 1 : 0;
    }
  }

  ParseState state{settings, problems, text, parsed};
  // Python's continuation lines would read an indented setting as part of the one above.
  ini_allow_multiline = false;
  const int result = ini_parse_stream(&ReadLine, &state, &Handler, &state);
  state.CheckHandled();
  // Anything inih refused that the checks above did not see.
  if (result > 0 && result != state.firstSyntaxLine) {
    state.line = result;
    state.Problem("not understood");
  } else if (result < 0) {
    problems->Add("could not be parsed");
  }
#endif
}

std::string FormatSettings(const Settings& settings) {
  std::string out;
  out += Header;
  out +=
      "\n"
      "; The game writes this file when the option screen is left with Return and when it ends.\n"
      "; Edit it while the game is not running. A value that cannot be read keeps its default,\n"
      "; with a warning on stderr; --defaults starts the game as designed without this file.\n";
  const char* section = "";
  for (const Field& f : Fields) {
    if (std::strcmp(section, f.section) != 0) {
      section = f.section;
      out += "\n[";
      out += section;
      out += "]\n";
      if (f.button >= 0) {
        out +=
            "; The keyboard key of each button, by SDL's name of the key at that place on a US\n"
            "; keyboard: Up, Z, Left Shift, Space, Return, Keypad 8, F1 ... (Escape quits).\n"
            "; Gamepads: SDL's own list, SDL_GAMECONTROLLERCONFIG, and gamecontrollerdb.txt\n"
            "; beside this file (SDL's mapping lines, each with platform:Linux).\n";
      }
    }
    if (f.comment) {
      out += "; ";
      out += f.comment;
      out += "\n";
    }
    out += f.name;
    if (f.button >= 0) {
      // A ';' after a blank starts a comment: the semicolon key's name follows the '=' at once.
      out += settings.keys[f.button][0] == ';' ? " =" : " = ";
      out += settings.keys[f.button];
    } else if (f.words) {
      int32_t v = f.get(settings);
      if (v < f.min || v > f.max) v = f.min;
      out += " = ";
      out += f.words[v];
    } else {
      out += " = ";
      out += std::to_string(f.get(settings));
    }
    out += "\n";
  }
  out += EndLine;
  out += "\n";
  return out;
}

KeyTable BindKeys(platform::Window* window, Settings* settings, SettingsProblems* problems) {
  KeyTable table;
  const Settings designed;
  for (int32_t b = 0; b < 7; ++b) {
    std::string& name = settings->keys[b];
    // The designed keys need no names: a back end without them still has its buttons.
    if (strcasecmp(name.c_str(), designed.keys[b].c_str()) == 0) continue;
    uint8_t index = 0;
    if (!window || !window->KeyIndex(name, &index)) {
      problems->Add("[keys] " + std::string(ButtonName(b)) + ": no key is named \"" + name + "\"");
    } else if (index == platform::KeyEscape) {
      problems->Add("[keys] " + std::string(ButtonName(b)) + ": Escape quits the game");
    } else {
      table.keys[b] = index;
      continue;
    }
    name = designed.keys[b];
  }
  return table;
}
