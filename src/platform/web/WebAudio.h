// The browser's audio back end: the sound effects are mixed here, in the module, and the music
// comes from the page's FluidSynth (js-synthesizer), which the sequencer drives with the same
// messages as on the desktop. The page's Web Audio callback asks for each block of output;
// the sequencer's 10 ms timer fires once per 441 frames of it, so note timing follows the
// output samples exactly as the desktop's audio callback does. Nothing here stops the game:
// without the page's synthesizer there is no music, without the page no sound at all.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

class WebAudioHost {
 public:
  static constexpr int32_t SampleRate = 44100;

  // No audio device, and a MIDI output that takes every message and never ticks: the
  // WebAssembly build's headless command line.
  static std::unique_ptr<WebAudioHost> StartSilent();
  // The page's output: the page calls Mix from its audio callback.
  static std::unique_ptr<WebAudioHost> StartPage();
  // Uninstalls the back ends.
  ~WebAudioHost();
  WebAudioHost(const WebAudioHost&) = delete;
  WebAudioHost& operator=(const WebAudioHost&) = delete;

  // Fills `frames` interleaved stereo frames: the music's ticks and synthesizer, then every
  // sounding voice.
  void Mix(float* stereo, int32_t frames);

  struct Impl;

 private:
  explicit WebAudioHost(bool page);
  std::unique_ptr<Impl> impl_;
};

// A sound's samples (PCM, 8 or 16 bits, any channel count and rate) as interleaved stereo
// floats at `rate`, by linear interpolation; false for a format it cannot read.
bool ConvertToStereo(const uint8_t* samples, uint32_t bytes, uint16_t channels,
                     uint16_t bitsPerSample, uint32_t sourceRate, uint32_t rate,
                     std::vector<float>* out);

}  // namespace platform
