// Sound effects: the WAVE chunk scan, the four voices of each sound and their rotation.
#include "sound/Chsound.h"

#include <cstring>
#include <vector>

#include "platform/Resources.h"

namespace {

uint32_t Read32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Four printable ASCII characters at `at`, as every chunk identifier is written.
bool ChunkIdAt(const uint8_t* bytes, size_t size, uint64_t at) {
  if (at + 4 > size) return false;
  for (uint64_t i = at; i < at + 4; ++i) {
    if (bytes[i] < 0x20 || bytes[i] > 0x7E) return false;
  }
  return true;
}

}  // namespace

bool Chsound::Create(platform::Window* gameWindow) {
  Release();
  window = gameWindow;
  device = platform::OpenAudioDevice();
  if (!device) {
    Release();
    return false;
  }
  ready = true;
  return true;
}

bool Chsound::Load(const char* name) {
  if (!ready || !name) return false;
  const uint8_t* data = nullptr;
  size_t size = 0;
  if (platform::FindResource(name, "WAVE", &data, &size)) return Parse(data, size);
  std::vector<uint8_t> file;
  if (!platform::ReadLooseFile(name, &file)) return false;
  return Parse(file.data(), file.size());
}

bool Chsound::Parse(const uint8_t* bytes, size_t size) {
  if (!ready) return false;
  // A full table refuses the load: every sound already loaded stays as it is.
  if (soundCount >= MaxSounds) return false;
  if (!bytes || size < 12) return false;
  if (std::memcmp(bytes, "RIFF", 4) != 0) return false;
  const uint64_t riffEnd = 8 + static_cast<uint64_t>(Read32(bytes + 4));
  if (std::memcmp(bytes + 8, "WAVE", 4) != 0) return false;

  const uint8_t* fmt = nullptr;
  uint32_t fmtSize = 0;
  const uint8_t* samples = nullptr;
  uint32_t sampleBytes = 0;
  uint64_t cursor = 12;
  while (!(fmt && sampleBytes != 0)) {
    if (cursor >= riffEnd) return false;
    // The RIFF size may claim more than was read; nothing outside the bytes is looked at.
    if (cursor + 8 > size) return false;
    const uint8_t* header = bytes + cursor;
    const uint32_t chunkSize = Read32(header + 4);
    const uint64_t contents = cursor + 8;
    const bool isFmt = std::memcmp(header, "fmt ", 4) == 0;
    const bool isData = std::memcmp(header, "data", 4) == 0;
    if ((isFmt || isData) && contents + chunkSize > size) return false;
    if (isFmt) {
      if (chunkSize < 14) return false;
      fmt = bytes + contents;
      fmtSize = chunkSize;
    } else if (isData) {
      samples = bytes + contents;
      sampleBytes = chunkSize;
    }
    cursor = contents + chunkSize;
    // Most writers follow an odd-sized chunk with a pad byte. The scan takes sizes as they
    // stand, so the pad is stepped over only where the next chunk could not start otherwise:
    // no identifier right after the chunk, but one a byte later.
    if ((chunkSize & 1) && !ChunkIdAt(bytes, size, cursor) && ChunkIdAt(bytes, size, cursor + 1)) {
      ++cursor;
    }
  }

  platform::WaveFormat format;
  if (!platform::ReadWaveFormat(fmt, fmtSize, &format)) return false;
  SoundEntry& entry = sounds[soundCount];
  // A load that failed half-way left voices behind in this entry; they go now.
  for (auto& voice : entry.voices) voice.reset();
  entry.nextVoice = 0;
  entry.voices[0] = device->CreateVoice(format, samples, sampleBytes);
  if (!entry.voices[0]) return false;
  for (int32_t i = 1; i < VoiceCount; ++i) {
    entry.voices[i] = device->DuplicateVoice(*entry.voices[0]);
    if (!entry.voices[i]) return false;
  }
  ++soundCount;
  return true;
}

bool Chsound::Play(int32_t number) {
  if (!ready || number < 0 || number >= soundCount) return false;
  SoundEntry& entry = sounds[number];
  platform::SoundVoice* voice = entry.voices[entry.nextVoice].get();
  if (!voice->SetPosition(0)) return false;
  if (!voice->Play()) return false;
  entry.nextVoice = entry.nextVoice == VoiceCount - 1 ? 0 : entry.nextVoice + 1;
  return true;
}

void Chsound::Release() {
  for (SoundEntry& entry : sounds) {
    for (auto& voice : entry.voices) voice.reset();
    entry.nextVoice = 0;
  }
  device.reset();
  ready = false;
  soundCount = 0;
}
