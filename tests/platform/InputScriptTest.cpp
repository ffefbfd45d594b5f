// Scripted buttons: parsing, and the keys held in each frame.
#include <gtest/gtest.h>

#include "platform/InputScript.h"

namespace {

TEST(InputScript, HoldsEachLinesKeysFromItsFrameUntilTheNextLine) {
  platform::InputScript script;
  std::string error;
  // The lower-case keys on the last line make this parse fail. The same object then parses a text
  // that starts at frame 0 again, so nothing of the failed attempt may linger.
  ASSERT_TRUE(script.Parse("# start\n0 -\n\n10 UZ\n12 dz\n", &error) == false);
  ASSERT_TRUE(script.Parse("# start\n0 -\n\n10 UZ\r\n12 DX\n20 -\n", &error)) << error;
  auto keyboard = script.CreateKeyboard();
  struct Row {
    int32_t frame;
    // The rows sit on both sides of each change: 9 and 10, 11 and 12, 19 and 20. Frame 5000 shows
    // that the last line holds without end.
    bool up, down, z, x;
  } rows[] = {{0, 0, 0, 0, 0},  {9, 0, 0, 0, 0},  {10, 1, 0, 1, 0}, {11, 1, 0, 1, 0},
              {12, 0, 1, 0, 1}, {19, 0, 1, 0, 1}, {20, 0, 0, 0, 0}, {5000, 0, 0, 0, 0}};
  for (const Row& r : rows) {
    // The keyboard was created before any frame was set, so it has to follow the script's current
    // frame at each GetState.
    script.SetFrame(r.frame);
    uint8_t keys[256];
    ASSERT_EQ(keyboard->GetState(keys), platform::DeviceResult::Ok);
    EXPECT_EQ(keys[platform::KeyUp] != 0, r.up) << "frame " << r.frame;
    EXPECT_EQ(keys[platform::KeyDown] != 0, r.down) << "frame " << r.frame;
    EXPECT_EQ(keys[platform::KeyZ] != 0, r.z) << "frame " << r.frame;
    EXPECT_EQ(keys[platform::KeyX] != 0, r.x) << "frame " << r.frame;
    EXPECT_EQ(keys[platform::KeyEscape], 0);
  }
}

TEST(InputScript, RejectsMalformedLinesNamingTheLine) {
  // In order: no number, no keys, a negative frame, an unknown key, text after the keys, a
  // repeated frame, a frame going backwards, and 2^63, one more than a signed 64-bit frame can
  // hold.
  const char* bad[] = {"x Z\n",       "5\n",        "-1 Z\n",     "5 Q\n",
                       "5 Z extra\n", "5 Z\n5 X\n", "9 Z\n3 X\n", "9223372036854775808 Z\n"};
  for (const char* text : bad) {
    platform::InputScript script;
    std::string error;
    EXPECT_FALSE(script.Parse(text, &error)) << text;
    EXPECT_NE(error.find("line"), std::string::npos) << text;
  }
}

TEST(InputScript, RejectsLinesWithANulByte) {
  using namespace std::string_literals;
  // The s suffix keeps the bytes after the NUL; built from a plain literal, the first string would
  // end at "5".
  const std::string bad[] = {"5\0 Z\n"s, "5\0junk Z\n"s, "0 -\n\0\n"s, "0 Z\0\n"s,
                             "# ok\n7 Z \0\n"s};
  for (const std::string& text : bad) {
    platform::InputScript script;
    std::string error;
    EXPECT_FALSE(script.Parse(text, &error)) << text.size();
    EXPECT_NE(error.find("NUL"), std::string::npos) << text.size() << ": " << error;
  }
}

// The game counts frames in 64 bits; a script's frames are not cut to 32 on the way.
TEST(InputScript, FramesBeyondThirtyTwoBits) {
  platform::InputScript script;
  std::string error;
  // The frames are 2^31, 2^32 + 1 and 2^63 - 1. Cut to 32 bits, the second would turn into frame 1
  // and the order of the lines would break.
  ASSERT_TRUE(script.Parse("0 U\n2147483648 D\n4294967297 Z\n9223372036854775807 -\n", &error))
      << error;
  struct Row {
    int64_t frame;
    uint8_t keys;  // U D L R Z X C from bit 0
  } rows[] = {{2147483647, 0x01}, {2147483648, 0x02},          {4294967296, 0x02},
              {4294967297, 0x10}, {9223372036854775806, 0x10}, {9223372036854775807, 0x00}};
  for (const Row& r : rows) {
    script.SetFrame(r.frame);
    EXPECT_EQ(script.KeysNow(), r.keys) << "frame " << r.frame;
  }
}

}  // namespace
