// The recording sound and MIDI back ends.
#include "support/FakeAudio.h"

namespace testing_support {

namespace {

// Stands in for the sound and MIDI devices by counting calls instead of making sound. FakeAudio
// installs itself as both back ends and hands out devices and outputs, and the devices in turn
// make voices. They all share one AudioRecord through shared_ptr, so the counts stay valid
// whichever object goes first.
class Voice : public platform::SoundVoice {
 public:
  // The count goes through record_, because r has been moved from by then. Created and duplicated
  // voices are both counted here.
  explicit Voice(std::shared_ptr<AudioRecord> r) : record_(std::move(r)) { ++record_->voices; }
  bool SetPosition(uint32_t) override { return true; }
  bool Play() override {
    ++record_->plays;
    return true;
  }

 private:
  std::shared_ptr<AudioRecord> record_;
};

class Device : public platform::AudioDevice {
 public:
  explicit Device(std::shared_ptr<AudioRecord> r) : record_(std::move(r)) {}
  std::unique_ptr<platform::SoundVoice> CreateVoice(const platform::WaveFormat&, const uint8_t*,
                                                    uint32_t) override {
    return std::make_unique<Voice>(record_);
  }
  std::unique_ptr<platform::SoundVoice> DuplicateVoice(platform::SoundVoice&) override {
    return std::make_unique<Voice>(record_);
  }

 private:
  std::shared_ptr<AudioRecord> record_;
};

// The timer never fires on its own: the scenes only start and stop it.
class Output : public platform::MidiOutput {
 public:
  explicit Output(std::shared_ptr<AudioRecord> r) : record_(std::move(r)) {}
  void ShortMessage(uint32_t) override {}
  void LongMessage(const uint8_t*, size_t) override { ++record_->longMessages; }
  void Reset() override { ++record_->resets; }
  // The callback is dropped, so no music advances by itself. Starting, stopping and starting again
  // leaves timerRunning true and timerStarts at 2.
  bool StartTimer(int32_t, platform::TimerCallback, void*) override {
    record_->timerRunning = true;
    ++record_->timerStarts;
    return true;
  }
  void StopTimer() override { record_->timerRunning = false; }

 private:
  std::shared_ptr<AudioRecord> record_;
};

}  // namespace

FakeAudio::FakeAudio() {
  platform::SetAudioBackend(this);
  platform::SetMidiBackend(this);
}

FakeAudio::~FakeAudio() {
  // The back ends were registered as a raw pointer to this object, so they must be cleared before
  // it is gone.
  platform::SetAudioBackend(nullptr);
  platform::SetMidiBackend(nullptr);
}

std::unique_ptr<platform::AudioDevice> FakeAudio::OpenDevice() {
  return std::make_unique<Device>(record);
}

std::unique_ptr<platform::MidiOutput> FakeAudio::OpenOutput() {
  return std::make_unique<Output>(record);
}

}  // namespace testing_support
