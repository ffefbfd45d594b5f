// The sound-effect layer: short sampled sounds loaded from RIFF WAVEs, each into four voices
// used in turn, so that one sound can overlap itself up to four times.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/AudioDevice.h"
#include "platform/Window.h"

struct SoundEntry {
  int32_t nextVoice = 0;                            // 0..3: the voice the next play uses
  std::unique_ptr<platform::SoundVoice> voices[4];  // voice 0 holds the samples
};

class Chsound {
 public:
  static constexpr int32_t MaxSounds = 16;
  static constexpr int32_t VoiceCount = 4;

  Chsound() = default;
  ~Chsound() { Release(); }
  Chsound(const Chsound&) = delete;
  Chsound& operator=(const Chsound&) = delete;

  bool Create(platform::Window* window);
  // A sound that loads is numbered with the value soundCount had just before.
  bool Load(const char* name);
  bool Play(int32_t number);
  void Release();

  // Cuts a RIFF WAVE held in memory into the next sound entry.
  bool Parse(const uint8_t* bytes, size_t size);

  bool ready = false;
  int32_t soundCount = 0;
  platform::Window* window = nullptr;
  std::unique_ptr<platform::AudioDevice> device;
  SoundEntry sounds[MaxSounds];
};
