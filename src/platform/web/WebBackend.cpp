// The shell's host over a headless WebHost and silent WebAudioHost.
#include "platform/web/WebBackend.h"

#include "platform/web/WebAudio.h"
#include "platform/web/WebHost.h"

namespace platform {

namespace {

// Joins a headless video host and a silent audio host into the one Host the shell uses. Window,
// event and capture calls go straight to the video host, while the audio host is only held: its
// constructor installs the audio and MIDI back ends, and its destruction removes them.
class WebBackend final : public Host {
 public:
  explicit WebBackend(const HostOptions& options)
      : video_(WebHost::StartHeadless(VideoOptions(options))),
        audio_(WebAudioHost::StartSilent()) {}
  ~WebBackend() override {
    // The audio back ends are uninstalled first, while the window still exists.
    audio_.reset();
    video_.reset();
  }

  Window* GetWindow() override { return video_->GetWindow(); }
  bool PollEvent(bool* quit) override { return video_->PollEvent(quit); }
  bool TakeInputDevicesChanged() override { return video_->TakeInputDevicesChanged(); }
  void DestroyWindow() override { video_->DestroyWindow(); }
  void CaptureNextPresent() override { video_->CaptureNextPresent(); }
  bool TakeCapture(std::vector<uint8_t>* bmp) override { return video_->TakeCapture(bmp); }

 private:
  // Static because it runs in the initializer list, before any member exists.
  static WebHostOptions VideoOptions(const HostOptions& options) {
    WebHostOptions web;
    web.greenMask = options.greenMask;
    web.script = options.script;
    return web;
  }

  std::unique_ptr<WebHost> video_;
  std::unique_ptr<WebAudioHost> audio_;
};

}  // namespace

std::unique_ptr<Host> StartWebHost(const HostOptions& options) {
  return std::make_unique<WebBackend>(options);
}

}  // namespace platform
