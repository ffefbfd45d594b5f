// The settings file's text: what each kind of file gives (hostile ones above all), the text the
// game writes and reads back, a file cut anywhere, and the keys bound through the window's
// names.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "core/Settings.h"
#include "support/FakeWindow.h"

namespace {

using namespace std::string_literals;

// Every field, one per line, so that a failure shows which differ.
std::string Describe(const Settings& s) {
  // The parse and format tests compare settings only through this text, so a new field has to be
  // added here or a difference in it goes unseen. The enum class needs its cast because
  // std::to_string takes only numbers.
  std::string d = "difficulty " + std::to_string(s.option.difficulty) + "\nscreen " +
                  std::to_string(s.option.screenMode) + "\nse " + std::to_string(s.option.soundOn) +
                  "\nbgm " + std::to_string(s.option.musicOn) + "\neffect " +
                  std::to_string(s.option.effectsOn) + "\nscale " + std::to_string(s.windowScale) +
                  "\nscaling " + std::to_string(static_cast<int>(s.fullScreenScaling)) +
                  "\nse volume " + std::to_string(s.soundVolume) + "\nbgm volume " +
                  std::to_string(s.musicVolume) + "\n";
  for (const std::string& k : s.keys) d += "key " + k + "\n";
  return d;
}

struct ParseCase {
  const char* name;
  // A std::string rather than a C string, because the row with the NUL has to keep the bytes that
  // follow it.
  std::string text;
  std::function<void(Settings*)> expect;  // turns the designed settings into the expected ones
  size_t problems;
  const char* firstProblem;  // a part of the first message; null when there is none
};

// For rows where the designed settings stand, either because the text sets nothing else or because
// every value in it is refused.
void Nothing(Settings*) {}

// The same text with every line ended by CR LF, as an editor elsewhere may save it.
std::string WithCrLf(const std::string& text) {
  // Expects text with bare LF line ends; a CR already there would be doubled.
  std::string out;
  for (char c : text) out += c == '\n' ? "\r\n" : std::string(1, c);
  return out;
}

// Every row holds to the same rules. A bad line costs only itself: the value keeps what it had,
// and the lines after it are still read. A section line that fails opens no section, so in
// "[volume" followed by "se = 50" the setting is a second problem. A section may come again, as
// [volume] does after [extra].
TEST(SettingsParse, EachKindOfFileGivesWhatItCanAndNamesTheRest) {
  // Far past the 197 characters a line may have, so that the line is refused as a whole and not
  // read in pieces.
  const std::string longLine(100000, 'a');
  const ParseCase cases[] = {
      {"empty", "", Nothing, 0, nullptr},
      {"every value",
       "[option]\ndifficulty = hard\nscreen = window\nse = off\nbgm = off\neffect = off\n"
       "[display]\nwindow_scale = 8\nfullscreen_scaling = fill\n"
       "[volume]\nse = 0\nbgm = 55\n"
       "[keys]\nup = W\ndown = S\nleft = A\nright = D\nbutton1 = Left Shift\nbutton2 = Space\n"
       "button3 = Keypad 8\n",
       [](Settings* s) {
         s->option.difficulty = DifficultyHard;
         s->option.screenMode = ScreenWindow;
         s->option.soundOn = s->option.musicOn = s->option.effectsOn = 0;
         s->windowScale = 8;
         s->fullScreenScaling = FullScreenScaling::Fill;
         s->soundVolume = 0;
         s->musicVolume = 55;
         // In the order of the key indices: Up, Down, Left, Right, Button1, Button2, Button3. The
         // text above lists them the same way.
         const char* keys[7] = {"W", "S", "A", "D", "Left Shift", "Space", "Keypad 8"};
         for (int i = 0; i < 7; ++i) s->keys[i] = keys[i];
       },
       0, nullptr},
      {"names and words in any case",
       "[OPTION]\nDifficulty = EASY\nScreen = FullScreen-Unscaled\n[Volume]\nSE = 7\n",
       [](Settings* s) {
         s->option.difficulty = DifficultyEasy;
         s->option.screenMode = ScreenUnscaled;
         s->soundVolume = 7;
       },
       0, nullptr},
      {"CRLF line ends", "[volume]\r\nse = 50\r\nbgm = 60\r\n",
       [](Settings* s) {
         s->soundVolume = 50;
         s->musicVolume = 60;
       },
       0, nullptr},
      {"no newline at the end", "[volume]\nbgm = 60", [](Settings* s) { s->musicVolume = 60; }, 0,
       nullptr},
      {"a byte-order mark", "\xEF\xBB\xBF[volume]\nbgm = 60\n",
       [](Settings* s) { s->musicVolume = 60; }, 0, nullptr},
      // The game's own file, whole, is never taken for one cut short: not with CR LF line ends,
      // nor behind a byte-order mark with its last newline gone.
      {"the game's file with CRLF line ends", WithCrLf(FormatSettings(Settings())), Nothing, 0,
       nullptr},
      {"the game's file behind a byte-order mark, without its last newline",
       "\xEF\xBB\xBF" + FormatSettings(Settings()).substr(0, FormatSettings(Settings()).size() - 1),
       Nothing, 0, nullptr},
      {"nine digits, leading zeros and all", "[volume]\nse = 000000050\n",
       [](Settings* s) { s->soundVolume = 50; }, 0, nullptr},
      {"a word where a number goes", "[display]\nwindow_scale = big\n", Nothing, 1,
       "line 2: [display] window_scale: expected a whole number from 1 to 8"},
      {"comments, inline ones too", "; a\n# b\n[volume] ; c\nse = 50 ; half\n",
       [](Settings* s) { s->soundVolume = 50; }, 0, nullptr},
      {"indented lines are settings, not continuations", "[keys]\n  up = W\n  down = S\n",
       [](Settings* s) {
         s->keys[Up] = "W";
         s->keys[Down] = "S";
       },
       0, nullptr},
      {"binary junk", "\x01\x02\xff\xfe\x80 junk \x7f\n\xc3\x28\n[\x90\n", Nothing, 3,
       "line 1: not a setting"},
      {"a huge line, and a setting hidden past inih's buffer",
       longLine + "\n" + std::string(300, ' ') + "x button1 = A\n[volume]\nse = 50\n",
       [](Settings* s) { s->soundVolume = 50; }, 2, "line 1: longer than 197 characters"},
      {"NUL bytes",
       "[volume]\nse = 5\0"
       "0\nbgm = 7\n"s,
       [](Settings* s) { s->musicVolume = 7; }, 1, "line 2: holds a NUL byte"},
      {"numbers out of range",
       "[display]\nwindow_scale = 0\nwindow_scale = 9\n[volume]\nse = 101\nse = -1\n"
       "bgm = 99999999999999999999\nbgm = 1e2\nbgm = 0x10\nbgm =\n",
       Nothing, 8, "line 2: [display] window_scale = 0 is out of range (1 to 8)"},
      {"words not in the list",
       "[option]\nscreen = big\nse = yes\ndifficulty = 1\n[display]\nfullscreen_scaling = "
       "stretch\n",
       Nothing, 4, "line 2: [option] screen: expected fullscreen, fullscreen-unscaled or window"},
      {"a key given twice: the later counts", "[volume]\nse = 10\nse = 20\n",
       [](Settings* s) { s->soundVolume = 20; }, 1, "line 3: [volume] se is given again"},
      {"settings before any section", "se = 50\nbgm = 50\n[volume]\nse = 40\n",
       [](Settings* s) { s->soundVolume = 40; }, 2, "line 1: se stands before any [section]"},
      {"a section without its ]", "[volume\nse = 50\n", Nothing, 2,
       "line 1: a [section] without its ]"},
      {"unknown keys and sections", "[volume]\nloudness = 3\n[extra]\na = b\n[volume]\nse = 9\n",
       [](Settings* s) { s->soundVolume = 9; }, 2,
       "line 2: [volume] loudness is no setting of the game"},
      {"a line that is no setting", "[volume]\njust words\nse = 5\n",
       [](Settings* s) { s->soundVolume = 5; }, 1, "line 2: not a setting"},
      {"the semicolon key: at once after the =, since after a blank it is a comment",
       "[keys]\nbutton3 =;\nbutton2 = ; a comment\n", [](Settings* s) { s->keys[Button3] = ";"; },
       1, "line 3: [keys] button2: expected a key's name"},
      {"key names that are none",
       "[keys]\nup =\ndown = \xc3\xa9\nleft = " + std::string(33, 'K') + "\nright = Tab\n",
       [](Settings* s) { s->keys[Right] = "Tab"; }, 3, "line 2: [keys] up: expected a key's name"},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    Settings parsed;
    SettingsProblems problems;
    ParseSettings(c.text.data(), c.text.size(), &parsed, &problems);
    Settings expected;
    c.expect(&expected);
    EXPECT_EQ(Describe(parsed), Describe(expected));
    // The count also shows what is not reported. The row of numbers out of range has two scales,
    // two se and four bgm, which makes 8 problems and no more: a refused value does not count as
    // given, so the next one for the same key is not called a repeat.
    EXPECT_EQ(problems.count, c.problems);
    if (c.firstProblem) {
      // An ASSERT, because front() on an empty vector is undefined.
      ASSERT_FALSE(problems.messages.empty());
      EXPECT_NE(problems.messages.front().find(c.firstProblem), std::string::npos)
          << problems.messages.front();
    } else {
      EXPECT_TRUE(problems.messages.empty()) << problems.Summary();
    }
  }
}

TEST(SettingsParse, ASummaryIsOneLineWithTheFirstProblemAndTheCountOfTheRest) {
  SettingsProblems problems;
  EXPECT_EQ(problems.Summary(), "");
  for (int i = 0; i < 20; ++i) problems.Add("line " + std::to_string(i + 1) + ": bad");
  // The 19 is the 20 added less the one shown. It comes from the running count, which goes on
  // after messages are no longer kept.
  EXPECT_EQ(problems.Summary(), "line 1: bad (and 19 more problems)");
  EXPECT_EQ(problems.messages.size(), SettingsProblems::MaxKept) << "a junk file costs no memory";
  SettingsProblems two;
  two.Add("a");
  two.Add("b");
  // One remaining problem takes the singular.
  EXPECT_EQ(two.Summary(), "a (and 1 more problem)");
}

// Settings chosen to be hard to write and read back: a volume of two digits that a cut could
// shorten, a volume of 0, key names with a blank in them, and the semicolon that also starts a
// comment. Music on or off and the keys Down, Left, Right and Button2 keep their designed values.
Settings Unusual() {
  Settings s;
  s.option.difficulty = DifficultyEasy;
  s.option.screenMode = ScreenUnscaled;
  s.option.soundOn = 0;
  s.option.effectsOn = 0;
  s.windowScale = 5;
  s.fullScreenScaling = FullScreenScaling::Fill;
  s.soundVolume = 37;
  s.musicVolume = 0;
  s.keys[Button1] = "Left Shift";
  s.keys[Up] = "Keypad 8";
  // This has to be written with no blank before the semicolon, or it would read back as a comment
  // and leave the key without a name.
  s.keys[Button3] = ";";
  return s;
}

TEST(SettingsFormat, TheWrittenFileReadsBackAsItWasWithAnExplanationForEachValue) {
  for (const Settings& s : {Settings(), Unusual()}) {
    const std::string text = FormatSettings(s);
    Settings back;
    SettingsProblems problems;
    ParseSettings(text.data(), text.size(), &back, &problems);
    EXPECT_EQ(Describe(back), Describe(s));
    EXPECT_EQ(problems.count, 0u) << problems.Summary();
    EXPECT_EQ(text.back(), '\n');
  }
  const std::string designed = FormatSettings(Settings());
  for (const char* line : {"difficulty = normal\n", "screen = fullscreen\n", "se = on\n",
                           "window_scale = 2\n", "fullscreen_scaling = whole\n", "se = 100\n",
                           "bgm = 100\n", "up = Up\n", "button1 = Z\n", "button3 = C\n"}) {
    // The search covers the whole text and does not look at sections: "se" is found once as the
    // switch "on" and once as the volume "100". The newline at the end of each string keeps
    // "window_scale = 2" from matching a longer number.
    EXPECT_NE(designed.find(line), std::string::npos) << line;
  }
  // A comment before every value, or for the keys one before the first.
  size_t values = 0, explained = 0;
  std::string previous;
  // Walks the text line by line. It relies on the newline at the very end: without it find would
  // give npos, npos + 1 wraps to 0, and the walk would start over.
  for (size_t at = 0, next; at < designed.size(); at = next + 1) {
    next = designed.find('\n', at);
    const std::string line = designed.substr(at, next - at);
    // Any line with " = " in it counts as a value, so an explanation in the written file must not
    // contain those three characters.
    if (line.find(" = ") != std::string::npos) {
      ++values;
      // Key lines are told by their names, since only they may do without a comment of their own.
      const bool key = line.find("up = ") == 0 || line.find("down = ") == 0 ||
                       line.find("left = ") == 0 || line.find("right = ") == 0 ||
                       line.find("button") == 0;
      // Adds 1 when the line is explained: by a comment just before it or, for a key, by another
      // value line just before it, which passes the comment above the first key down the list.
      // With position 0, rfind matches only at the start of the line.
      explained +=
          previous.rfind(";", 0) == 0 || (key && previous.find(" = ") != std::string::npos);
    }
    previous = line;
  }
  // Five in [option], two in [display], two in [volume] and seven keys. A new setting changes this
  // number.
  EXPECT_EQ(values, 16u);
  EXPECT_EQ(explained, values);
}

TEST(SettingsFormat, AFileCutAnywhereGivesEachValueWhole) {
  // Cut at every byte, the game's own file never gives a value that was not written (a volume of
  // 3 from a cut "37"): each value is the written one or the designed one, and the cut is named.
  const Settings written = Unusual();
  const std::string text = FormatSettings(written);
  const Settings designed;
  for (size_t cut = 0; cut < text.size(); ++cut) {
    Settings parsed;
    SettingsProblems problems;
    // Only the length is cut. The rest of the text still lies behind it in memory, so the parser
    // has to go by the length and not look further.
    ParseSettings(text.data(), cut, &parsed, &problems);
    SCOPED_TRACE(cut);
    // The parameter is auto so that one check serves getters that return different types.
    auto either = [&](auto get) {
      return get(parsed) == get(written) || get(parsed) == get(designed);
    };
    EXPECT_TRUE(either([](const Settings& s) { return s.option.difficulty; }));
    EXPECT_TRUE(either([](const Settings& s) { return s.option.screenMode; }));
    EXPECT_TRUE(either([](const Settings& s) { return s.option.soundOn; }));
    EXPECT_TRUE(either([](const Settings& s) { return s.option.effectsOn; }));
    EXPECT_TRUE(either([](const Settings& s) { return s.windowScale; }));
    EXPECT_TRUE(either([](const Settings& s) { return s.fullScreenScaling; }));
    EXPECT_TRUE(either([](const Settings& s) { return s.soundVolume; }));
    EXPECT_TRUE(either([](const Settings& s) { return s.musicVolume; }));
    for (int b = 0; b < 7; ++b) {
      EXPECT_TRUE(parsed.keys[b] == written.keys[b] || parsed.keys[b] == designed.keys[b]) << b;
    }
    // The notice is asked for from 21 bytes on. It is not asked for when only the last newline is
    // missing, since every value is whole then and the parse test expects no problem for such a
    // file.
    if (cut > 20 && cut + 1 < text.size()) {
      ASSERT_GE(problems.count, 1u);
      EXPECT_NE(problems.messages.front().find("cut short"), std::string::npos);
    }
  }
}

// A window that knows a few key names, and counts how often it was asked.
class NamingWindow : public testing_support::FakeWindow {
 public:
  bool KeyIndex(const std::string& name, uint8_t* index) override {
    // Counted before the lookup, so a name that is not found counts as asked too.
    ++asked;
    // Escape is among the known names on purpose: when it is refused below, that is the decision
    // of BindKeys and not a failed lookup. "Nope" is left out so that a lookup does fail.
    static const std::map<std::string, uint8_t> names = {{"A", 0x1E},
                                                         {"Left Shift", 0x2A},
                                                         {"Escape", platform::KeyEscape},
                                                         {"Up", platform::KeyUp}};
    const auto it = names.find(name);
    // *index is left untouched for an unknown name; the return value alone says whether it was
    // set.
    if (it == names.end()) return false;
    *index = it->second;
    return true;
  }
  int asked = 0;
};

TEST(SettingsKeys, NamesBecomeKeyIndicesAndWhatCannotBeBoundKeepsTheDesignedKey) {
  NamingWindow window;
  Settings designed;
  SettingsProblems none;
  const KeyTable plain = BindKeys(&window, &designed, &none);
  EXPECT_EQ(none.count, 0u);
  EXPECT_EQ(window.asked, 0) << "the designed keys need no names (a back end may have none)";
  // A KeyTable as constructed holds the designed keys, so binding the designed names has to give
  // the same table.
  const KeyTable table;
  for (int b = 0; b < 7; ++b) EXPECT_EQ(plain.keys[b], table.keys[b]) << b;

  Settings s;
  s.keys[Button1] = "A";
  s.keys[Button2] = "Left Shift";
  s.keys[Button3] = "Nope";
  s.keys[Down] = "Escape";
  s.keys[Left] = "Up";  // two buttons on one key: both are held by it
  SettingsProblems problems;
  // The settings are passed by pointer because BindKeys changes them: where a key cannot be bound,
  // the name in `s` is replaced by the designed one, so that settings and table agree.
  const KeyTable bound = BindKeys(&window, &s, &problems);
  EXPECT_EQ(bound.keys[Button1], 0x1E);
  EXPECT_EQ(bound.keys[Button2], 0x2A);
  EXPECT_EQ(bound.keys[Button3], platform::KeyC);
  EXPECT_EQ(bound.keys[Down], platform::KeyDown);
  EXPECT_EQ(bound.keys[Left], platform::KeyUp);
  EXPECT_EQ(bound.keys[Up], platform::KeyUp);
  EXPECT_EQ(s.keys[Button3], "C") << "written back as the key it stands for";
  EXPECT_EQ(s.keys[Down], "Down");
  EXPECT_EQ(s.keys[Button1], "A");
  // Left sharing its key with Up is not a problem, so only the two refused names count. The ASSERT
  // guards the indexing that follows.
  ASSERT_EQ(problems.count, 2u);
  // Problems come in the order of the keys, not in the order the names were set above: Down stands
  // before Button3.
  EXPECT_EQ(problems.messages[0], "[keys] down: Escape quits the game");
  EXPECT_EQ(problems.messages[1], "[keys] button3: no key is named \"Nope\"");
}

}  // namespace
