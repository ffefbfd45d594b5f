// SDL2 audio: the device and its callback over the shared mixer, sound voices converted to the
// mixer's format by SDL's resampler at load time, and the MIDI output that renders FluidSynth
// between sequencer ticks.
#include "platform/sdl/SdlAudio.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/AudioDevice.h"
#include "platform/CHandle.h"
#include "platform/MidiOutput.h"
#include "platform/MidiTimer.h"
#include "platform/SoundMixer.h"
#include "platform/sdl/FluidSynth.h"

namespace platform {

namespace {

constexpr int32_t Rate = SdlAudioHost::SampleRate;

// SDL's resampler turns a sound into the mixer's samples.
bool ConvertWithSdl(const WaveFormat& format, const uint8_t* samples, uint32_t bytes, int32_t rate,
                    MixerSamples* out) {
  const SDL_AudioFormat source = format.bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
  // What the conversion gives, with room for the resampler's few frames more.
  const uint64_t frames =
      static_cast<uint64_t>(bytes / format.blockAlign) * rate / format.samplesPerSec + 64;
  out->reserve(2 * static_cast<size_t>(frames));
  const CHandle<SDL_AudioStream, SDL_FreeAudioStream> stream(
      SDL_NewAudioStream(source, static_cast<Uint8>(format.channels),
                         static_cast<int>(format.samplesPerSec), AUDIO_F32SYS, 2, rate));
  if (!stream) return false;
  // SDL 2.26 loses samples when one put makes much output at once, so the sound goes in small
  // whole blocks.
  const uint32_t chunk = std::max<uint32_t>(1, 256 / format.blockAlign) * format.blockAlign;
  bool ok = true;
  for (uint32_t done = 0; ok && done < bytes; done += chunk) {
    ok = SDL_AudioStreamPut(stream.get(), samples + done,
                            static_cast<int>(std::min(chunk, bytes - done))) == 0;
  }
  ok = ok && SDL_AudioStreamFlush(stream.get()) == 0;
  float part[1024];
  int got = 0;
  while (ok && (got = SDL_AudioStreamGet(stream.get(), part, sizeof part)) > 0) {
    out->insert(out->end(), part, part + got / static_cast<int>(sizeof(float)));
  }
  return ok && got >= 0;
}

// The timers of the music outputs that tick on a thread of their own (no device), so that a
// pause holds them too; an output opened while paused starts held.
struct TimerHolds {
  std::mutex mutex;
  std::vector<MidiTimer*> timers;
  bool held = false;
};

// The synthesizer as the player's MIDI output. With a device the mixer renders it and fires
// the timer once per period of output samples; without one a timer thread ticks it. A device
// that plays to no one (`heard` false) still keeps the song's time by its samples, but the
// synthesizer is left silent.
class SdlMidiOutput : public MidiOutput, public MixerMusic {
 public:
  SdlMidiOutput(SoundMixer* mixer, std::shared_ptr<FluidSynthesizer> synth,
                std::shared_ptr<TimerHolds> holds, bool heard)
      : mixer_(mixer),
        synth_(std::move(synth)),
        heard_(heard),
        timer_(mixer == nullptr),
        holds_(std::move(holds)) {
    if (mixer_) {
      mixer_->SetMusic(this);
    } else if (holds_) {
      std::lock_guard<std::mutex> guard(holds_->mutex);
      holds_->timers.push_back(&timer_);
      timer_.Hold(holds_->held);
    }
  }
  ~SdlMidiOutput() override {
    if (holds_) {
      std::lock_guard<std::mutex> guard(holds_->mutex);
      auto& t = holds_->timers;
      t.erase(std::remove(t.begin(), t.end(), &timer_), t.end());
    }
    timer_.Stop();
    if (mixer_) mixer_->ForgetMusic(this);
  }

  void ShortMessage(uint32_t message) override { synth_->ShortMessage(message); }
  void LongMessage(const uint8_t* data, size_t size) override { synth_->LongMessage(data, size); }
  void Reset() override { synth_->AllNotesOff(); }
  bool StartTimer(int32_t periodMs, TimerCallback callback, void* user) override {
    {
      std::lock_guard<std::mutex> guard(callbackMutex_);
      callback_ = callback;
      user_ = user;
    }
    return timer_.Start(periodMs, &SdlMidiOutput::OnTimer, this);
  }
  void StopTimer() override { timer_.Stop(); }

  // The mixer's side, with the mixer's lock held.
  MidiTimer& Timer() override { return timer_; }
  void Render(float* out, int32_t frames) override {
    if (heard_) {
      synth_->Render(out, frames);
    } else {
      std::fill(out, out + 2 * static_cast<size_t>(frames), 0.0f);
    }
  }

 private:
  static void OnTimer(void* self) {
    SdlMidiOutput* output = static_cast<SdlMidiOutput*>(self);
    // The song keeps time even while the soundfont loads: the synthesizer keeps what sets it
    // up until then, so the first notes heard are on time and on the right instruments.
    TimerCallback callback;
    void* user;
    {
      std::lock_guard<std::mutex> guard(output->callbackMutex_);
      callback = output->callback_;
      user = output->user_;
    }
    if (callback) callback(user);
  }

  SoundMixer* mixer_;
  std::shared_ptr<FluidSynthesizer> synth_;
  const bool heard_;
  MidiTimer timer_;
  std::shared_ptr<TimerHolds> holds_;
  std::mutex callbackMutex_;
  TimerCallback callback_ = nullptr;
  void* user_ = nullptr;
};

float Gain(int32_t volume) {
  return static_cast<float>(std::clamp(volume, 0, 100)) / 100.0f;
}

void AudioCallback(void* user, Uint8* stream, int len) {
  static_cast<SoundMixer*>(user)->Mix(reinterpret_cast<float*>(stream),
                                      len / static_cast<int>(2 * sizeof(float)));
}

class SdlAudioHostImpl : public SdlAudioHost, public AudioBackend, public MidiBackend {
 public:
  SdlAudioHostImpl(const SdlAudioOptions& options, std::function<void()> beforeSoundFontLoads)
      : options_(options), beforeSoundFontLoads_(std::move(beforeSoundFontLoads)) {
    mixer_.SetGains(Gain(options.soundVolume), Gain(options.musicVolume));
    audioReady_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (audioReady_) {
      SDL_AudioSpec want;
      SDL_zero(want);
      want.freq = Rate;
      want.format = AUDIO_F32SYS;
      want.channels = 2;
      want.samples = 512;
      want.callback = &AudioCallback;
      want.userdata = &mixer_;
      SDL_AudioSpec have;
      // No changes allowed: SDL converts to whatever the hardware takes.
      device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
      if (device_ && !options.manualMix) SDL_PauseAudioDevice(device_, 0);
      // SDL's dummy device (--headless) takes its samples at the real rate and plays them to
      // no one: synthesizing the song for it was nine tenths of a headless run's CPU. Tests
      // that mix by hand read what it would play, so they get the song.
      const char* driver = SDL_GetCurrentAudioDriver();
      heard_ = options.manualMix || !driver || std::strcmp(driver, "dummy") != 0;
    }
    SetAudioBackend(this);
    SetMidiBackend(this);
  }
  ~SdlAudioHostImpl() override {
    SetAudioBackend(nullptr);
    SetMidiBackend(nullptr);
    if (device_) SDL_CloseAudioDevice(device_);
    if (audioReady_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  bool HasDevice() const override { return device_ != 0; }
  void Mix(float* stereo, int32_t frames) override { mixer_.Mix(stereo, frames); }

  std::unique_ptr<AudioDevice> OpenDevice() override {
    if (!device_) return nullptr;
    return std::make_unique<MixerDevice>(&mixer_, &ConvertWithSdl);
  }

  std::unique_ptr<MidiOutput> OpenOutput() override {
    const std::string path =
        options_.soundFont.empty() ? FluidSynthesizer::DefaultSoundFont : options_.soundFont;
    std::string why;
    std::shared_ptr<FluidSynthesizer> synth =
        FluidSynthesizer::Open(path, Rate, &why, beforeSoundFontLoads_);
    {
      std::lock_guard<std::mutex> guard(lastSynthMutex_);
      lastSynth_ = synth;
    }
    if (!synth) {
      // Said before the MIDI mapper's own message, which names no file.
      std::fprintf(stderr, "veldrane: cannot open the soundfont %s: %s\n", path.c_str(),
                   why.c_str());
      return nullptr;
    }
    return std::make_unique<SdlMidiOutput>(device_ ? &mixer_ : nullptr, std::move(synth),
                                           timerHolds_, heard_);
  }

  bool WaitForSoundFont() override {
    std::shared_ptr<FluidSynthesizer> synth;
    {
      std::lock_guard<std::mutex> guard(lastSynthMutex_);
      synth = lastSynth_.lock();
    }
    return synth && synth->WaitLoaded();
  }

  void SetPaused(bool paused) override {
    if (device_ && !options_.manualMix) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
    std::lock_guard<std::mutex> guard(timerHolds_->mutex);
    timerHolds_->held = paused;
    for (MidiTimer* timer : timerHolds_->timers) timer->Hold(paused);
  }

  void ShowError(const char* text) override {
    std::fprintf(stderr, "veldrane: %s\n", text);
    if (!options_.headless) SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "", text, nullptr);
  }

 private:
  SdlAudioOptions options_;
  std::function<void()> beforeSoundFontLoads_;
  bool audioReady_ = false;
  SDL_AudioDeviceID device_ = 0;
  bool heard_ = true;
  SoundMixer mixer_{Rate};
  std::mutex lastSynthMutex_;
  std::weak_ptr<FluidSynthesizer> lastSynth_;  // owned by its output
  std::shared_ptr<TimerHolds> timerHolds_ = std::make_shared<TimerHolds>();
};

}  // namespace

std::unique_ptr<SdlAudioHost> SdlAudioHost::Start(const SdlAudioOptions& options,
                                                  std::function<void()> beforeSoundFontLoads) {
  return std::make_unique<SdlAudioHostImpl>(options, std::move(beforeSoundFontLoads));
}

}  // namespace platform
