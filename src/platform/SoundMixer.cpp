// The shared mixer: voices, the song's ticks and blocks, gains and the limiter.
#include "platform/SoundMixer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "platform/MidiTimer.h"

namespace platform {

namespace {

// Above the knee the sum is bent smoothly towards full scale instead of being cut off, so that
// overlapping sounds over loud music do not crackle.
float Limit(float x) {
  // The bend meets the straight part at the knee without a step: 0.5 stays 0.5, 1.0 becomes about
  // 0.94 and 1.25 about 0.99.
  constexpr float Knee = 0.75f;
  const float a = std::fabs(x);
  if (a <= Knee) return x;
  const float bent = Knee + (1.0f - Knee) * std::tanh((a - Knee) / (1.0f - Knee));
  return x < 0 ? -bent : bent;
}

}  // namespace

void SoundMixer::SetGains(float sound, float music) {
  std::lock_guard<std::mutex> guard(mutex_);
  soundGain_ = sound;
  musicGain_ = music;
}

void SoundMixer::SetMusic(MixerMusic* music) {
  std::lock_guard<std::mutex> guard(mutex_);
  music_ = music;
}

void SoundMixer::ForgetMusic(MixerMusic* music) {
  std::lock_guard<std::mutex> guard(mutex_);
  // Clears only its own entry, so a song that ends late does not silence its successor. Once this
  // returns, Mix no longer uses `music`.
  if (music_ == music) music_ = nullptr;
}

void SoundMixer::Mix(float* out, int32_t frames) {
  std::lock_guard<std::mutex> guard(mutex_);
  const size_t samples = 2 * static_cast<size_t>(frames);
  if (music_) {
    int32_t done = 0;
    while (done < frames) {
      if (framesToTick_ <= 0) {
        // The tick comes first, so that the events it sends start with the block after it.
        MidiTimer& timer = music_->Timer();
        // Runs with mutex_ held, so the timer's callback must not call anything here that locks
        // it.
        timer.Fire();
        // Read after the call, since the callback may change the period or stop the timer; a
        // stopped one gives 0 and is asked again after 10 ms.
        const int32_t period = timer.PeriodMs();
        framesToTick_ = (period > 0 ? period : 10) * rate_ / 1000;
      }
      // A block ends at the next tick or the end of the buffer, and the rest carries over to the
      // next Mix. With 512 frames and a tick every 480, starting on a tick, it renders 480, fires,
      // renders 32 and leaves 448.
      const int32_t n = std::min(frames - done, framesToTick_);
      music_->Render(out + 2 * static_cast<size_t>(done), n);
      done += n;
      framesToTick_ -= n;
    }
  } else {
    std::fill(out, out + samples, 0.0f);
  }
  if (musicGain_ == 0.0f) {
    // Rendered all the same, so that the synthesizer stays where the song is.
    std::fill(out, out + samples, 0.0f);
  } else if (musicGain_ != 1.0f) {
    for (size_t i = 0; i < samples; ++i) out[i] *= musicGain_;
  }
  for (Voice* v : voices_) {
    if (!v->playing) continue;
    const MixerSamples& s = *v->samples;
    const size_t total = s.size() / 2;
    // The inner min keeps the subtraction from wrapping when SetPosition went past the end; such a
    // voice adds nothing and stops below.
    const size_t n = std::min(static_cast<size_t>(frames), total - std::min(v->frame, total));
    const float* from = s.data() + 2 * v->frame;
    if (soundGain_ == 1.0f) {
      for (size_t i = 0; i < 2 * n; ++i) out[i] += from[i];
    } else if (soundGain_ != 0.0f) {
      for (size_t i = 0; i < 2 * n; ++i) out[i] += from[i] * soundGain_;
    }
    // Advances even at zero gain, so a muted sound still ends on time.
    v->frame += n;
    if (v->frame >= total) v->playing = false;
  }
  for (size_t i = 0; i < samples; ++i) out[i] = Limit(out[i]);
}

MixerVoice::MixerVoice(SoundMixer* mixer, std::shared_ptr<const MixerSamples> samples,
                       uint32_t blockAlign, uint32_t sourceRate)
    : mixer_(mixer), blockAlign_(blockAlign), sourceRate_(sourceRate) {
  state_.samples = std::move(samples);
  std::lock_guard<std::mutex> guard(mixer_->mutex_);
  // The mixer keeps a bare pointer to state_, so the voice must stay at its address until the
  // destructor removes it under the same lock.
  mixer_->voices_.push_back(&state_);
}

MixerVoice::~MixerVoice() {
  std::lock_guard<std::mutex> guard(mixer_->mutex_);
  auto& v = mixer_->voices_;
  v.erase(std::remove(v.begin(), v.end(), &state_), v.end());
}

bool MixerVoice::SetPosition(uint32_t byteOffset) {
  // Bytes become whole source frames, then frames at the mixer's rate: offset 44100 with 4-byte
  // frames at 22050 Hz is frame 11025, or 24000 at 48000 Hz. 64 bits hold the product.
  const uint64_t frame =
      static_cast<uint64_t>(byteOffset / blockAlign_) * mixer_->rate_ / sourceRate_;
  std::lock_guard<std::mutex> guard(mixer_->mutex_);
  state_.frame = static_cast<size_t>(frame);
  return true;
}

bool MixerVoice::Play() {
  std::lock_guard<std::mutex> guard(mixer_->mutex_);
  state_.playing = true;
  return true;
}

std::unique_ptr<MixerVoice> MixerVoice::Duplicate() const {
  // Both voices share the converted samples; position and playing state are not carried over.
  return std::make_unique<MixerVoice>(mixer_, state_.samples, blockAlign_, sourceRate_);
}

std::unique_ptr<SoundVoice> MixerDevice::CreateVoice(const WaveFormat& format,
                                                     const uint8_t* samples, uint32_t bytes) {
  if (format.formatTag != WaveFormatPcm || format.channels < 1 || format.channels > 8 ||
      format.samplesPerSec < 1000 || format.samplesPerSec > 384000 ||
      (format.bitsPerSample != 8 && format.bitsPerSample != 16) ||
      format.blockAlign != format.channels * format.bitsPerSample / 8) {
    return nullptr;
  }
  // Drops an incomplete last frame: 1003 bytes in 4-byte frames leave 1000.
  uint32_t whole = bytes - bytes % format.blockAlign;
  const uint64_t longest =
      static_cast<uint64_t>(MaxVoiceSeconds) * format.samplesPerSec * format.blockAlign;
  if (whole > longest) {
    std::fprintf(stderr, "veldrane: a sound of %.1f s is cut to its first %u s\n",
                 static_cast<double>(whole / format.blockAlign) / format.samplesPerSec,
                 MaxVoiceSeconds);
    whole = static_cast<uint32_t>(longest);
  }
  auto converted = std::make_shared<MixerSamples>();
  // An empty sound skips conversion and still gets a voice, which ends at the first Mix after
  // Play.
  if (whole > 0 && !convert_(format, samples, whole, mixer_->Rate(), converted.get())) {
    return nullptr;
  }
  return std::make_unique<MixerVoice>(mixer_, std::move(converted), format.blockAlign,
                                      format.samplesPerSec);
}

std::unique_ptr<SoundVoice> MixerDevice::DuplicateVoice(SoundVoice& original) {
  // The cast is unchecked: `original` must be a MixerVoice, as CreateVoice makes them.
  return static_cast<MixerVoice&>(original).Duplicate();
}

}  // namespace platform
