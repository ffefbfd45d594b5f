// The command line: every option, both value forms, and the values that must be refused.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/Options.h"

namespace {

// Puts a program name in front, because ParseOptions gets its arguments as main does, with the
// first word not an option. The list is taken by value, so the caller's table stays as it was. The
// array has no closing null, and only the count marks its end.
bool Parse(std::vector<const char*> args, Options* o, std::string* error) {
  args.insert(args.begin(), "veldrane");
  return ParseOptions(static_cast<int>(args.size()), args.data(), o, error);
}

TEST(Options, NoOptionsIsTheGameAsDesigned) {
  Options o;
  std::string error;
  ASSERT_TRUE(Parse({}, &o, &error));
  EXPECT_FALSE(o.windowed);
  EXPECT_FALSE(o.headless);
  EXPECT_FALSE(o.seedGiven);
  EXPECT_FALSE(o.noWait);
  // No line can ask for -1, since --frames refuses negative numbers, so it can only mean that the
  // option was not given.
  EXPECT_EQ(o.frames, -1);
  // Six green bits, 5 to 10, which is the 565 layout. With 555 green has five bits, 5 to 9, and
  // the mask is 0x3E0.
  EXPECT_EQ(o.greenMask, 0x7E0u);
  EXPECT_FALSE(o.screenGiven) << "the settings' screen mode stands";
  EXPECT_FALSE(o.windowScaleGiven);
  EXPECT_FALSE(o.defaults);
}

TEST(Options, EveryOptionInBothForms) {
  Options o;
  std::string error;
  // Options with a required value take it after "=" or as the next word, and both forms are mixed
  // here. The scale of --window is optional and comes only after "=". --screenshot may be
  // repeated, and its entries are kept in the order given.
  ASSERT_TRUE(Parse({"--window=3", "--seed", "42", "--headless", "--frames=100", "--no-wait",
                     "--screenshot", "0:a.bmp", "--screenshot=7:b.bmp", "--pixel-format", "555",
                     "--soundfont=x.sf2", "--input", "in.txt", "--trace", "t.txt"},
                    &o, &error))
      << error;
  EXPECT_TRUE(o.windowed);
  EXPECT_EQ(o.windowScale, 3);
  EXPECT_TRUE(o.seedGiven);
  EXPECT_EQ(o.seed, 42u);
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.frames, 100);
  EXPECT_TRUE(o.noWait);
  ASSERT_EQ(o.screenshots.size(), 2u);
  EXPECT_EQ(o.screenshots[1].frame, 7);
  EXPECT_EQ(o.screenshots[1].path, "b.bmp");
  EXPECT_EQ(o.greenMask, 0x3E0u);
  EXPECT_EQ(o.soundFont, "x.sf2");
  EXPECT_EQ(o.inputFile, "in.txt");
  EXPECT_EQ(o.traceFile, "t.txt");

  Options s;
  // The five numbers are difficulty, screen, sound, music and effects. Neighbours differ in this
  // line, so swapping two adjacent fields would show.
  ASSERT_TRUE(Parse({"--start-settings=2,1,0,1,0"}, &s, &error)) << error;
  EXPECT_TRUE(s.startSettingsGiven);
  EXPECT_EQ(s.startSettings.difficulty, 2);
  EXPECT_EQ(s.startSettings.screenMode, 1);
  EXPECT_EQ(s.startSettings.soundOn, 0);
  EXPECT_EQ(s.startSettings.musicOn, 1);
  EXPECT_EQ(s.startSettings.effectsOn, 0);
  EXPECT_EQ(s.startSettings.frameWait, 1) << "pacing is no setting of the start";
  // These two look at the first line again, where --window=3 chose both a screen mode and a scale.
  EXPECT_TRUE(o.screenGiven);
  EXPECT_TRUE(o.windowScaleGiven);

  Options w;
  ASSERT_TRUE(Parse({"--window"}, &w, &error));
  // A bare --window fills in 2 but does not mark the scale as given, so a reader of these options
  // must check windowScaleGiven before letting windowScale override the settings.
  EXPECT_EQ(w.windowScale, 2);
  EXPECT_TRUE(w.screenGiven);
  EXPECT_FALSE(w.windowScaleGiven) << "the settings' scale stands";
  // The same object is parsed into again, so it comes in windowed from the line before, and
  // --fullscreen has to turn that off.
  ASSERT_TRUE(Parse({"--window", "--fullscreen", "--defaults"}, &w, &error));
  EXPECT_FALSE(w.windowed) << "the last of the two wins";
  EXPECT_TRUE(w.screenGiven);
  EXPECT_TRUE(w.defaults);
}

TEST(Options, BadValuesAreRefusedWithAMessage) {
  // The numbers sit just outside their ranges: 4294967296 is 2^32, one past a 32-bit seed, and
  // 9223372036854775808 is 2^63, one past the largest signed 64-bit value. Blanks are tried on
  // both sides because the C library's number functions skip leading ones. --start-settings needs
  // exactly five numbers with nothing between them but commas, and each has its own top: 2 for
  // difficulty, 1 for effects.
  const std::vector<std::vector<const char*>> bad = {{"--window=0"},
                                                     {"--window=9"},
                                                     {"--window=x"},
                                                     {"--seed"},
                                                     {"--seed", "-1"},
                                                     {"--seed", "4294967296"},
                                                     {"--seed", " 5"},
                                                     {"--seed", "5 "},
                                                     {"--seed=\t5"},
                                                     {"--frames", " 10"},
                                                     {"--frames", "ten"},
                                                     {"--frames=-5"},
                                                     // past the largest, not clamped to it
                                                     {"--frames", "9223372036854775808"},
                                                     {"--screenshot", "99999999999999999999:a.bmp"},
                                                     {"--screenshot", "7"},
                                                     {"--screenshot", "x:a.bmp"},
                                                     {"--screenshot", "3:"},
                                                     {"--pixel-format", "888"},
                                                     {"--headless=1"},
                                                     {"--start-settings", "1,0,1,1"},
                                                     {"--start-settings", "1,0,1,1,0,"},
                                                     {"--start-settings", "1,0,1,1,0,0"},
                                                     {"--start-settings", "3,0,1,1,0"},
                                                     {"--start-settings", "1,0,1,1,2"},
                                                     {"--start-settings", "1,,1,1,0"},
                                                     {"--start-settings", "1,0,1,1, 0"},
                                                     {"--defaults=yes"},
                                                     {"--bogus"},
                                                     {"-z"}};
  for (const auto& args : bad) {
    // Both are new for each line, so a message found here was written by this parse and not left
    // over from the one before.
    Options o;
    std::string error;
    EXPECT_FALSE(Parse(args, &o, &error)) << args[0];
    EXPECT_FALSE(error.empty()) << args[0];
  }
}

// The first fault on the line is the one named, in the game's words; each line here is one that
// a general-purpose parser reads otherwise (a value taken from the next word, -hX as -h -X, a
// flag's "=true" as no value, the end of the line as an exception).
TEST(Options, TheFirstFaultIsNamedInOurWords) {
  const std::string seed = "--seed: N must be a whole number from 0 to 4294967295";
  const std::string frames = "--frames: N must be a whole number of 0 or more";
  const std::string scale = "--window: SCALE must be a whole number from 1 to 8";
  const std::string shot = "--screenshot: expected FRAME:FILE, e.g. 0:title.bmp";
  // Words are read left to right and the first fault ends the parse, so swapping --seed=x and
  // --bogus changes which is named. An empty value after "=" is still a value: "--seed=" fails on
  // its own and does not take the 7 that follows. --window never takes the next word, which leaves
  // 3 to be read as an option. An unknown long option is named without its "=1", but -h=1 is named
  // whole.
  const struct {
    std::vector<const char*> args;
    std::string error;
  } cases[] = {
      {{"--bogus"}, "unknown option --bogus (see --help)"},
      {{"--bogus=1"}, "unknown option --bogus (see --help)"},
      {{"--HELP"}, "unknown option --HELP (see --help)"},
      {{"-hx"}, "unknown option -hx (see --help)"},
      {{"-h=1"}, "unknown option -h=1 (see --help)"},
      {{"title.bmp"}, "unknown option title.bmp (see --help)"},
      {{"--window", "3"}, "unknown option 3 (see --help)"},
      {{"--", "--headless"}, "unknown option -- (see --help)"},
      {{"--headless", "--bogus", "--seed=x"}, "unknown option --bogus (see --help)"},
      {{"--seed=x", "--bogus"}, seed},
      {{"--headless", "--seed"}, "--seed needs a value"},
      {{"--input"}, "--input needs a value"},
      {{"--headless=1"}, "--headless takes no value"},
      {{"--help=true"}, "--help takes no value"},
      {{"--no-vsync={}"}, "--no-vsync takes no value"},
      {{"--fullscreen="}, "--fullscreen takes no value"},
      {{"--window="}, scale},
      {{"--window=+9"}, scale},
      {{"--seed=", "7"}, seed},
      {{"--pixel-format=", "565"}, "--pixel-format: expected 555 or 565"},
      {{"--seed", "-1"}, seed},
      {{"--seed", "4294967296"}, seed},
      {{"--seed=9223372036854775808"}, seed},
      {{"--seed", "5x"}, seed},
      {{"--seed=0x10"}, seed},
      {{"--frames", "1e3"}, frames},
      {{"--frames=-0x1"}, frames},
      {{"--screenshot", "-1:a.bmp"}, shot},
      {{"--screenshot", "1 :a.bmp"}, shot},
  };
  for (const auto& c : cases) {
    Options o;
    std::string error;
    EXPECT_FALSE(Parse(c.args, &o, &error)) << c.args[0];
    // Many lines begin with the same option, so the second word is printed too, where there is
    // one.
    EXPECT_EQ(error, c.error) << c.args[0] << " " << (c.args.size() > 1 ? c.args[1] : "");
  }
}

// Lines that stand, each with the one field it is about.
TEST(Options, ValuesAreTakenAsWritten) {
  // Each row turns its field into text, so one table can check numbers, paths and flags. A
  // repeated option takes its last value, but a bare --window keeps the earlier scale of 3.
  // Numbers are decimal even with a leading zero, so 010 is 10 and not 8. An option that needs a
  // value takes the next word even if it looks like an option, and then --headless is not set;
  // after "--input=" it is.
  const struct {
    std::vector<const char*> args;
    std::function<std::string(const Options&)> field;
    std::string want;
  } cases[] = {
      {{"--seed", "1", "--seed=+2"}, [](const Options& o) { return std::to_string(o.seed); }, "2"},
      {{"--frames=+0"}, [](const Options& o) { return std::to_string(o.frames); }, "0"},
      {{"--frames", "010"}, [](const Options& o) { return std::to_string(o.frames); }, "10"},
      {{"--window=3", "--window"},
       [](const Options& o) { return std::to_string(o.windowScale) + (o.windowed ? "w" : ""); },
       "3w"},
      {{"--input", "--headless"},
       [](const Options& o) { return o.inputFile + (o.headless ? " headless" : ""); },
       "--headless"},
      {{"--input=", "--headless"},
       [](const Options& o) { return o.inputFile + (o.headless ? " headless" : ""); },
       " headless"},
      {{"--soundfont", "-h"},
       [](const Options& o) { return o.soundFont + (o.help ? " help" : ""); },
       "-h"},
      {{"--trace", "--"}, [](const Options& o) { return o.traceFile; }, "--"},
      {{"--record=a=b"}, [](const Options& o) { return o.recordFile; }, "a=b"},
      {{"--replay=[a,b]"}, [](const Options& o) { return o.replayFile; }, "[a,b]"},
      {{"--screenshot", "1:a", "--screenshot=2:b:c"},
       [](const Options& o) {
         // Joining the whole list checks the count and the order together. Only the first colon
         // separates frame from file, so 2:b:c is frame 2 with the path b:c.
         std::string all;
         for (const auto& s : o.screenshots) all += std::to_string(s.frame) + "=" + s.path + ";";
         return all;
       },
       "1=a;2=b:c;"},
      {{"-h", "--help"},
       [](const Options& o) { return std::string(o.help ? "help" : ""); },
       "help"},
  };
  for (const auto& c : cases) {
    Options o;
    std::string error;
    // A refused line ends the test here, because its fields would say nothing about how values are
    // taken.
    ASSERT_TRUE(Parse(c.args, &o, &error)) << c.args[0] << ": " << error;
    EXPECT_EQ(c.field(o), c.want) << c.args[0];
  }
}

}  // namespace
