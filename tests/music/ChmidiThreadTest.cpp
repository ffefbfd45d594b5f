// The music player across threads: the game thread plays, stops, loads and closes in a loop while
// the tick runs on the timer's own thread, on an audio callback thread, or on the player's own
// worker. Meant to run under ThreadSanitizer too, which then reports any unguarded access.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FakeMidi.h"
#include "music/Chmidi.h"
#include "platform/MidiOutput.h"
#include "platform/MidiTimer.h"
#include "support/RegisteredResources.h"

namespace {

using midi_test::MidiLog;
using midi_test::Smf;
using midi_test::Track;

class CallbackOutput;

// Stands in for the audio device: its callback thread fires the current output's timer with the
// mixer's lock held, as the real mixer does once per period of samples.
struct CallbackMixer {
  std::mutex mutex;
  CallbackOutput* music = nullptr;
  std::atomic<bool> quit{false};
  std::thread thread;

  void Start();
  ~CallbackMixer() {
    quit = true;
    if (thread.joinable()) thread.join();
  }
};

class CallbackOutput : public platform::MidiOutput {
 public:
  CallbackOutput(CallbackMixer* mixer, MidiLog* log) : mixer_(mixer), log_(log) {
    std::lock_guard<std::mutex> guard(mixer_->mutex);
    mixer_->music = this;
    ++log_->liveOutputs;
  }
  ~CallbackOutput() override {
    timer_.Stop();
    std::lock_guard<std::mutex> guard(mixer_->mutex);
    if (mixer_->music == this) mixer_->music = nullptr;
    --log_->liveOutputs;
  }
  void ShortMessage(uint32_t m) override {
    const uint8_t b[3] = {static_cast<uint8_t>(m), static_cast<uint8_t>(m >> 8),
                          static_cast<uint8_t>(m >> 16)};
    log_->Add(midi_test::Hex(b, 3));
  }
  void LongMessage(const uint8_t* data, size_t size) override {
    log_->Add("sysex " + midi_test::Hex(data, size));
  }
  void Reset() override { log_->Add("reset"); }
  bool StartTimer(int32_t periodMs, platform::TimerCallback callback, void* user) override {
    return timer_.Start(periodMs, callback, user);
  }
  void StopTimer() override { timer_.Stop(); }
  void Fire() { timer_.Fire(); }

 private:
  CallbackMixer* mixer_;
  MidiLog* log_;
  platform::MidiTimer timer_{false};
};

void CallbackMixer::Start() {
  thread = std::thread([this] {
    while (!quit) {
      {
        std::lock_guard<std::mutex> guard(mutex);
        if (music) music->Fire();
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
}

enum class Ticker { TimerThread, AudioCallback, PlayerThread };

class Backend : public platform::MidiBackend {
 public:
  explicit Backend(Ticker ticker) : ticker_(ticker) {
    // The timer thread fires every millisecond.
    fake_.log.realTimer = ticker == Ticker::TimerThread;
    if (ticker == Ticker::AudioCallback) mixer_.Start();
  }
  std::unique_ptr<platform::MidiOutput> OpenOutput() override {
    if (ticker_ == Ticker::AudioCallback) return std::make_unique<CallbackOutput>(&mixer_, &log());
    return fake_.OpenOutput();
  }
  void ShowError(const char* text) override { fake_.ShowError(text); }
  MidiLog& log() { return fake_.log; }

 private:
  Ticker ticker_;
  midi_test::FakeBackend fake_;
  CallbackMixer mixer_;
};

// A note on every tick, round and round through the "end" cue; the second song is the same
// on another key.
Track Busy(uint8_t key) {
  Track t;
  t.Cue(0, "repeat");
  for (int i = 0; i < 100; ++i) t.Event(1, {0x90, static_cast<uint8_t>(key + i % 12), 0x40});
  t.Cue(0, "end").End(0);
  return t;
}

size_t Notes(const std::vector<std::string>& messages) {
  size_t n = 0;
  for (const std::string& m : messages) n += m.compare(0, 2, "90") == 0 ? 1 : 0;
  return n;
}

// Waits until the ticking side has sent a note, so that the next call meets a running tick.
bool WaitForNote(MidiLog& log) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    if (Notes(log.Take()) > 0) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  return false;
}

class ChmidiThreadTest : public ::testing::TestWithParam<Ticker> {
 protected:
  void TearDown() override {
    platform::SetMidiBackend(nullptr);
    platform::ClearRegisteredResources();
  }
};

TEST_P(ChmidiThreadTest, GameThreadCallsAgainstTheTick) {
  Backend backend(GetParam());
  platform::SetMidiBackend(&backend);
  platform::RegisterResource("SONG", "MIDI", Smf(0, 480, {Busy(0x30)}));
  platform::RegisterResource("OTHER", "MIDI", Smf(1, 240, {Busy(0x40), Busy(0x50)}));
  const bool ownThread = GetParam() == Ticker::PlayerThread;
  MidiLog& log = backend.log();

  for (int round = 0; round < 24; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Chmidi player;
    ASSERT_TRUE(player.Open(ownThread));
    ASSERT_TRUE(player.Play("SONG", round % 2 == 0));
    ASSERT_TRUE(WaitForNote(log));
    switch (round % 4) {
      case 0:
        // Once Stop returns, no tick sends anything until the next start.
        ASSERT_TRUE(player.Stop());
        log.Take();
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        EXPECT_EQ(log.Take(), std::vector<std::string>{});
        ASSERT_TRUE(player.Start(true));
        ASSERT_TRUE(WaitForNote(log));
        break;
      case 1:
        ASSERT_TRUE(player.Load("OTHER"));
        EXPECT_FALSE(player.playing);
        ASSERT_TRUE(player.Start(true));
        ASSERT_TRUE(WaitForNote(log));
        break;
      case 2:
        ASSERT_TRUE(player.Play("OTHER", true));
        ASSERT_TRUE(WaitForNote(log));
        break;
      default:
        break;
    }
    if (round % 3 == 0) {
      player.Close();
      // Closed means silent: the output is gone and no tick comes after it.
      EXPECT_EQ(log.liveOutputs, 0);
      log.Take();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      EXPECT_EQ(log.Take(), std::vector<std::string>{});
    }
    // Otherwise the player's destruction closes it while the tick runs.
  }
  EXPECT_EQ(log.liveOutputs, 0);
}

INSTANTIATE_TEST_SUITE_P(Tickers, ChmidiThreadTest,
                         ::testing::Values(Ticker::TimerThread, Ticker::AudioCallback,
                                           Ticker::PlayerThread),
                         [](const ::testing::TestParamInfo<Ticker>& info) {
                           switch (info.param) {
                             case Ticker::TimerThread:
                               return std::string("TimerThread");
                             case Ticker::AudioCallback:
                               return std::string("AudioCallback");
                             default:
                               return std::string("PlayerThread");
                           }
                         });

}  // namespace
