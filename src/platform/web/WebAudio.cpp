// The page's audio callback over the shared mixer, sound voices converted by linear
// interpolation, and the MIDI output that hands the sequencer's messages to the page's
// synthesizer.
#include "platform/web/WebAudio.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/AudioDevice.h"
#include "platform/MidiOutput.h"
#include "platform/MidiTimer.h"
#include "platform/SoundMixer.h"

// clang-format off
// The page's synthesizer, if it has one: Module.veldraneSynth (web/page.js).
EM_JS(int, WebSynthPresent, (), { return Module["veldraneSynth"] ? 1 : 0; });
EM_JS(int, WebSynthLoaded, (), {
  const s = Module["veldraneSynth"];
  return s && s.loaded ? 1 : 0;
});
EM_JS(void, WebSynthShort, (uint32_t message), {
  const s = Module["veldraneSynth"];
  if (s) s.shortMessage(message);
});
// slice copies the bytes out of the module's memory, so what the synthesizer gets does not change
// when the caller reuses its buffer.
EM_JS(void, WebSynthSysex, (const uint8_t* data, int size), {
  const s = Module["veldraneSynth"];
  if (s) s.sysex(HEAPU8.slice(data, data + size));
});
EM_JS(void, WebSynthReset, (), {
  const s = Module["veldraneSynth"];
  if (s) s.reset();
});
// Writes `frames` interleaved stereo frames at `out`.
EM_JS(void, WebSynthRender, (float* out, int frames), {
  const s = Module["veldraneSynth"];
  if (s && s.loaded) {
    s.render(out, frames);
  } else {
    // HEAPF32 is indexed in floats, so the byte address is divided by four; a frame is two floats.
    // Without this fill the block would keep whatever the buffer held before.
    HEAPF32.fill(0, out >> 2, (out >> 2) + 2 * frames);
  }
});
// clang-format on

namespace platform {

namespace {

constexpr int32_t Rate = WebAudioHost::SampleRate;

// Adapts ConvertToStereo to the converter signature that MixerDevice is given in OpenDevice.
bool ConvertLinear(const WaveFormat& format, const uint8_t* samples, uint32_t bytes, int32_t rate,
                   MixerSamples* out) {
  return ConvertToStereo(samples, bytes, format.channels, format.bitsPerSample,
                         format.samplesPerSec, static_cast<uint32_t>(rate), out);
}

// With the page's output the mixer fires the timer once per period of output samples; headless
// the messages go nowhere and nothing ticks.
class WebMidiOutput : public MidiOutput, public MixerMusic {
 public:
  explicit WebMidiOutput(SoundMixer* mixer) : mixer_(mixer), timer_(false) {
    // The mixer now holds a pointer to this object, which the destructor must take back.
    if (mixer_) mixer_->SetMusic(this);
  }
  ~WebMidiOutput() override {
    timer_.Stop();
    if (mixer_) mixer_->ForgetMusic(this);
  }

  void ShortMessage(uint32_t message) override {
    if (mixer_) WebSynthShort(message);
  }
  void LongMessage(const uint8_t* data, size_t size) override {
    // The size test comes before data[size - 1] is read. F0 41 10 F7 has size 4 and passes on 2
    // bytes; F0 41 10, with no closing F7, also passes on 2.
    if (!mixer_ || !data || size < 2 || data[0] != 0xF0) return;
    // The synthesizer takes the bytes between 0xF0 and 0xF7.
    const size_t inner = data[size - 1] == 0xF7 ? size - 2 : size - 1;
    WebSynthSysex(data + 1, static_cast<int>(inner));
  }
  void Reset() override {
    if (mixer_) WebSynthReset();
  }
  bool StartTimer(int32_t periodMs, TimerCallback callback, void* user) override {
    // The callback is stored before the timer starts, because OnTimer reads both fields on each
    // tick.
    callback_ = callback;
    user_ = user;
    return timer_.Start(periodMs, &WebMidiOutput::OnTimer, this);
  }
  void StopTimer() override { timer_.Stop(); }

  MidiTimer& Timer() override { return timer_; }
  void Render(float* out, int32_t frames) override { WebSynthRender(out, frames); }

 private:
  static void OnTimer(void* self) {
    // The timer carries only a plain pointer, so StartTimer passes this object and the tick finds
    // its callback through it.
    WebMidiOutput* output = static_cast<WebMidiOutput*>(self);
    // Until the soundfont is in, the song waits, as on the desktop.
    if (!WebSynthLoaded()) return;
    if (output->callback_) output->callback_(output->user_);
  }

  SoundMixer* mixer_;
  MidiTimer timer_;
  TimerCallback callback_ = nullptr;
  void* user_ = nullptr;
};

}  // namespace

// Installs itself as both back ends for as long as it lives. The destructor sets them to null
// whoever installed them last, so a second host must not overlap the first.
struct WebAudioHost::Impl : public AudioBackend, public MidiBackend {
  explicit Impl(bool pageOutput) : page(pageOutput) {
    SetAudioBackend(this);
    SetMidiBackend(this);
  }
  ~Impl() override {
    SetAudioBackend(nullptr);
    SetMidiBackend(nullptr);
  }

  std::unique_ptr<AudioDevice> OpenDevice() override {
    if (!page) return nullptr;
    return std::make_unique<MixerDevice>(&mixer, &ConvertLinear);
  }
  std::unique_ptr<MidiOutput> OpenOutput() override {
    // A null mixer marks the silent output: its methods test for it and drop the messages.
    if (!page) return std::make_unique<WebMidiOutput>(nullptr);
    if (!WebSynthPresent()) return nullptr;
    return std::make_unique<WebMidiOutput>(&mixer);
  }
  void ShowError(const char* text) override { std::fprintf(stderr, "veldrane: %s\n", text); }

  bool page;
  // Devices and outputs hold the address of this mixer, and a MIDI output still calls it while
  // being destroyed, so they must go before the host does.
  SoundMixer mixer{Rate};
};

WebAudioHost::WebAudioHost(bool page) : impl_(std::make_unique<Impl>(page)) {}
// Defined here, where Impl is a complete type, as the unique_ptr needs to delete it.
WebAudioHost::~WebAudioHost() = default;

std::unique_ptr<WebAudioHost> WebAudioHost::StartSilent() {
  // The constructor is private, so make_unique cannot call it.
  return std::unique_ptr<WebAudioHost>(new WebAudioHost(false));
}

std::unique_ptr<WebAudioHost> WebAudioHost::StartPage() {
  return std::unique_ptr<WebAudioHost>(new WebAudioHost(true));
}

void WebAudioHost::Mix(float* stereo, int32_t frames) {
  impl_->mixer.Mix(stereo, frames);
}

bool ConvertToStereo(const uint8_t* samples, uint32_t bytes, uint16_t channels,
                     uint16_t bitsPerSample, uint32_t sourceRate, uint32_t rate,
                     std::vector<float>* out) {
  out->clear();
  if (channels < 1 || (bitsPerSample != 8 && bitsPerSample != 16) || sourceRate == 0 || rate == 0) {
    return false;
  }
  // Bytes per frame: 2 channels of 16 bits give 4. A trailing partial frame is dropped, so 10
  // bytes hold 2 frames.
  const uint32_t block = channels * bitsPerSample / 8u;
  const uint32_t count = bytes / block;
  // No samples is a success with an empty result, and leaving here keeps count - 1 below from
  // wrapping.
  if (count == 0) return true;
  const auto sample = [&](uint32_t frame, uint32_t channel) {
    const uint8_t* p =
        samples + static_cast<size_t>(frame) * block + channel * (bitsPerSample / 8u);
    // 8-bit PCM is unsigned with silence at 128: 0 becomes -1.0 and 128 becomes 0.
    if (bitsPerSample == 8) return (static_cast<float>(p[0]) - 128.0f) / 128.0f;
    // 16-bit PCM is signed, low byte first: the bytes 00 80 make -32768, which becomes -1.0.
    const int16_t v = static_cast<int16_t>(p[0] | p[1] << 8);
    return static_cast<float>(v) / 32768.0f;
  };
  // Computed in 64 bits, since count times rate can exceed 32. 1000 frames at 22050 Hz become 2000
  // at 44100.
  const uint64_t frames = static_cast<uint64_t>(count) * rate / sourceRate;
  out->reserve(2 * frames);
  // Mono is read twice, once for each side; channels past the second are ignored.
  const uint32_t right = channels > 1 ? 1 : 0;
  for (uint64_t i = 0; i < frames; ++i) {
    // The source position of output frame i, in whole frames and a fraction.
    const uint64_t scaled = i * sourceRate;
    // From 22050 to 44100 Hz, output frame 3 gives 66150 / 44100: source frame 1 and a fraction of
    // 0.5. As i stays below frames, this is always below count.
    const uint32_t at = static_cast<uint32_t>(scaled / rate);
    const float fraction = static_cast<float>(scaled % rate) / static_cast<float>(rate);
    // The last source frame has no successor and is blended with itself.
    const uint32_t next = std::min(at + 1, count - 1);
    for (uint32_t c : {0u, right}) {
      const float a = sample(at, c);
      const float b = sample(next, c);
      out->push_back(a + (b - a) * fraction);
    }
  }
  return true;
}

}  // namespace platform
