// The shell's host over SdlHost and SdlAudioHost.
#include "platform/sdl/SdlBackend.h"

#include "platform/sdl/SdlAudio.h"
#include "platform/sdl/SdlPlatform.h"

namespace platform {

namespace {

SdlOptions VideoOptions(const HostOptions& options) {
  SdlOptions video;
  video.headless = options.headless;
  video.windowScale = options.windowScale;
  video.greenMask = options.greenMask;
  video.script = options.script;
  video.padMappings = options.padMappings;
  video.fullScreenFill = options.fullScreenFill;
  video.vsync = options.vsync;
  video.pauseOnFocusLoss = options.pauseOnFocusLoss;
  return video;
}

SdlAudioOptions AudioOptions(const HostOptions& options) {
  SdlAudioOptions audio;
  audio.headless = options.headless;
  audio.soundFont = options.soundFont;
  audio.soundVolume = options.soundVolume;
  audio.musicVolume = options.musicVolume;
  return audio;
}

class SdlBackend final : public Host {
 public:
  // Video first: the audio part starts inside the SDL that the video part set up.
  explicit SdlBackend(const HostOptions& options)
      : video_(SdlHost::Start(VideoOptions(options))),
        audio_(SdlAudioHost::Start(AudioOptions(options))) {}
  // The audio back ends are uninstalled and the device closed before SDL_Quit.
  ~SdlBackend() override {
    audio_.reset();
    video_.reset();
  }

  Window* GetWindow() override { return video_->GetWindow(); }
  // The sound device follows the pause: the music's sequencer is ticked from its output, so
  // the song holds with it.
  bool PollEvent(bool* quit) override {
    const bool taken = video_->PollEvent(quit);
    const bool paused = video_->Paused();
    if (paused != audioPaused_) {
      audioPaused_ = paused;
      audio_->SetPaused(paused);
    }
    return taken;
  }
  bool TakeInputDevicesChanged() override { return video_->TakeInputDevicesChanged(); }
  void DestroyWindow() override { video_->DestroyWindow(); }
  void CaptureNextPresent() override { video_->CaptureNextPresent(); }
  bool TakeCapture(std::vector<uint8_t>* bmp) override { return video_->TakeCapture(bmp); }
  ViewerKeys TakeViewerKeys() override { return video_->TakeViewerKeys(); }
  bool Paused() override { return video_->Paused(); }
  void WaitEvent(int32_t ms) override { video_->WaitEvent(ms); }
  void SetPauseBanner(const Surface& banner) override { video_->SetPauseBanner(banner); }

 private:
  std::unique_ptr<SdlHost> video_;
  std::unique_ptr<SdlAudioHost> audio_;
  bool audioPaused_ = false;
};

}  // namespace

std::unique_ptr<Host> StartSdlHost(const HostOptions& options) {
  return std::make_unique<SdlBackend>(options);
}

}  // namespace platform
