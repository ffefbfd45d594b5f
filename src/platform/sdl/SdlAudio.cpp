// SDL2 audio: the device, the mixer callback, sound voices converted to the device format at
// load time, and the MIDI output that renders FluidSynth between sequencer ticks.
#include "platform/sdl/SdlAudio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/AudioDevice.h"
#include "platform/CHandle.h"
#include "platform/MidiOutput.h"
#include "platform/MidiTimer.h"
#include "platform/sdl/FluidSynth.h"

namespace platform {

namespace {

constexpr int32_t Rate = SdlAudioHost::SampleRate;

// One sound's samples, converted once: interleaved stereo float at the device rate.
using SampleBuffer = std::vector<float>;

struct VoiceState {
  std::shared_ptr<const SampleBuffer> samples;
  size_t frame = 0;
  bool playing = false;
};

class SdlMidiOutput;

// Everything the audio callback reads; the callback holds `mutex` while it mixes.
struct Mixer {
  std::mutex mutex;
  std::vector<VoiceState*> voices;
  SdlMidiOutput* music = nullptr;
  int32_t framesToTick = 0;
  // The player's volumes as gains. At 1 a sample passes bit for bit; at 0 nothing of the source
  // is added, while its voices and the song go on as if heard.
  float soundGain = 1.0f;
  float musicGain = 1.0f;

  void Mix(float* out, int32_t frames);
};

class SdlVoice : public SoundVoice {
 public:
  SdlVoice(Mixer* mixer, std::shared_ptr<const SampleBuffer> samples, uint32_t blockAlign,
           uint32_t rate)
      : mixer_(mixer), blockAlign_(blockAlign), rate_(rate) {
    state_.samples = std::move(samples);
    std::lock_guard<std::mutex> guard(mixer_->mutex);
    mixer_->voices.push_back(&state_);
  }
  // The mixer holds the address of `state_`: a copy would be played by nobody.
  SdlVoice(const SdlVoice&) = delete;
  SdlVoice& operator=(const SdlVoice&) = delete;
  ~SdlVoice() override {
    std::lock_guard<std::mutex> guard(mixer_->mutex);
    auto& v = mixer_->voices;
    v.erase(std::remove(v.begin(), v.end(), &state_), v.end());
  }
  bool SetPosition(uint32_t byteOffset) override {
    const uint64_t frame = static_cast<uint64_t>(byteOffset / blockAlign_) * Rate / rate_;
    std::lock_guard<std::mutex> guard(mixer_->mutex);
    state_.frame = static_cast<size_t>(frame);
    return true;
  }
  bool Play() override {
    std::lock_guard<std::mutex> guard(mixer_->mutex);
    state_.playing = true;
    return true;
  }
  std::unique_ptr<SdlVoice> Duplicate() const {
    return std::make_unique<SdlVoice>(mixer_, state_.samples, blockAlign_, rate_);
  }

 private:
  Mixer* mixer_;
  VoiceState state_;
  uint32_t blockAlign_;
  uint32_t rate_;
};

class SdlAudioDevice : public AudioDevice {
 public:
  explicit SdlAudioDevice(Mixer* mixer) : mixer_(mixer) {}

  std::unique_ptr<SoundVoice> CreateVoice(const WaveFormat& format, const uint8_t* samples,
                                          uint32_t bytes) override {
    SDL_AudioFormat source = 0;
    if (format.bitsPerSample == 8) source = AUDIO_U8;
    if (format.bitsPerSample == 16) source = AUDIO_S16LSB;
    if (format.formatTag != WaveFormatPcm || !source || format.channels < 1 ||
        format.channels > 8 || format.samplesPerSec < 1000 || format.samplesPerSec > 384000 ||
        format.blockAlign != format.channels * format.bitsPerSample / 8) {
      return nullptr;
    }
    auto converted = std::make_shared<SampleBuffer>();
    uint32_t whole = bytes - bytes % format.blockAlign;
    const uint64_t longest =
        static_cast<uint64_t>(MaxVoiceSeconds) * format.samplesPerSec * format.blockAlign;
    if (whole > longest) {
      std::fprintf(stderr, "veldrane: a sound of %.1f s is cut to its first %u s\n",
                   static_cast<double>(whole / format.blockAlign) / format.samplesPerSec,
                   MaxVoiceSeconds);
      whole = static_cast<uint32_t>(longest);
    }
    if (whole > 0) {
      // What the conversion gives, with room for the resampler's few frames more.
      const uint64_t frames =
          static_cast<uint64_t>(whole / format.blockAlign) * Rate / format.samplesPerSec + 64;
      converted->reserve(2 * static_cast<size_t>(frames));
      const CHandle<SDL_AudioStream, SDL_FreeAudioStream> stream(
          SDL_NewAudioStream(source, static_cast<Uint8>(format.channels),
                             static_cast<int>(format.samplesPerSec), AUDIO_F32SYS, 2, Rate));
      if (!stream) return nullptr;
      // SDL 2.26 loses samples when one put makes much output at once, so the sound goes in
      // small whole blocks.
      const uint32_t chunk = std::max<uint32_t>(1, 256 / format.blockAlign) * format.blockAlign;
      bool ok = true;
      for (uint32_t done = 0; ok && done < whole; done += chunk) {
        ok = SDL_AudioStreamPut(stream.get(), samples + done,
                                static_cast<int>(std::min(chunk, whole - done))) == 0;
      }
      ok = ok && SDL_AudioStreamFlush(stream.get()) == 0;
      float part[1024];
      int got = 0;
      while (ok && (got = SDL_AudioStreamGet(stream.get(), part, sizeof part)) > 0) {
        converted->insert(converted->end(), part, part + got / static_cast<int>(sizeof(float)));
      }
      if (!ok || got < 0) return nullptr;
    }
    return std::make_unique<SdlVoice>(mixer_, std::move(converted), format.blockAlign,
                                      format.samplesPerSec);
  }

  std::unique_ptr<SoundVoice> DuplicateVoice(SoundVoice& original) override {
    return static_cast<SdlVoice&>(original).Duplicate();
  }

 private:
  Mixer* mixer_;
};

// The timers of the music outputs that tick on a thread of their own (no device), so that a
// pause holds them too; an output opened while paused starts held.
struct TimerHolds {
  std::mutex mutex;
  std::vector<MidiTimer*> timers;
  bool held = false;
};

// The synthesizer as the player's MIDI output. With a device the mixer renders it and fires
// the timer once per period of output samples; without one a timer thread ticks it.
class SdlMidiOutput : public MidiOutput {
 public:
  SdlMidiOutput(Mixer* mixer, std::shared_ptr<FluidSynthesizer> synth,
                std::shared_ptr<TimerHolds> holds)
      : mixer_(mixer),
        synth_(std::move(synth)),
        timer_(mixer == nullptr),
        holds_(std::move(holds)) {
    if (mixer_) {
      std::lock_guard<std::mutex> guard(mixer_->mutex);
      mixer_->music = this;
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
    if (mixer_) {
      std::lock_guard<std::mutex> guard(mixer_->mutex);
      if (mixer_->music == this) mixer_->music = nullptr;
    }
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
  int32_t TickFrames() {
    const int32_t period = timer_.PeriodMs();
    return (period > 0 ? period : 10) * Rate / 1000;
  }
  void Fire() { timer_.Fire(); }
  void Render(float* out, int32_t frames) { synth_->Render(out, frames); }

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

  Mixer* mixer_;
  std::shared_ptr<FluidSynthesizer> synth_;
  MidiTimer timer_;
  std::shared_ptr<TimerHolds> holds_;
  std::mutex callbackMutex_;
  TimerCallback callback_ = nullptr;
  void* user_ = nullptr;
};

// Above the knee the sum is bent smoothly towards full scale instead of being cut off, so that
// overlapping sounds over loud music do not crackle.
float Limit(float x) {
  constexpr float Knee = 0.75f;
  const float a = std::fabs(x);
  if (a <= Knee) return x;
  const float bent = Knee + (1.0f - Knee) * std::tanh((a - Knee) / (1.0f - Knee));
  return x < 0 ? -bent : bent;
}

void Mixer::Mix(float* out, int32_t frames) {
  std::lock_guard<std::mutex> guard(mutex);
  if (music) {
    int32_t done = 0;
    while (done < frames) {
      if (framesToTick <= 0) {
        // The tick comes first, so that the events it sends start with the block after it.
        music->Fire();
        framesToTick = music->TickFrames();
      }
      const int32_t n = std::min(frames - done, framesToTick);
      music->Render(out + 2 * static_cast<size_t>(done), n);
      done += n;
      framesToTick -= n;
    }
  } else {
    std::fill(out, out + 2 * static_cast<size_t>(frames), 0.0f);
  }
  if (musicGain == 0.0f) {
    // Rendered all the same, so that the synthesizer stays where the song is.
    std::fill(out, out + 2 * static_cast<size_t>(frames), 0.0f);
  } else if (musicGain != 1.0f) {
    for (size_t i = 0; i < 2 * static_cast<size_t>(frames); ++i) out[i] *= musicGain;
  }
  for (VoiceState* v : voices) {
    if (!v->playing) continue;
    const SampleBuffer& s = *v->samples;
    const size_t total = s.size() / 2;
    const size_t n = std::min(static_cast<size_t>(frames), total - std::min(v->frame, total));
    const float* from = s.data() + 2 * v->frame;
    if (soundGain == 1.0f) {
      for (size_t i = 0; i < 2 * n; ++i) out[i] += from[i];
    } else if (soundGain != 0.0f) {
      for (size_t i = 0; i < 2 * n; ++i) out[i] += from[i] * soundGain;
    }
    v->frame += n;
    if (v->frame >= total) v->playing = false;
  }
  for (size_t i = 0; i < 2 * static_cast<size_t>(frames); ++i) out[i] = Limit(out[i]);
}

float Gain(int32_t volume) {
  return static_cast<float>(std::clamp(volume, 0, 100)) / 100.0f;
}

void AudioCallback(void* user, Uint8* stream, int len) {
  static_cast<Mixer*>(user)->Mix(reinterpret_cast<float*>(stream),
                                 len / static_cast<int>(2 * sizeof(float)));
}

class SdlAudioHostImpl : public SdlAudioHost, public AudioBackend, public MidiBackend {
 public:
  SdlAudioHostImpl(const SdlAudioOptions& options, std::function<void()> beforeSoundFontLoads)
      : options_(options), beforeSoundFontLoads_(std::move(beforeSoundFontLoads)) {
    mixer_.soundGain = Gain(options.soundVolume);
    mixer_.musicGain = Gain(options.musicVolume);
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
    return std::make_unique<SdlAudioDevice>(&mixer_);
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
                                           timerHolds_);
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
  Mixer mixer_;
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
