// The messages kept for a synthesizer that is still loading: which are kept, which replace an
// earlier one, the order they come out in, and the bound on what is kept.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/PendingMidi.h"

namespace {

using platform::PendingMidi;

// "B0 07 64" for a short message, "sysex F0 .. F7" for a long one, as written in the rows.
void Feed(PendingMidi& pending, const std::string& text) {
  std::vector<uint8_t> bytes;
  const bool sysex = text.rfind("sysex ", 0) == 0;
  for (size_t i = sysex ? 6 : 0; i + 1 < text.size(); i += 3) {
    bytes.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
  }
  if (sysex) {
    pending.Long(bytes.data(), bytes.size());
  } else {
    pending.Short(bytes[0] | static_cast<uint32_t>(bytes[1]) << 8 |
                  static_cast<uint32_t>(bytes[2]) << 16);
  }
}

std::vector<std::string> Drained(PendingMidi& pending) {
  std::vector<std::string> out;
  char buf[16];
  pending.Drain(
      [&](uint32_t m) {
        std::snprintf(buf, sizeof buf, "%02X %02X %02X", m & 0xFF, (m >> 8) & 0xFF,
                      (m >> 16) & 0xFF);
        out.push_back(buf);
      },
      [&](const uint8_t* data, size_t size) {
        std::string s = "sysex";
        for (size_t i = 0; i < size; ++i) {
          std::snprintf(buf, sizeof buf, " %02X", data[i]);
          s += buf;
        }
        out.push_back(s);
      });
  return out;
}

TEST(PendingMidi, KeepsTheSetUpInOrderWithoutTheNotes) {
  const std::string gsReset = "sysex F0 41 10 42 12 40 00 7F 00 41 F7";
  struct Row {
    const char* name;
    std::vector<std::string> sent;
    std::vector<std::string> kept;
  } rows[] = {
      {"notes, key pressure and system messages are not kept",
       {"90 3C 64", "C0 05 00", "80 3C 00", "A0 3C 10", "99 24 64", "F8 00 00", "F2 01 02"},
       {"C0 05 00"}},
      {"a value set again keeps only its last setting, where that came",
       {"B0 07 64", "C0 05 00", "E0 00 40", "B0 07 50", "D0 20 00", "E0 7F 7F", "C0 30 00"},
       {"B0 07 50", "D0 20 00", "E0 7F 7F", "C0 30 00"}},
      {"each channel's values are its own",
       {"B0 07 10", "B1 07 20", "C1 05 00", "B0 07 30", "C9 10 00"},
       {"B1 07 20", "C1 05 00", "B0 07 30", "C9 10 00"}},
      {"bank select keeps every step: the program after it reads it",
       {"B0 00 01", "C0 05 00", "B0 00 00", "B0 20 00", "C0 07 00"},
       {"B0 00 01", "B0 00 00", "B0 20 00", "C0 07 00"}},
      // Pitch-bend range 12 on channel 0, then fine tuning, then the parameter closed.
      {"parameter numbers and data entry keep every step",
       {"B0 65 00", "B0 64 00", "B0 06 0C", "B0 26 00", "B0 64 01", "B0 06 40", "B0 60 00",
        "B0 65 7F", "B0 64 7F"},
       {"B0 65 00", "B0 64 00", "B0 06 0C", "B0 26 00", "B0 64 01", "B0 06 40", "B0 60 00",
        "B0 65 7F", "B0 64 7F"}},
      {"system-exclusive messages keep their place among the channel messages",
       {"C1 05 00", "B0 07 64", gsReset, "B0 07 50", "sysex F0 7E 7F 09 01 F7"},
       {"C1 05 00", gsReset, "B0 07 50", "sysex F0 7E 7F 09 01 F7"}},
      {"the same system-exclusive message twice is sent twice",
       {gsReset, gsReset},
       {gsReset, gsReset}},
      {"reset all controllers and the modes keep their order; all notes off is not kept",
       {"B0 01 40", "B0 79 00", "B0 7B 00", "B0 78 00", "B0 7E 01", "B0 7F 00", "B0 01 10"},
       {"B0 79 00", "B0 7E 01", "B0 7F 00", "B0 01 10"}},
      {"sustain and the other pedals are values like any other",
       {"B0 40 7F", "B0 42 7F", "B0 40 00"},
       {"B0 42 7F", "B0 40 00"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PendingMidi pending;
    for (const std::string& m : row.sent) Feed(pending, m);
    EXPECT_EQ(pending.Lost(), 0u);
    EXPECT_EQ(Drained(pending), row.kept);
    EXPECT_TRUE(Drained(pending).empty()) << "a drain forgets what it sent";
  }
}

// A long load under a song full of controller sweeps: the store stays bounded and ends with the
// last value of each, however many came; what only keeps its order fills it and then is lost.
TEST(PendingMidi, StaysBoundedAndKeepsTheLastValues) {
  PendingMidi pending;
  Feed(pending, "sysex F0 41 10 42 12 40 00 7F 00 41 F7");
  for (int32_t i = 0; i < 100000; ++i) {
    const uint32_t channel = static_cast<uint32_t>(i % 16);
    pending.Short(0xE0u | channel | static_cast<uint32_t>(i % 128) << 8 | 0x40u << 16);
    pending.Short(0xB0u | channel | 11u << 8 | static_cast<uint32_t>(i % 100) << 16);
  }
  EXPECT_EQ(pending.Lost(), 0u);
  std::vector<std::string> kept = Drained(pending);
  ASSERT_EQ(kept.size(), 1u + 32u);
  EXPECT_EQ(kept[0], "sysex F0 41 10 42 12 40 00 7F 00 41 F7");
  // The last round: i = 99984..99999, channels 0..15.
  EXPECT_EQ(kept[1], "E0 10 40");  // 99984 % 128 = 16
  EXPECT_EQ(kept[2], "B0 0B 54");  // 99984 % 100 = 84
  EXPECT_EQ(kept[32], "BF 0B 63");

  // Bank selects only keep their order: past the store's size they are lost, while a value
  // set again still finds room, in the place of the setting it replaces.
  pending.Short(0xC0u | 5u << 8);
  for (size_t i = 0; i < PendingMidi::MaxMessages + 9; ++i) pending.Short(0xB0u | 0u << 8);
  EXPECT_EQ(pending.Lost(), 10u);
  pending.Short(0xC0u | 6u << 8);
  EXPECT_EQ(pending.Lost(), 10u);
  kept = Drained(pending);
  ASSERT_EQ(kept.size(), PendingMidi::MaxMessages);
  EXPECT_EQ(kept.front(), "B0 00 00");
  EXPECT_EQ(kept.back(), "C0 06 00");

  // System-exclusive bytes have a bound of their own.
  const std::vector<uint8_t> big(PendingMidi::MaxSysexBytes - 10, 0x01);
  pending.Long(big.data(), big.size());
  Feed(pending, "sysex F0 41 10 42 12 40 00 7F 00 41 F7");
  Feed(pending, "sysex F0 7E 7F F7");
  EXPECT_EQ(pending.Lost(), 1u);
  kept = Drained(pending);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[1], "sysex F0 7E 7F F7");
}

}  // namespace
