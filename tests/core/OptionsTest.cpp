// The command line: every option, both value forms, and the values that must be refused.
#include <gtest/gtest.h>

#include <vector>

#include "core/Options.h"

namespace {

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
  EXPECT_EQ(o.frames, -1);
  EXPECT_EQ(o.greenMask, 0x7E0u);
  EXPECT_FALSE(o.screenGiven) << "the settings' screen mode stands";
  EXPECT_FALSE(o.windowScaleGiven);
  EXPECT_FALSE(o.defaults);
}

TEST(Options, EveryOptionInBothForms) {
  Options o;
  std::string error;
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
  ASSERT_TRUE(Parse({"--start-settings=2,1,0,1,0"}, &s, &error)) << error;
  EXPECT_TRUE(s.startSettingsGiven);
  EXPECT_EQ(s.startSettings.difficulty, 2);
  EXPECT_EQ(s.startSettings.screenMode, 1);
  EXPECT_EQ(s.startSettings.soundOn, 0);
  EXPECT_EQ(s.startSettings.musicOn, 1);
  EXPECT_EQ(s.startSettings.effectsOn, 0);
  EXPECT_EQ(s.startSettings.frameWait, 1) << "pacing is no setting of the start";
  EXPECT_TRUE(o.screenGiven);
  EXPECT_TRUE(o.windowScaleGiven);

  Options w;
  ASSERT_TRUE(Parse({"--window"}, &w, &error));
  EXPECT_EQ(w.windowScale, 2);
  EXPECT_TRUE(w.screenGiven);
  EXPECT_FALSE(w.windowScaleGiven) << "the settings' scale stands";
  ASSERT_TRUE(Parse({"--window", "--fullscreen", "--defaults"}, &w, &error));
  EXPECT_FALSE(w.windowed) << "the last of the two wins";
  EXPECT_TRUE(w.screenGiven);
  EXPECT_TRUE(w.defaults);
}

TEST(Options, BadValuesAreRefusedWithAMessage) {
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
    Options o;
    std::string error;
    EXPECT_FALSE(Parse(args, &o, &error)) << args[0];
    EXPECT_FALSE(error.empty()) << args[0];
  }
}

}  // namespace
