// The installed audio back end and the reading of WAVE formats.
#include "platform/AudioDevice.h"

#include <atomic>

namespace platform {

namespace {

// Keeps the installed back end, through which devices are opened, and decodes little-endian WAVE
// format fields. The atomic pointer does not own its target, which must live as long as it is
// installed.
std::atomic<AudioBackend*> installedBackend{nullptr};

uint16_t Read16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t Read32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

bool ReadWaveFormat(const uint8_t* bytes, size_t size, WaveFormat* format) {
  if (!bytes || size < 14) return false;
  format->formatTag = Read16(bytes);
  format->channels = Read16(bytes + 2);
  format->samplesPerSec = Read32(bytes + 4);
  format->avgBytesPerSec = Read32(bytes + 8);
  format->blockAlign = Read16(bytes + 12);
  if (size >= 16) {
    format->bitsPerSample = Read16(bytes + 14);
  } else {
    // Block alignment 4 with 2 channels gives 4 * 8 / 2 = 16 bits; zero channels give 0, avoiding
    // a division by zero.
    format->bitsPerSample =
        format->channels ? static_cast<uint16_t>(format->blockAlign * 8 / format->channels) : 0;
  }
  return true;
}

void SetAudioBackend(AudioBackend* backend) {
  installedBackend.store(backend);
}

std::unique_ptr<AudioDevice> OpenAudioDevice() {
  // Loaded once, so the null test and the call see the same pointer.
  AudioBackend* backend = installedBackend.load();
  return backend ? backend->OpenDevice() : nullptr;
}

}  // namespace platform
