// Fuzzes the sound layer's WAVE parse and what the game then does with the sound: the SDL back
// end's audio device (on SDL's dummy driver) converts the samples to the device format and rate,
// the sound is played into its four voices, and the mixer is run by hand, as its callback would
// be, until every voice has played out. A thin wrapper between the two checks that every sample
// range the parse hands over lies inside the input.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/AudioDevice.h"
#include "platform/sdl/SdlAudio.h"
#include "sound/Chsound.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

const uint8_t* inputBegin = nullptr;
const uint8_t* inputEnd = nullptr;
uint32_t longestFrames = 0;  // the longest sound made in this run, in device frames

class CheckingDevice : public platform::AudioDevice {
 public:
  explicit CheckingDevice(platform::AudioDevice* real) : real_(real) {}
  std::unique_ptr<platform::SoundVoice> CreateVoice(const platform::WaveFormat& format,
                                                    const uint8_t* samples,
                                                    uint32_t bytes) override {
    Check(samples != nullptr && samples >= inputBegin && samples <= inputEnd);
    Check(bytes <= static_cast<size_t>(inputEnd - samples));
    std::unique_ptr<platform::SoundVoice> voice = real_->CreateVoice(format, samples, bytes);
    if (voice && format.samplesPerSec != 0 && format.blockAlign != 0) {
      const uint64_t frames = static_cast<uint64_t>(bytes / format.blockAlign) *
                              platform::SdlAudioHost::SampleRate / format.samplesPerSec;
      if (frames > longestFrames) longestFrames = static_cast<uint32_t>(frames);
    }
    return voice;
  }
  std::unique_ptr<platform::SoundVoice> DuplicateVoice(platform::SoundVoice& original) override {
    return real_->DuplicateVoice(original);
  }

 private:
  platform::AudioDevice* real_;
};

class CheckingBackend : public platform::AudioBackend {
 public:
  std::unique_ptr<platform::AudioDevice> OpenDevice() override {
    return std::make_unique<CheckingDevice>(device.get());
  }
  std::unique_ptr<platform::AudioDevice> device;  // the SDL back end's
};

struct Audio {
  std::unique_ptr<platform::SdlAudioHost> host;
  CheckingBackend backend;

  Audio() {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    platform::SdlAudioOptions options;
    options.headless = true;
    options.manualMix = true;  // no callback thread: the fuzzer mixes
    host = platform::SdlAudioHost::Start(options);
    Check(host->HasDevice());
    backend.device = platform::OpenAudioDevice();
    Check(backend.device != nullptr);
    platform::SetAudioBackend(&backend);
  }
};

// One callback's worth of frames, as the device asks for them.
constexpr int32_t MixFrames = 512;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Audio* audio = new Audio();
  inputBegin = data;
  inputEnd = data + size;
  longestFrames = 0;

  Chsound sound;
  Check(sound.Create(nullptr));
  if (sound.Parse(data, size)) {
    Check(sound.soundCount == 1);
    // The first play uses voice 0, the fifth comes round to it again.
    for (int32_t i = 0; i < 5; ++i) Check(sound.Play(0));
    Check(sound.sounds[0].nextVoice == 1);
    Check(!sound.Play(1));
    // Every voice plays out: the mixer reads each converted sample, and what leaves it stays
    // within full scale. No voice holds more than the longest sound a device keeps (and the
    // resampler's few frames more): after that the mix is silence.
    constexpr uint32_t Kept =
        platform::AudioDevice::MaxVoiceSeconds * platform::SdlAudioHost::SampleRate;
    const uint32_t frames = std::min(longestFrames, Kept) + MixFrames;
    static std::vector<float> out(2 * MixFrames);
    for (uint32_t done = 0; done <= frames; done += MixFrames) {
      audio->host->Mix(out.data(), MixFrames);
      for (float x : out) Check(std::isfinite(x) && std::fabs(x) <= 1.0f);
    }
    audio->host->Mix(out.data(), MixFrames);
    for (float x : out) Check(x == 0.0f);
  } else {
    Check(sound.soundCount == 0);
  }
  return 0;
}
