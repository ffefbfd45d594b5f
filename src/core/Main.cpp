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

#include "common/Trig.h"
#include "core/Game.h"
#include "core/Options.h"
#include "core/RunSession.h"
#include "input/Chinput.h"
#include "platform/Host.h"
#include "platform/InputScript.h"
#include "platform/ProcessStart.h"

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

}  // namespace

int VeldraneMain(int argc, char** argv, platform::StartHost startHost, StartAutopilot startPilot) {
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
  if (options.autopilot && !startPilot) {
    std::fprintf(stderr, "veldrane: this build has no autopilot\n");
    return RunSession::ExitBadStart;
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
  std::unique_ptr<platform::Host> host = startHost(hostOptions);

  FillTrigTables();
  const uint32_t seed =
      options.seedGiven ? options.seed : static_cast<uint32_t>(std::time(nullptr));
  session.Start(seed);

  GameStart start;
  start.windowed = options.windowed;
  start.seed = seed;
  auto game = std::make_unique<Game>(host->GetWindow(), start);
  if (options.noWait) game->settings.frameWait = 0;
  // The pilot's buttons go in through the session's input script, one frame at a time.
  std::unique_ptr<Autopilot> pilot = options.autopilot ? startPilot(*game) : nullptr;
  std::vector<uint8_t> pilotFrame(1, 0);

  RunSession::End end = RunSession::End::Frames;
  int64_t t = 0;
  std::vector<uint8_t> picture;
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
      if (host->TakeInputDevicesChanged()) game->chinput->Create(host->GetWindow());
      continue;
    }
    if (options.frames >= 0 && t >= options.frames) break;
    if (platform::InputScript* script = session.Script()) {
      if (pilot) {
        pilotFrame[0] = pilot->NextButtons(*game);
        script->SetFrames(pilotFrame);
      }
      script->SetFrame(t);
    }
    const bool wantsPicture = session.WantsPicture(t);
    if (wantsPicture) host->CaptureNextPresent();
    const int32_t readsBefore = game->chinput->readCount;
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
        game->chinput->readCount != readsBefore ? ButtonBits(game->chinput->lastButtons) : 0;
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
  pilot.reset();
  game.reset();
  host.reset();
  return session.Finish(t, end, static_cast<int>(stopSignal));
}
