// The stage music as the game carries it, played by our own player at 10 ms a tick into a
// recording output: its layout, its length, and that it ends cleanly.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "FakeMidi.h"
#include "music/Chmidi.h"
#include "platform/Resources.h"

namespace {

TEST(Bgm1Test, LayoutAsCarried) {
  const uint8_t* data = nullptr;
  size_t size = 0;
  ASSERT_TRUE(platform::FindResource("BGM1", "MIDI", &data, &size));
  Chmidi player;
  ASSERT_TRUE(player.Parse(data, size));
  EXPECT_EQ(player.format, 0);
  EXPECT_EQ(player.trackCount, 1);
  EXPECT_EQ(player.division, 120);
  // The one track takes the whole file after the two chunk headers.
  EXPECT_EQ(static_cast<size_t>(player.tracks[0].length) + 14 + 8, size);
  const std::vector<uint8_t>& track = player.tracks[0].data;
  const uint8_t gsReset[] = {0x00, 0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12,
                             0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
  ASSERT_GE(track.size(), sizeof gsReset);
  EXPECT_EQ(std::memcmp(track.data(), gsReset, sizeof gsReset), 0);
  const uint8_t endOfTrack[] = {0xFF, 0x2F, 0x00};
  EXPECT_EQ(std::memcmp(track.data() + track.size() - 3, endOfTrack, 3), 0);
}

TEST(Bgm1Test, PlaysAboutTheWholeStageAndEndsCleanly) {
  midi_test::FakeBackend backend;
  platform::SetMidiBackend(&backend);
  Chmidi player;
  ASSERT_TRUE(player.Open(false));
  ASSERT_TRUE(player.Play("BGM1", false));
  backend.log.Take();

  int32_t calls = 0;
  std::map<int32_t, int32_t> callsAtTempo;
  std::map<int32_t, int32_t> notesOnChannel;
  std::map<int32_t, int32_t> programsOnChannel;
  std::map<int32_t, int32_t> sounding;  // channel << 8 | key -> notes on
  int32_t sysexAtStart = 0;
  std::string firstMessage;
  while (player.playing && calls < 40000) {
    player.Tick();
    ++calls;
    ++callsAtTempo[player.tempoBpm];
    for (const std::string& m : backend.log.Take()) {
      if (firstMessage.empty()) firstMessage = m;
      if (m.compare(0, 5, "sysex") == 0) {
        sysexAtStart += calls == 1 ? 1 : 0;
        continue;
      }
      if (m == "reset") continue;
      const uint32_t status = std::stoul(m.substr(0, 2), nullptr, 16);
      const uint32_t key = std::stoul(m.substr(3, 2), nullptr, 16);
      const uint32_t velocity = std::stoul(m.substr(6, 2), nullptr, 16);
      const int32_t channel = static_cast<int32_t>(status & 15) + 1;
      const int32_t note = channel << 8 | static_cast<int32_t>(key);
      if ((status & 0xF0) == 0x90 && velocity > 0) {
        ++notesOnChannel[channel];
        ++sounding[note];
      } else if ((status & 0xF0) == 0x80 || (status & 0xF0) == 0x90) {
        --sounding[note];
      } else if ((status & 0xF0) == 0xC0) {
        ++programsOnChannel[channel];
      }
    }
  }
  // Every tick call is 10 ms: about 298 s, ending with the end of the track.
  EXPECT_GE(calls, 29000);
  EXPECT_LE(calls, 30500);
  EXPECT_FALSE(player.playing);
  EXPECT_TRUE(player.tracks[0].ended);
  EXPECT_EQ(player.tracks[0].position, player.tracks[0].length);
  EXPECT_EQ(firstMessage, "sysex F0 41 10 42 12 40 00 7F 00 41 F7");
  EXPECT_GE(sysexAtStart, 1);
  // Most of the song runs at 150 beats a minute.
  EXPECT_GT(callsAtTempo[150], calls * 9 / 10);
  // A real arrangement: drums on channel 10, a program on each melodic part, many notes.
  EXPECT_GT(notesOnChannel[10], 1000);
  int32_t melodicParts = 0;
  for (const auto& [channel, notes] : notesOnChannel) {
    if (channel != 10 && notes > 50) ++melodicParts;
    if (channel != 10) {
      EXPECT_GE(programsOnChannel[channel], 1) << "channel " << channel;
    }
  }
  EXPECT_GE(melodicParts, 5);
  // No note is left hanging at the end.
  for (const auto& [note, count] : sounding) {
    EXPECT_EQ(count, 0) << "channel " << (note >> 8) << " key " << (note & 0xFF);
  }
  player.Close();
  platform::SetMidiBackend(nullptr);
}

}  // namespace
