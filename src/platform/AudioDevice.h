// What the sound layer needs of an audio device: sound buffers made from a WAVE's own format
// and samples, each a voice that can be rewound and started once, and duplicates that share the
// samples. Both back ends play their voices through the shared mixer (SoundMixer.h); tests
// install a recording fake.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

constexpr uint16_t WaveFormatPcm = 1;

// The leading fields of a WAVE "fmt " chunk.
struct WaveFormat {
  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t samplesPerSec = 0;
  uint32_t avgBytesPerSec = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
};

// Reads a "fmt " chunk's contents (at least 14 bytes). A 14-byte chunk has no sample size; it
// is then taken from the block alignment.
bool ReadWaveFormat(const uint8_t* bytes, size_t size, WaveFormat* format);

class SoundVoice {
 public:
  virtual ~SoundVoice() = default;
  // Moves the play position to a byte offset of the samples.
  virtual bool SetPosition(uint32_t byteOffset) = 0;
  // Plays once from the current position, without looping; a voice already sounding goes on.
  virtual bool Play() = 0;
};

// A client of the program's one audio device, like a DirectSound object: everything it made
// falls silent when it is destroyed.
class AudioDevice {
 public:
  // The longest sound a voice holds. Sound effects last a fraction of a second; a longer sound
  // keeps its first seconds, with a message on stderr, so that a large file cannot make the
  // samples converted for the device grow without bound (5 s at the device's rate is 1.8 MB).
  static constexpr uint32_t MaxVoiceSeconds = 5;

  virtual ~AudioDevice() = default;
  // Null when the device cannot play that format. At most MaxVoiceSeconds of the samples are
  // kept.
  virtual std::unique_ptr<SoundVoice> CreateVoice(const WaveFormat& format, const uint8_t* samples,
                                                  uint32_t bytes) = 0;
  // A second voice over the same samples, with its own position; null on failure.
  virtual std::unique_ptr<SoundVoice> DuplicateVoice(SoundVoice& original) = 0;
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  // Null when there is no audio device.
  virtual std::unique_ptr<AudioDevice> OpenDevice() = 0;
};

// The back end is installed once at start-up (and by tests); not owned. Null uninstalls.
void SetAudioBackend(AudioBackend* backend);
// Null when no back end is installed or it has no device.
std::unique_ptr<AudioDevice> OpenAudioDevice();

}  // namespace platform
