// The SDL2 audio back end: the program's one audio device with one callback that mixes every
// sounding voice and the FluidSynth synthesizer, and drives the sequencer's 10 ms timer from
// the output samples. Installed once at start-up as the audio and MIDI back end. Without a
// device the game is silent and the sequencer runs on a timer thread; without a soundfont
// there is no music. Nothing here stops the game, and nothing waits for the soundfont: the
// sequencer keeps time from the start while it loads.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

struct SdlAudioOptions {
  bool headless = false;   // no message box: the message goes to stderr only
  std::string soundFont;   // empty: Debian's General MIDI soundfont
  bool manualMix = false;  // tests: the device stays paused and Mix is called by hand
  // 0 (silent) to 100 (the designed level), a linear gain on the sound effects and the music.
  int32_t soundVolume = 100;
  int32_t musicVolume = 100;
};

class SdlAudioHost {
 public:
  static constexpr int32_t SampleRate = 44100;

  // Starts SDL's audio part, opens the device if there is one and installs the back ends.
  // Never fails as a whole. Tests may give `beforeSoundFontLoads`: it runs on each soundfont's
  // loading thread before the file is read, to hold the load back as a slow disk would.
  static std::unique_ptr<SdlAudioHost> Start(const SdlAudioOptions& options,
                                             std::function<void()> beforeSoundFontLoads = nullptr);
  // Uninstalls the back ends and closes the device: after the game, before SDL_Quit.
  virtual ~SdlAudioHost() = default;

  virtual bool HasDevice() const = 0;
  // Fills `frames` interleaved stereo frames exactly as the audio callback does.
  virtual void Mix(float* stereo, int32_t frames) = 0;
  // Blocks until the soundfont of the music output opened last is in (true) or has failed
  // (false, also when no output was opened). For tests and renderings that must not start the
  // song before it can sound; the game never waits.
  virtual bool WaitForSoundFont() = 0;
  // Holds the sound effects and the music where they are, and lets them go on: the device
  // stops asking for samples, and without a device the sequencer's timer thread stops ticking.
  virtual void SetPaused(bool paused) = 0;
};

}  // namespace platform
