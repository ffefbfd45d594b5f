// The mixer behind both audio back ends: sound voices whose samples were converted once, at
// load time, to interleaved stereo floats at the output rate, summed over the song that the
// sequencer's timer drives from the output samples, then bent below full scale. A back end
// owns one mixer, hands it its output blocks, and brings its own sample conversion and its own
// synthesizer; the arithmetic of every sample is the same on each of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/AudioDevice.h"

namespace platform {

class MidiTimer;

// A sound's samples as the mixer plays them: interleaved stereo floats at the output rate.
using MixerSamples = std::vector<float>;

// The song's side of a mix: the sequencer's timer, fired once per period of output samples,
// and the synthesizer, rendered in the blocks between two ticks.
class MixerMusic {
 public:
  virtual MidiTimer& Timer() = 0;
  // Writes `frames` interleaved stereo frames at `out`.
  virtual void Render(float* out, int32_t frames) = 0;

 protected:
  ~MixerMusic() = default;
};

class SoundMixer {
 public:
  explicit SoundMixer(int32_t rate) : rate_(rate) {}
  SoundMixer(const SoundMixer&) = delete;
  SoundMixer& operator=(const SoundMixer&) = delete;

  int32_t Rate() const { return rate_; }
  // Linear gains on the voices and on the song. At 1 a sample passes bit for bit; at 0 nothing
  // of the source is added, while its voices and the song go on as if heard.
  void SetGains(float sound, float music);
  // The song now mixed (null for none); Forget drops it only while it is still that one.
  void SetMusic(MixerMusic* music);
  void ForgetMusic(MixerMusic* music);

  // Fills `frames` interleaved stereo frames: the song, the sounding voices, the limiter.
  // Holds the mixer's lock throughout, so that it may run on an audio thread of its own.
  void Mix(float* out, int32_t frames);

 private:
  friend class MixerVoice;
  struct Voice {
    std::shared_ptr<const MixerSamples> samples;
    size_t frame = 0;
    bool playing = false;
  };

  const int32_t rate_;
  std::mutex mutex_;
  std::vector<Voice*> voices_;
  MixerMusic* music_ = nullptr;
  int32_t framesToTick_ = 0;
  float soundGain_ = 1.0f;
  float musicGain_ = 1.0f;
};

// A voice of the mixer over samples that it shares with its duplicates; positions are byte
// offsets of the sound as it was loaded.
class MixerVoice : public SoundVoice {
 public:
  MixerVoice(SoundMixer* mixer, std::shared_ptr<const MixerSamples> samples, uint32_t blockAlign,
             uint32_t sourceRate);
  // The mixer holds the address of `state_`: a copy would be played by nobody.
  MixerVoice(const MixerVoice&) = delete;
  MixerVoice& operator=(const MixerVoice&) = delete;
  ~MixerVoice() override;

  bool SetPosition(uint32_t byteOffset) override;
  bool Play() override;
  std::unique_ptr<MixerVoice> Duplicate() const;

 private:
  SoundMixer* mixer_;
  SoundMixer::Voice state_;
  uint32_t blockAlign_;
  uint32_t sourceRate_;
};

// The audio device of a back end that plays through a SoundMixer. The formats it takes (PCM of
// 8 or 16 bits, 1 to 8 channels, 1 to 384 kHz) and the cut of a long sound are the same for
// every back end; the conversion to the mixer's samples is the back end's own.
class MixerDevice : public AudioDevice {
 public:
  // Converts `bytes` (whole blocks, more than none) of a sound in `format`, which the device
  // takes, to the mixer's samples at `rate`; false when it cannot.
  using Converter = bool (*)(const WaveFormat& format, const uint8_t* samples, uint32_t bytes,
                             int32_t rate, MixerSamples* out);

  MixerDevice(SoundMixer* mixer, Converter convert) : mixer_(mixer), convert_(convert) {}

  std::unique_ptr<SoundVoice> CreateVoice(const WaveFormat& format, const uint8_t* samples,
                                          uint32_t bytes) override;
  std::unique_ptr<SoundVoice> DuplicateVoice(SoundVoice& original) override;

 private:
  SoundMixer* mixer_;
  Converter convert_;
};

}  // namespace platform
