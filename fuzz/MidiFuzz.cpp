// Fuzzes the music player: the Standard MIDI File parse through Load, then the sequencer run over
// the song in both of the ways the game drives it. The output's timer is the platform's own
// MidiTimer, as under the SDL back end:
//  - fired from here once per period, as the audio callback fires it when there is a device:
//    twenty seconds of music, with a pause and a resume on the way;
//  - on its own thread, as when there is no audio device: a tick, then a Stop, a Start, a reload
//    and, after another tick, a Close from this thread while the timer thread may be inside one.
// The output only counts what it is sent. Bit 0 of the input's last byte (past the last track,
// which the parse never reads for a well-formed file) says whether the song loops.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "music/Chmidi.h"
#include "platform/MidiOutput.h"
#include "platform/MidiTimer.h"
#include "support/RegisteredResources.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Twenty seconds of music: long enough for every event of a small song and for several rounds
// of a loop, short enough to keep one run quick.
constexpr int32_t FiredCalls = 2000;
// The timer thread keeps the game's period in the music (every call is 10 ms of the song) but
// calls ten times as often, so that a run waits milliseconds, not tenths of a second.
constexpr int32_t ThreadPeriodMs = 1;
// How long a wait for the timer thread's next calls may take before the run counts as hung.
constexpr auto ThreadPatience = std::chrono::seconds(5);

// Written by the timer thread in the threaded run, read here.
struct Counts {
  std::atomic<uint64_t> shortMessages{0};
  std::atomic<uint64_t> sysexBytes{0};
  std::atomic<uint64_t> resets{0};
};

class CountingOutput : public platform::MidiOutput {
 public:
  CountingOutput(Counts* counts, bool ownThread)
      : counts_(counts), ownThread_(ownThread), timer_(ownThread) {}
  ~CountingOutput() override { timer_.Stop(); }

  void ShortMessage(uint32_t message) override {
    Check(message <= 0xFFFFFF);
    ++counts_->shortMessages;
  }
  void LongMessage(const uint8_t* data, size_t size) override {
    Check(data != nullptr && size >= 1 && data[0] == 0xF0);
    uint64_t sum = 0;
    for (size_t i = 0; i < size; ++i) sum += data[i];
    counts_->sysexBytes += sum;
  }
  void Reset() override { ++counts_->resets; }
  bool StartTimer(int32_t periodMs, platform::TimerCallback callback, void* user) override {
    Check(periodMs > 0 && callback != nullptr);
    {
      std::lock_guard<std::mutex> guard(mutex_);
      callback_ = callback;
      user_ = user;
    }
    return timer_.Start(ownThread_ ? ThreadPeriodMs : periodMs, &CountingOutput::OnTimer, this);
  }
  void StopTimer() override {
    timer_.Stop();
    std::lock_guard<std::mutex> guard(mutex_);
    changed_.notify_all();
  }

  // The audio callback's side.
  void Fire() { timer_.Fire(); }
  bool TimerRunning() { return timer_.PeriodMs() != 0; }

  // Waits until the timer thread has made `more` calls, or the timer stopped (the song may end
  // inside a call).
  void AwaitCalls(uint64_t more) {
    std::unique_lock<std::mutex> held(mutex_);
    const uint64_t target = calls_ + more;
    Check(changed_.wait_for(held, ThreadPatience,
                            [&] { return calls_ >= target || !TimerRunning(); }));
  }

 private:
  static void OnTimer(void* self) {
    CountingOutput* output = static_cast<CountingOutput*>(self);
    platform::TimerCallback callback;
    void* user;
    {
      std::lock_guard<std::mutex> guard(output->mutex_);
      callback = output->callback_;
      user = output->user_;
    }
    callback(user);
    std::lock_guard<std::mutex> guard(output->mutex_);
    ++output->calls_;
    output->changed_.notify_all();
  }

  Counts* counts_;
  const bool ownThread_;
  platform::MidiTimer timer_;
  std::mutex mutex_;
  std::condition_variable changed_;
  platform::TimerCallback callback_ = nullptr;
  void* user_ = nullptr;
  uint64_t calls_ = 0;
};

class CountingBackend : public platform::MidiBackend {
 public:
  std::unique_ptr<platform::MidiOutput> OpenOutput() override {
    auto output = std::make_unique<CountingOutput>(&counts, threaded);
    last = output.get();
    return output;
  }
  void ShowError(const char*) override { std::abort(); }

  Counts counts;
  bool threaded = false;
  CountingOutput* last = nullptr;
};

void CheckTracks(const Chmidi& player) {
  Check(player.trackCount >= 0 && player.trackCount <= Chmidi::MaxTracks);
  for (int32_t i = 0; i < player.trackCount; ++i) {
    const MidiTrack& t = player.tracks[i];
    Check(t.length == static_cast<int32_t>(t.data.size()));
    Check(t.position >= 0 && t.position <= t.length);
    Check(t.loopPosition >= 0 && t.loopPosition <= t.length);
  }
}

void ResetCounts(Counts& counts) {
  counts.shortMessages = 0;
  counts.sysexBytes = 0;
  counts.resets = 0;
}

// The song with a device: the fuzzer is the audio callback.
void RunFired(CountingBackend& backend, bool loop) {
  backend.threaded = false;
  ResetCounts(backend.counts);
  Chmidi player;
  Check(player.Open(false));
  CountingOutput& output = *backend.last;
  if (player.Play("FUZZ", loop)) {
    Check(player.loaded && player.playing && output.TimerRunning());
    for (int32_t call = 0; call < FiredCalls && player.playing; ++call) {
      output.Fire();
      CheckTracks(player);
      if (call == FiredCalls / 4 && player.playing) {
        Check(player.Stop());
        Check(!player.playing && !output.TimerRunning());
        Check(player.Start(loop));
      }
    }
    // A song that stopped by itself said so to the output and stopped its timer.
    if (!player.playing) Check(backend.counts.resets >= 2 && !output.TimerRunning());
  }
  player.Close();
  Check(!player.opened && !player.loaded && !player.playing);
}

// The song without a device: the timer's own thread ticks it while this thread, as the game's
// scenes do, stops, restarts and reloads it.
void RunThreaded(CountingBackend& backend, bool loop) {
  backend.threaded = true;
  ResetCounts(backend.counts);
  Chmidi player;
  Check(player.Open(false));
  CountingOutput& output = *backend.last;
  if (player.Play("FUZZ", loop)) {
    output.AwaitCalls(1);
    Check(player.Stop());
    Check(!player.playing && !output.TimerRunning());
    CheckTracks(player);
    const uint64_t resets = backend.counts.resets;
    Check(resets >= 1);
    Check(player.Start(loop));
    // At once, while the timer thread may be starting its first call: Load stops the song
    // first, then reads the file again and starts it from the top.
    Check(player.Play("FUZZ", !loop));
    output.AwaitCalls(1);
    Check(backend.counts.resets > resets);
  }
  // With the timer running: the output goes away only after its last call has finished.
  player.Close();
  Check(!player.opened && !player.loaded && !player.playing);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CountingBackend* backend = new CountingBackend();
  platform::SetMidiBackend(backend);
  platform::RegisterResource("FUZZ", "MIDI", std::vector<uint8_t>(data, data + size));
  const bool loop = size > 0 && (data[size - 1] & 1) != 0;
  RunFired(*backend, loop);
  RunThreaded(*backend, loop);
  platform::ClearRegisteredResources();
  return 0;
}
