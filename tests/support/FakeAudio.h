// Recording sound and MIDI back ends for the scene tests: which sounds were started, whether the
// music's timer runs, what reached the synthesizer. Installed for the life of the object.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/AudioDevice.h"
#include "platform/MidiOutput.h"

namespace testing_support {

struct AudioRecord {
  int32_t plays = 0;   // voices started
  int32_t voices = 0;  // voices made (four per loaded sound)
  bool timerRunning = false;
  int32_t timerStarts = 0;
  int32_t resets = 0;
  int32_t longMessages = 0;
  std::vector<std::string> errors;
};

class FakeAudio : public platform::AudioBackend, public platform::MidiBackend {
 public:
  FakeAudio();
  ~FakeAudio() override;
  std::unique_ptr<platform::AudioDevice> OpenDevice() override;
  std::unique_ptr<platform::MidiOutput> OpenOutput() override;
  void ShowError(const char* text) override { record->errors.push_back(text); }

  std::shared_ptr<AudioRecord> record = std::make_shared<AudioRecord>();
};

}  // namespace testing_support
