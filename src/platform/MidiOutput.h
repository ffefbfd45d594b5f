// What the music player needs of a MIDI output: short channel messages, system-exclusive
// messages, a reset that silences every sounding note, and the periodic timer that drives the
// sequencer. The back end is a FluidSynth synthesizer; tests install a recording fake.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

using TimerCallback = void (*)(void* user);

class MidiOutput {
 public:
  virtual ~MidiOutput() = default;
  // status | data1 << 8 | data2 << 16, as the classic short message packs them.
  virtual void ShortMessage(uint32_t message) = 0;
  // A whole system-exclusive message, from its leading 0xF0 to its closing 0xF7.
  virtual void LongMessage(const uint8_t* data, size_t size) = 0;
  // Turns off every sounding note.
  virtual void Reset() = 0;

  // Calls `callback(user)` every `periodMs` milliseconds, one call at a time, until StopTimer.
  // False when no timer can be started; a running timer is replaced.
  virtual bool StartTimer(int32_t periodMs, TimerCallback callback, void* user) = 0;
  // After it returns no further call starts. From another thread it also waits for a call in
  // progress to finish; from inside the callback it returns at once.
  virtual void StopTimer() = 0;
};

class MidiBackend {
 public:
  virtual ~MidiBackend() = default;
  // Null when no output can be opened.
  virtual std::unique_ptr<MidiOutput> OpenOutput() = 0;
  // The program's one message to the user (UTF-8).
  virtual void ShowError(const char* text) = 0;
};

// The back end is installed once at start-up (and by tests); not owned. Null uninstalls.
void SetMidiBackend(MidiBackend* backend);
// Null when no back end is installed or it has no output.
std::unique_ptr<MidiOutput> OpenMidiOutput();
// Passed to the back end; without one the text goes to stderr.
void ShowMidiError(const char* text);

}  // namespace platform
