// Fuzzes the sound layer's WAVE parse on a memory audio device that takes any format and reads
// every sample byte it is handed, so that a chunk reaching past the input shows up at once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/AudioDevice.h"
#include "sound/Chsound.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

const uint8_t* inputBegin = nullptr;
const uint8_t* inputEnd = nullptr;

class MemoryVoice : public platform::SoundVoice {
 public:
  explicit MemoryVoice(uint32_t bytes) : bytes_(bytes) {}
  bool SetPosition(uint32_t offset) override { return offset <= bytes_; }
  bool Play() override { return true; }
  uint32_t bytes() const { return bytes_; }

 private:
  uint32_t bytes_;
};

class MemoryDevice : public platform::AudioDevice {
 public:
  std::unique_ptr<platform::SoundVoice> CreateVoice(const platform::WaveFormat&,
                                                    const uint8_t* samples,
                                                    uint32_t bytes) override {
    Check(samples != nullptr && samples >= inputBegin && samples <= inputEnd);
    Check(bytes <= static_cast<size_t>(inputEnd - samples));
    uint32_t sum = 0;
    for (uint32_t i = 0; i < bytes; ++i) sum += samples[i];
    checksum += sum;
    return std::make_unique<MemoryVoice>(bytes);
  }
  std::unique_ptr<platform::SoundVoice> DuplicateVoice(platform::SoundVoice& original) override {
    return std::make_unique<MemoryVoice>(static_cast<MemoryVoice&>(original).bytes());
  }
  uint32_t checksum = 0;
};

class MemoryBackend : public platform::AudioBackend {
 public:
  std::unique_ptr<platform::AudioDevice> OpenDevice() override {
    return std::make_unique<MemoryDevice>();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemoryBackend backend;
  platform::SetAudioBackend(&backend);
  inputBegin = data;
  inputEnd = data + size;

  Chsound sound;
  Check(sound.Create(nullptr));
  if (sound.Parse(data, size)) {
    Check(sound.soundCount == 1);
    // The first play uses voice 0, the fifth comes round to it again.
    for (int32_t i = 0; i < 5; ++i) Check(sound.Play(0));
    Check(sound.sounds[0].nextVoice == 1);
    Check(!sound.Play(1));
  } else {
    Check(sound.soundCount == 0);
  }
  return 0;
}
