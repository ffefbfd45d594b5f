// A FluidSynth synthesizer with a General MIDI soundfont: our stand-in for the MIDI mapper's
// synthesizer. It renders into our own mixer (FluidSynth opens no audio driver). The soundfont
// is read on a thread of its own, so that a large one does not hold up the start. Until it is
// in, the synthesizer renders silence and keeps the set-up messages it is sent (PendingMidi),
// which take effect as soon as it is ready; notes sent meanwhile are not played.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

class FluidSynthesizer {
 public:
  // Where Debian's General MIDI soundfont is linked.
  static constexpr const char* DefaultSoundFont = "/usr/share/sounds/sf2/default-GM.sf2";

  // Null when the file is not a readable soundfont or no synthesizer can be made; `why` then
  // says which. `beforeLoading`, when given, runs on the loading thread before the soundfont is
  // read: tests hold the load back with it, as a slow disk would.
  static std::unique_ptr<FluidSynthesizer> Open(const std::string& soundFont, int32_t sampleRate,
                                                std::string* why = nullptr,
                                                std::function<void()> beforeLoading = nullptr);
  ~FluidSynthesizer();
  FluidSynthesizer(const FluidSynthesizer&) = delete;
  FluidSynthesizer& operator=(const FluidSynthesizer&) = delete;

  // True once the soundfont is in; never blocks.
  bool Loaded() const;
  // Blocks until the soundfont is in or has failed; true when it is in.
  bool WaitLoaded();

  // status | data1 << 8 | data2 << 16.
  void ShortMessage(uint32_t message);
  // From the leading 0xF0 to the closing 0xF7.
  void LongMessage(const uint8_t* data, size_t size);
  // Releases the sustain pedal and every sounding note on all channels.
  void AllNotesOff();
  // Writes `frames` interleaved stereo frames.
  void Render(float* stereo, int32_t frames);

 private:
  struct Impl;
  explicit FluidSynthesizer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
