// The FluidSynth synthesizer: channel and system-exclusive messages, rendering, and the
// soundfont loaded in the background.
#include "platform/FluidSynth.h"

#include <fluidsynth.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/CHandle.h"

namespace platform {

namespace {

// The game logs nothing; FluidSynth would otherwise write its warnings to stderr.
void SilenceFluidLog() {
  // The log functions are global to the library, so setting them once covers every synthesizer in
  // the process.
  static std::once_flag once;
  std::call_once(once, [] {
    for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) {
      fluid_set_log_function(level, nullptr, nullptr);
    }
  });
}

// Checks the container tag at byte 0 and the form type at byte 8. The size field between them is
// ignored, and a file under 12 bytes fails.
bool LooksLikeSoundFont(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  unsigned char head[12] = {};
  const size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  return n == sizeof head && std::memcmp(head, "RIFF", 4) == 0 &&
         std::memcmp(head + 8, "sfbk", 4) == 0;
}

}  // namespace

// Shared between the loader thread and the callers. The thread keeps a raw pointer to it, so it
// must stay at one address until that thread is joined.
struct FluidSynthesizer::Impl {
  // Declared after the settings, the synthesizer is released before them.
  CHandle<fluid_settings_t, delete_fluid_settings> settings;
  CHandle<fluid_synth_t, delete_fluid_synth> synth;
  std::thread loader;
  std::mutex mutex;
  std::condition_variable done;
  std::atomic<int> state{0};  // 0 loading, 1 in, -1 failed

  ~Impl() {
    // Runs before any member is destroyed, so the synthesizer outlives a load in progress;
    // destroying a thread that is still joinable would end the program.
    if (loader.joinable()) loader.join();
  }
  void Finish(int result) {
    {
      std::lock_guard<std::mutex> guard(mutex);
      // Stored under the mutex so that WaitLoaded cannot test the old state, miss the notification
      // and then sleep for good.
      state.store(result);
    }
    done.notify_all();
  }
};

FluidSynthesizer::FluidSynthesizer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here because the unique_ptr needs the complete Impl to delete it.
FluidSynthesizer::~FluidSynthesizer() = default;

// Null means a bad path or file header, or no settings or synthesizer. A soundfont that fails to
// load later still yields an object, which stays silent and whose WaitLoaded returns false.
std::unique_ptr<FluidSynthesizer> FluidSynthesizer::Open(const std::string& soundFont,
                                                         int32_t sampleRate) {
  if (soundFont.empty() || !LooksLikeSoundFont(soundFont)) return nullptr;
  SilenceFluidLog();
  auto impl = std::make_unique<Impl>();
  impl->settings.reset(new_fluid_settings());
  if (!impl->settings) return nullptr;
  fluid_settings_setnum(impl->settings.get(), "synth.sample-rate", sampleRate);
  fluid_settings_setint(impl->settings.get(), "synth.threadsafe-api", 1);
  impl->synth.reset(new_fluid_synth(impl->settings.get()));
  if (!impl->synth) return nullptr;
  // Stays valid when the unique_ptr is moved into the result: only the ownership moves, not the
  // Impl.
  Impl* raw = impl.get();
  const std::string path = soundFont;
  try {
    impl->loader = std::thread([raw, path] {
      raw->Finish(fluid_synth_sfload(raw->synth.get(), path.c_str(), 1) >= 0 ? 1 : -1);
    });
  } catch (const std::system_error&) {
    // No thread could be started, so the load runs here and Open returns only once it is over.
    raw->Finish(fluid_synth_sfload(raw->synth.get(), path.c_str(), 1) >= 0 ? 1 : -1);
  }
  return std::unique_ptr<FluidSynthesizer>(new FluidSynthesizer(std::move(impl)));
}

bool FluidSynthesizer::Loaded() const {
  return impl_->state.load() == 1;
}

bool FluidSynthesizer::WaitLoaded() {
  std::unique_lock<std::mutex> held(impl_->mutex);
  impl_->done.wait(held, [this] { return impl_->state.load() != 0; });
  return impl_->state.load() == 1;
}

// Messages that come before the soundfont is in are dropped, not queued. 0x643C90 splits into
// status 0x90 on channel 0, key 60 and velocity 100.
void FluidSynthesizer::ShortMessage(uint32_t message) {
  if (!Loaded()) return;
  fluid_synth_t* s = impl_->synth.get();
  const int status = static_cast<int>(message & 0xFF);
  const int channel = status & 0x0F;
  const int data1 = static_cast<int>((message >> 8) & 0x7F);
  const int data2 = static_cast<int>((message >> 16) & 0x7F);
  switch (status & 0xF0) {
    case 0x80:
      fluid_synth_noteoff(s, channel, data1);
      break;
    case 0x90:
      // In MIDI a note-on with velocity 0 means note-off.
      if (data2 == 0) {
        fluid_synth_noteoff(s, channel, data1);
      } else {
        fluid_synth_noteon(s, channel, data1, data2);
      }
      break;
    case 0xA0:
      fluid_synth_key_pressure(s, channel, data1, data2);
      break;
    case 0xB0:
      fluid_synth_cc(s, channel, data1, data2);
      break;
    case 0xC0:
      fluid_synth_program_change(s, channel, data1);
      break;
    case 0xD0:
      fluid_synth_channel_pressure(s, channel, data1);
      break;
    case 0xE0:
      // The bend is a 14-bit value with data1 as its low half: 0 and 64 give 8192, the centre.
      fluid_synth_pitch_bend(s, channel, data1 | data2 << 7);
      break;
    default:
      break;  // system messages and running-status leftovers with no status
  }
}

// A missing closing 0xF7 is tolerated: six bytes that end in it pass on four, six without it pass
// on five.
void FluidSynthesizer::LongMessage(const uint8_t* data, size_t size) {
  if (!Loaded() || !data || size < 2 || data[0] != 0xF0) return;
  // FluidSynth takes the bytes between 0xF0 and 0xF7.
  const size_t inner = data[size - 1] == 0xF7 ? size - 2 : size - 1;
  fluid_synth_sysex(impl_->synth.get(), reinterpret_cast<const char*>(data + 1),
                    static_cast<int>(inner), nullptr, nullptr, nullptr, 0);
}

void FluidSynthesizer::AllNotesOff() {
  if (!Loaded()) return;
  // Controller 64 is the sustain pedal. It is lifted first, since notes it holds would sound on
  // after their note-off.
  for (int channel = 0; channel < 16; ++channel) fluid_synth_cc(impl_->synth.get(), channel, 64, 0);
  fluid_synth_all_notes_off(impl_->synth.get(), -1);
}

void FluidSynthesizer::Render(float* stereo, int32_t frames) {
  if (frames <= 0) return;
  if (!Loaded()) {
    std::memset(stereo, 0, sizeof(float) * 2 * static_cast<size_t>(frames));
    return;
  }
  // Both channels write into one buffer, at offsets 0 and 1 with a stride of 2: frame 3 lands in
  // stereo[6] and stereo[7].
  fluid_synth_write_float(impl_->synth.get(), frames, stereo, 0, 2, stereo, 1, 2);
}

}  // namespace platform
