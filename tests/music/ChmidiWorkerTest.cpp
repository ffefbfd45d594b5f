// The player's own worker thread on a clock the test moves: how long it sleeps between ticks,
// and that each tick plays the time that passed since the one before. Also a player that was
// never opened, ticked by hand to the end of its song.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "FakeMidi.h"
#include "music/Chmidi.h"
#include "platform/Clock.h"
#include "support/RegisteredResources.h"

namespace {

using midi_test::Smf;
using midi_test::Track;

// Each sleep of the worker lasts until the test ends it, and then has taken as long as the test
// says, however long the worker asked for.
class SteppedClock : public platform::Clock {
 public:
  int32_t NowMs() override {
    std::lock_guard<std::mutex> guard(mutex_);
    return now_;
  }
  void SleepMs(int32_t ms) override {
    std::unique_lock<std::mutex> guard(mutex_);
    asked_.push_back(ms);
    ++sleeping_;
    changed_.notify_all();
    changed_.wait(guard, [&] { return free_ || !passes_.empty(); });
    --sleeping_;
    if (passes_.empty()) {
      now_ += ms;
    } else {
      now_ += passes_.front();
      passes_.pop_front();
    }
  }
  // Ends the worker's sleep after `ms` milliseconds and returns once it sleeps again.
  void Pass(int32_t ms) {
    std::unique_lock<std::mutex> guard(mutex_);
    changed_.wait(guard, [&] { return sleeping_ > 0; });
    const size_t before = asked_.size();
    passes_.push_back(ms);
    changed_.notify_all();
    changed_.wait(guard, [&] { return asked_.size() > before && sleeping_ > 0; });
  }
  // From now on every sleep ends at once, so that the worker can see Close.
  void Free() {
    std::lock_guard<std::mutex> guard(mutex_);
    free_ = true;
    changed_.notify_all();
  }
  std::vector<int32_t> Asked() {
    std::lock_guard<std::mutex> guard(mutex_);
    return asked_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int32_t now_ = 1000;
  int32_t sleeping_ = 0;
  bool free_ = false;
  std::deque<int32_t> passes_;
  std::vector<int32_t> asked_;
};

class ChmidiWorker : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetMidiBackend(&backend); }
  void TearDown() override {
    clock.Free();
    player.Close();
    platform::SetMidiBackend(nullptr);
    platform::ClearRegisteredResources();
  }
  // At 120 beats a minute and 120 ticks a beat, a tick lasts 500/120 ms: the second note is
  // due 500 ms after the first, the third 8 ms after the second, the end 2.5 s after that.
  void PlaySong() {
    Track t;
    t.Event(0, {0x90, 0x3C, 0x64}).Event(120, {0x90, 0x3E, 0x64}).Event(2, {0x90, 0x40, 0x64});
    t.End(600);
    platform::RegisterResource("SONG", "MIDI", Smf(0, 120, {t}));
    ASSERT_TRUE(player.Open(true, clock));
    ASSERT_TRUE(player.Play("SONG", false));
    ASSERT_EQ(backend.log.Take(), std::vector<std::string>{"reset"});
  }

  midi_test::FakeBackend backend;
  SteppedClock clock;
  Chmidi player;
};

TEST_F(ChmidiWorker, SleepsTenMillisecondsBetweenTicks) {
  PlaySong();
  for (int i = 0; i < 3; ++i) clock.Pass(10);
  const std::vector<int32_t> asked = clock.Asked();
  ASSERT_GE(asked.size(), 4u);
  for (size_t i = 0; i < asked.size(); ++i) EXPECT_EQ(asked[i], 10) << "sleep " << i;
}

// A worker woken late plays the whole time it was away in its next tick, not the length of the
// tick before.
TEST_F(ChmidiWorker, ATickPlaysTheTimeSinceThePreviousOne) {
  PlaySong();
  clock.Pass(500);
  EXPECT_EQ(backend.log.Take(), (std::vector<std::string>{"90 3C 64", "90 3E 64"}));
  clock.Pass(10);
  EXPECT_EQ(backend.log.Take(), std::vector<std::string>{"90 40 64"});
  clock.Pass(2600);
  EXPECT_EQ(backend.log.Take(), std::vector<std::string>{"reset"}) << "the song's end";
}

// Tests drive the sequencer of a player that has no output at all; its song still plays to the
// end and stops there.
TEST(ChmidiUnopened, TicksASongToItsEndAndStops) {
  Track t;
  t.Event(0, {0x90, 0x3C, 0x64}).Event(3, {0x80, 0x3C, 0x00}).End(3);
  const midi_test::Bytes song = Smf(0, 120, {t});
  Chmidi player;
  ASSERT_TRUE(player.Parse(song.data(), song.size()));
  for (int i = 0; i < 10 && !player.tracks[0].ended; ++i) player.Tick();
  EXPECT_TRUE(player.tracks[0].ended);
  EXPECT_EQ(player.tracks[0].position, player.tracks[0].length);
  EXPECT_FALSE(player.playing);
}

}  // namespace
