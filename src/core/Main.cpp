// Start-up, the message loop and shut-down.
#include "core/Main.h"

#include <signal.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>

#include "common/Random.h"
#include "common/Trig.h"
#include "core/Game.h"
#include "core/Options.h"
#include "core/RunSession.h"
#include "draw/Chdraw.h"
#include "input/Chinput.h"
#include "platform/Host.h"
#include "platform/InputScript.h"
#include "platform/ProcessStart.h"
#include "stage/Telop.h"

namespace {

// The signal that asked the program to stop, or 0. The loop ends at the next frame and every
// output is finished as at a normal end.
volatile std::sig_atomic_t stopSignal = 0;

void OnStopSignal(int signal) {
  stopSignal = signal;
}

// A signal ignored when the program starts stays ignored (nohup, a shell's background job).
// SA_RESETHAND: a second signal of the same kind ends the program at once, should the loop not
// get to it.
void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) {
    struct sigaction old {};
    if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

uint8_t ButtonBits(const ButtonState& b) {
  uint8_t bits = 0;
  for (int32_t i = 0; i < 7; ++i) bits |= static_cast<uint8_t>((b[i] ? 1u : 0u) << i);
  return bits;
}

// "PAUSE" in the game's own font, the glyphs spaced as the text lines space them, for the host
// to show over the last picture while paused. Null when the font is not loaded.
std::unique_ptr<platform::Surface> PauseBanner() {
  if (!chdraw || !chdraw->ready || !chdraw->canvas) return nullptr;
  const SpriteSheet& font = chdraw->sheets[Telop::FontSlot];
  if (!font.surface || font.columns <= 0) return nullptr;
  static const char text[] = "PAUSE";
  constexpr int32_t length = sizeof text - 1;
  constexpr int32_t advance = 8;
  auto line = std::make_unique<platform::Surface>(advance * (length - 1) + font.cellWidth,
                                                  font.cellHeight, chdraw->canvas->GreenMask());
  line->Fill(0);
  for (int32_t i = 0; i < length; ++i) {
    const int32_t cell = Telop::GlyphCell(static_cast<uint8_t>(text[i]));
    if (cell >= font.cellCount) return nullptr;
    const int32_t x = (cell % font.columns) * font.cellWidth;
    const int32_t y = (cell / font.columns) * font.cellHeight;
    line->BltFast(advance * i, 0, *font.surface,
                  platform::Rect{x, y, x + font.cellWidth, y + font.cellHeight}, true);
  }
  return line;
}

}  // namespace

int VeldraneMain(int argc, char** argv, platform::StartHost startHost) {
  const auto mainEntered = std::chrono::steady_clock::now();
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "veldrane: %s\n", error.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(OptionsHelp, stdout);
    return 0;
  }

  RunSession session;
  if (!session.Open(&options)) return RunSession::ExitBadStart;
  // Before the back end starts: SDL takes SIGINT and SIGTERM only while they are left at their
  // default.
  CatchStopSignals();

  platform::HostOptions hostOptions;
  hostOptions.headless = options.headless;
  hostOptions.windowScale = options.windowScale;
  hostOptions.greenMask = options.greenMask;
  hostOptions.script = session.Script();
  hostOptions.soundFont = options.soundFont;
  hostOptions.fullScreenFill = options.fullScreenFill;
  hostOptions.vsync = options.vsync;
  hostOptions.pauseOnFocusLoss = options.pauseOnFocusLoss;
  std::unique_ptr<platform::Host> host = startHost(hostOptions);

  FillTrigTables();
  const uint32_t seed =
      options.seedGiven ? options.seed : static_cast<uint32_t>(std::time(nullptr));
  Random::Seed(seed);
  session.Start(seed);

  GameStart start;
  start.windowed = options.windowed;
  auto game = std::make_unique<Game>(host->GetWindow(), start);
  if (options.noWait) game->settings.frameWait = 0;
  if (std::unique_ptr<platform::Surface> banner = PauseBanner()) host->SetPauseBanner(*banner);

  RunSession::End end = RunSession::End::Frames;
  int64_t t = 0;
  std::vector<uint8_t> picture;
  bool paused = false;
  for (;;) {
    if (stopSignal != 0) {
      end = RunSession::End::Signal;
      break;
    }
    bool quit = false;
    if (host->PollEvent(&quit)) {
      if (quit) {
        end = RunSession::End::PlayerQuit;
        break;
      }
      // A gamepad plugged in while the game runs: the input layer is set up again, so the
      // first device drives the seven buttons as if it had been there from the start.
      if (host->TakeInputDevicesChanged()) chinput->Create(host->GetWindow());
      continue;
    }
    // Paused, no frame runs: the game sees nothing of the pause, and the first frame after it
    // waits its whole 26 ms from the moment play resumes.
    if (host->Paused()) {
      paused = true;
      host->WaitEvent(100);
      continue;
    }
    if (paused) {
      paused = false;
      game->frameMark = game->clock->NowMs();
    }
    if (options.frames >= 0 && t >= options.frames) break;
    if (platform::InputScript* script = session.Script()) script->SetFrame(t);
    const bool wantsPicture = session.WantsPicture(t);
    if (wantsPicture) host->CaptureNextPresent();
    const int32_t readsBefore = chinput->readCount;
    game->Frame();
    if (options.reportStartup && t == 0) {
      const std::chrono::duration<double, std::milli> sinceMain =
          std::chrono::steady_clock::now() - mainEntered;
      std::fprintf(stderr,
                   "veldrane: first frame presented %.1f ms after process start (%.1f ms after "
                   "main)\n",
                   platform::MsSinceProcessStart(), sinceMain.count());
    }
    const bool presented = wantsPicture && host->TakeCapture(&picture);
    // A frame that read no buttons records none.
    const uint8_t buttons =
        chinput->readCount != readsBefore ? ButtonBits(chinput->lastButtons) : 0;
    if (!session.AfterFrame(t, *game, buttons, presented ? &picture : nullptr)) {
      end = RunSession::End::Desync;
      ++t;
      break;
    }
    ++t;
    if (game->scene == SceneQuit) {
      end = RunSession::End::GameQuit;
      host->DestroyWindow();
      break;
    }
  }
  game.reset();
  host.reset();
  return session.Finish(t, end, static_cast<int>(stopSignal));
}
