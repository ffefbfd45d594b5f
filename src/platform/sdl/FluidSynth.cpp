// The FluidSynth synthesizer: channel and system-exclusive messages, rendering, and the
// soundfont loaded in the background, with the set-up it is sent meanwhile kept until it is in.
#include "platform/sdl/FluidSynth.h"

#include <fcntl.h>
#include <fluidsynth.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/CHandle.h"
#include <utility>

#include "platform/PendingMidi.h"

namespace platform {

namespace {

// The game logs nothing; FluidSynth would otherwise write its warnings to stderr.
void SilenceFluidLog() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) {
      fluid_set_log_function(level, nullptr, nullptr);
    }
  });
}

// False with the reason when the file cannot be a soundfont. Anything but a regular file is
// refused before it is opened: a FIFO would hang the start-up.
bool LooksLikeSoundFont(const std::string& path, std::string* why) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    *why = std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    *why = "it is not a regular file";
    return false;
  }
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *why = std::strerror(errno);
    return false;
  }
  unsigned char head[12] = {};
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  const ssize_t n = regular ? read(fd, head, sizeof head) : 0;
  close(fd);
  if (!regular || n != static_cast<ssize_t>(sizeof head) || std::memcmp(head, "RIFF", 4) != 0 ||
      std::memcmp(head + 8, "sfbk", 4) != 0) {
    *why = "it is not a soundfont";
    return false;
  }
  return true;
}

}  // namespace

struct FluidSynthesizer::Impl {
  // Declared after the settings, the synthesizer is released before them.
  CHandle<fluid_settings_t, delete_fluid_settings> settings;
  CHandle<fluid_synth_t, delete_fluid_synth> synth;
  std::thread loader;
  std::mutex mutex;
  std::condition_variable done;
  std::atomic<int> state{0};  // 0 loading, 1 in, -1 failed

  // Until caughtUp, every message goes through pendingMutex: kept while the soundfont loads,
  // and after it the kept ones go first, so that nothing overtakes them.
  std::mutex pendingMutex;
  PendingMidi pending;
  std::atomic<bool> caughtUp{false};

  ~Impl() {
    if (loader.joinable()) loader.join();
  }
  void Finish(int result) {
    {
      std::lock_guard<std::mutex> guard(mutex);
      state.store(result);
    }
    done.notify_all();
  }
  void Load(const std::string& path, const std::function<void()>& beforeLoading) {
    if (beforeLoading) beforeLoading();
    Finish(fluid_synth_sfload(synth.get(), path.c_str(), 1) >= 0 ? 1 : -1);
  }

  // True when messages can go straight to FluidSynth; the first call after the soundfont is in
  // sends the kept ones. With pendingMutex held.
  bool CatchUpLocked() {
    if (caughtUp.load()) return true;
    if (state.load() != 1) return false;
    pending.Drain([this](uint32_t m) { Apply(m); },
                  [this](const uint8_t* data, size_t size) { ApplyLong(data, size); });
    caughtUp.store(true);
    return true;
  }
  // Sends `send` at once when FluidSynth can take it, else keeps it with `keep`.
  template <typename Send, typename Keep>
  void Deliver(Send send, Keep keep) {
    if (!caughtUp.load()) {
      std::lock_guard<std::mutex> guard(pendingMutex);
      if (!CatchUpLocked()) {
        if (state.load() == 0) keep();
        return;
      }
    }
    send();
  }

  void Apply(uint32_t message);
  void ApplyLong(const uint8_t* data, size_t size);
};

FluidSynthesizer::FluidSynthesizer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
FluidSynthesizer::~FluidSynthesizer() = default;

std::unique_ptr<FluidSynthesizer> FluidSynthesizer::Open(const std::string& soundFont,
                                                         int32_t sampleRate, std::string* why,
                                                         std::function<void()> beforeLoading) {
  std::string reason;
  if (!why) why = &reason;
  if (soundFont.empty()) {
    *why = "no soundfont was named";
    return nullptr;
  }
  if (!LooksLikeSoundFont(soundFont, why)) return nullptr;
  SilenceFluidLog();
  auto impl = std::make_unique<Impl>();
  impl->settings.reset(new_fluid_settings());
  if (impl->settings) {
    fluid_settings_setnum(impl->settings.get(), "synth.sample-rate", sampleRate);
    fluid_settings_setint(impl->settings.get(), "synth.threadsafe-api", 1);
    impl->synth.reset(new_fluid_synth(impl->settings.get()));
  }
  if (!impl->synth) {
    *why = "FluidSynth could not make a synthesizer";
    return nullptr;
  }
  Impl* raw = impl.get();
  const std::string path = soundFont;
  try {
    impl->loader = std::thread([raw, path, beforeLoading] { raw->Load(path, beforeLoading); });
  } catch (const std::system_error&) {
    raw->Load(path, beforeLoading);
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

void FluidSynthesizer::ShortMessage(uint32_t message) {
  impl_->Deliver([&] { impl_->Apply(message); }, [&] { impl_->pending.Short(message); });
}

void FluidSynthesizer::Impl::Apply(uint32_t message) {
  fluid_synth_t* s = synth.get();
  const int status = static_cast<int>(message & 0xFF);
  const int channel = status & 0x0F;
  const int data1 = static_cast<int>((message >> 8) & 0x7F);
  const int data2 = static_cast<int>((message >> 16) & 0x7F);
  switch (status & 0xF0) {
    case 0x80:
      fluid_synth_noteoff(s, channel, data1);
      break;
    case 0x90:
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
      fluid_synth_pitch_bend(s, channel, data1 | data2 << 7);
      break;
    default:
      break;  // system messages and running-status leftovers with no status
  }
}

void FluidSynthesizer::LongMessage(const uint8_t* data, size_t size) {
  if (!data || size < 2 || data[0] != 0xF0) return;
  impl_->Deliver([&] { impl_->ApplyLong(data, size); }, [&] { impl_->pending.Long(data, size); });
}

void FluidSynthesizer::Impl::ApplyLong(const uint8_t* data, size_t size) {
  // FluidSynth takes the bytes between 0xF0 and 0xF7.
  const size_t inner = data[size - 1] == 0xF7 ? size - 2 : size - 1;
  fluid_synth_sysex(synth.get(), reinterpret_cast<const char*>(data + 1), static_cast<int>(inner),
                    nullptr, nullptr, nullptr, 0);
}

void FluidSynthesizer::AllNotesOff() {
  impl_->Deliver(
      [&] {
        for (int channel = 0; channel < 16; ++channel) fluid_synth_cc(impl_->synth.get(), channel, 64, 0);
        fluid_synth_all_notes_off(impl_->synth.get(), -1);
      },
      [&] {
        // No note sounds yet; only the pedals' release has to be remembered.
        for (uint32_t channel = 0; channel < 16; ++channel) {
          impl_->pending.Short(0xB0u | channel | 64u << 8);
        }
      });
}

void FluidSynthesizer::Render(float* stereo, int32_t frames) {
  if (frames <= 0) return;
  bool ready = false;
  impl_->Deliver([&] { ready = true; }, [] {});
  if (!ready) {
    std::memset(stereo, 0, sizeof(float) * 2 * static_cast<size_t>(frames));
    return;
  }
  fluid_synth_write_float(impl_->synth.get(), frames, stereo, 0, 2, stereo, 1, 2);
}

}  // namespace platform
