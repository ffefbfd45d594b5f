// Fuzzes the music player: the Standard MIDI File parse through Load, then the sequencer run over
// the song tick by tick, with a pause and a resume on the way, on an output that only counts what
// it is sent. Bit 0 of the input's last byte (past the last track, which the parse never reads
// for a well-formed file) says whether the song loops.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "music/Chmidi.h"
#include "platform/MidiOutput.h"
#include "support/RegisteredResources.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Twenty seconds of music: long enough for every event of a small song and for several rounds
// of a loop, short enough to keep one run quick.
constexpr int32_t TickCalls = 2000;

struct Counts {
  uint64_t shortMessages = 0;
  uint64_t sysexBytes = 0;
  uint64_t resets = 0;
  bool timerRunning = false;
};

class CountingOutput : public platform::MidiOutput {
 public:
  explicit CountingOutput(Counts* counts) : counts_(counts) {}
  void ShortMessage(uint32_t message) override {
    Check(message <= 0xFFFFFF);
    ++counts_->shortMessages;
  }
  void LongMessage(const uint8_t* data, size_t size) override {
    Check(data != nullptr && size >= 1 && data[0] == 0xF0);
    for (size_t i = 0; i < size; ++i) counts_->sysexBytes += data[i];
  }
  void Reset() override { ++counts_->resets; }
  // The fuzzer drives Tick itself; the timer only has to say it started.
  bool StartTimer(int32_t periodMs, platform::TimerCallback callback, void*) override {
    Check(periodMs > 0 && callback != nullptr);
    counts_->timerRunning = true;
    return true;
  }
  void StopTimer() override { counts_->timerRunning = false; }

 private:
  Counts* counts_;
};

class CountingBackend : public platform::MidiBackend {
 public:
  std::unique_ptr<platform::MidiOutput> OpenOutput() override {
    return std::make_unique<CountingOutput>(&counts);
  }
  void ShowError(const char*) override { std::abort(); }
  Counts counts;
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CountingBackend* backend = new CountingBackend();
  platform::SetMidiBackend(backend);
  backend->counts = Counts();

  Chmidi player;
  Check(player.Open(false));
  platform::RegisterResource("FUZZ", "MIDI", std::vector<uint8_t>(data, data + size));
  const bool loop = size > 0 && (data[size - 1] & 1) != 0;
  if (player.Play("FUZZ", loop)) {
    Check(player.loaded && player.playing && backend->counts.timerRunning);
    for (int32_t call = 0; call < TickCalls && player.playing; ++call) {
      player.Tick();
      CheckTracks(player);
      if (call == TickCalls / 4 && player.playing) {
        Check(player.Stop());
        Check(!player.playing && !backend->counts.timerRunning);
        Check(player.Start(loop));
      }
    }
    // A song that stopped by itself said so to the output.
    if (!player.playing) Check(backend->counts.resets >= 2);
  }
  player.Close();
  Check(!player.opened && !player.loaded && !player.playing);
  platform::ClearRegisteredResources();
  return 0;
}
