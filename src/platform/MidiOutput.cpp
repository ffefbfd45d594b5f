// The installed MIDI back end.
#include "platform/MidiOutput.h"

#include <atomic>
#include <cstdio>

namespace platform {

namespace {

// Holds the one back end pointer of the process, without owning it, and routes opening and errors
// through it; each function loads it once, so the null test and the use agree.
std::atomic<MidiBackend*> installedBackend{nullptr};

}  // namespace

void SetMidiBackend(MidiBackend* backend) {
  installedBackend.store(backend);
}

std::unique_ptr<MidiOutput> OpenMidiOutput() {
  MidiBackend* backend = installedBackend.load();
  return backend ? backend->OpenOutput() : nullptr;
}

void ShowMidiError(const char* text) {
  MidiBackend* backend = installedBackend.load();
  if (backend) {
    backend->ShowError(text);
  } else {
    std::fprintf(stderr, "%s\n", text);
  }
}

}  // namespace platform
