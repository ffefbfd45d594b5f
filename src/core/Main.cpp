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

#include "core/Game.h"
#include "core/Options.h"
#include "core/Replay.h"
#include "core/ReplayViewer.h"
#include "core/RunSession.h"
#include "core/Settings.h"
#include "core/SettingsFile.h"
#include "draw/Chdraw.h"
#include "draw/SheetSlot.h"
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
std::unique_ptr<platform::Surface> PauseBanner(const Chdraw& chdraw) {
  if (!chdraw.ready || !chdraw.canvas) return nullptr;
  const SpriteSheet& font = chdraw.sheets[SheetLFont];
  if (!font.surface || font.columns <= 0) return nullptr;
  static const char text[] = "PAUSE";
  constexpr int32_t length = sizeof text - 1;
  constexpr int32_t advance = 8;
  auto line = std::make_unique<platform::Surface>(advance * (length - 1) + font.cellWidth,
                                                  font.cellHeight, chdraw.canvas->GreenMask());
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
  if (options.listReplays) return RunSession::ListKept(stdout);
  if (options.autopilot && !startPilot) {
    std::fprintf(stderr, "veldrane: this build has no autopilot\n");
    return RunSession::ExitBadStart;
  }

  RunSession session;
  if (!session.Open(&options)) return RunSession::ExitBadStart;
  // Before the back end starts: SDL takes SIGINT and SIGTERM only while they are left at their
  // default.
  CatchStopSignals();

  // The player's settings, read before the window opens so that it opens in the last screen
  // mode. A replay's buttons are not the player's: what it chooses on the option screen is never
  // written.
  Settings settings;
  SettingsFile settingsFile;
  const bool readSettings = SettingsFileSupported && !options.defaults && settingsFile.Locate();
  if (readSettings) settingsFile.Load(&settings);
  const bool keepSettings = readSettings && options.replayFile.empty();

  platform::HostOptions hostOptions;
  hostOptions.headless = options.headless;
  hostOptions.windowScale = options.windowScaleGiven ? options.windowScale : settings.windowScale;
  hostOptions.greenMask = options.greenMask;
  hostOptions.script = session.Script();
  hostOptions.soundFont = options.soundFont;
  if (readSettings) hostOptions.padMappings = settingsFile.PadMappingsPath();
  hostOptions.soundVolume = settings.soundVolume;
  hostOptions.musicVolume = settings.musicVolume;
  hostOptions.fullScreenFill =
      options.fullScreenFill || settings.fullScreenScaling == FullScreenScaling::Fill;
  hostOptions.vsync = options.vsync;
  hostOptions.pauseOnFocusLoss = options.pauseOnFocusLoss;
  std::unique_ptr<platform::Host> host = startHost(hostOptions);

  const uint32_t seed =
      options.seedGiven ? options.seed : static_cast<uint32_t>(std::time(nullptr));

  GameStart start;
  start.seed = seed;
  // The display opens in the player's screen mode, or the command line's.
  int32_t display = readSettings ? settings.option.screenMode : 0;
  if (options.screenGiven) display = options.windowed ? 2 : 0;
  start.windowed = display == 2;
  start.unscaled = display == 1;
  // A game starts from the player's option values (the designed ones without a settings file);
  // a replay from the values it was recorded with, whatever this run's are (older replays hold
  // none: the designed ones, with the command line's screen mode, as they were recorded).
  if (readSettings && !session.Replaying()) start.settings = settings.option;
  if (options.screenGiven)
    start.settings.screenMode = options.windowed ? ScreenWindow : ScreenDoubled;
  if (options.startSettingsGiven) start.settings = options.startSettings;
  const ReplaySettings* replayed = session.ReplayedSettings();
  if (replayed) ApplySettings(*replayed, &start.settings);
  // Scripted buttons stand for the seven buttons themselves, never for keys.
  if (readSettings && !session.Script()) {
    SettingsProblems problems;
    start.keys = BindKeys(host->GetWindow(), &settings, &problems);
    if (problems.count > 0) {
      std::fprintf(stderr, "veldrane: %s: %s; the designed key stands for each\n",
                   settingsFile.Path().c_str(), problems.Summary().c_str());
    }
  }
  auto game = std::make_unique<Game>(host->GetWindow(), start);
  if (replayed) game->desktop16 = replayed->desktop16;
  if (options.noWait) game->settings.frameWait = 0;
  session.Start(seed, SettingsOf(*game));
  int32_t settingsApplied = game->settingsApplied;
  if (std::unique_ptr<platform::Surface> banner = PauseBanner(*game->chdraw)) {
    host->SetPauseBanner(*banner);
  }
  // The pilot's buttons go in through the session's input script, one frame at a time.
  std::unique_ptr<Autopilot> pilot = options.autopilot ? startPilot(*game) : nullptr;
  std::vector<uint8_t> pilotFrame(1, 0);

  // A replay can be paused, stepped and run fast by its viewer; a game played cannot (yet).
  ReplayViewer viewer;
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
      if (host->TakeInputDevicesChanged()) game->chinput->Create(host->GetWindow());
      continue;
    }
    // Paused, no frame runs: the game sees nothing of the pause, and the first frame after it
    // waits its whole 26 ms from the moment play resumes.
    // A replay watched has the viewer's own pause, which steps frames too.
    if (host->Paused() && !session.Replaying()) {
      paused = true;
      host->WaitEvent(100);
      continue;
    }
    if (paused) {
      paused = false;
      game->frameMark = game->clock->NowMs();
    }
    if (options.frames >= 0 && t >= options.frames) break;
    const platform::ViewerKeys keys = host->TakeViewerKeys();
    if (session.Replaying()) {
      const ReplayViewer::Next next = viewer.Take(keys);
      if (!next.runFrame) {
        game->clock->SleepMs(5);
        continue;
      }
      game->settings.frameWait = next.paced && !options.noWait ? 1 : 0;
    }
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
    if (game->settingsApplied != settingsApplied) {
      settingsApplied = game->settingsApplied;
      settings.option = game->settings;
      if (keepSettings) settingsFile.Save(settings);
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
  if (keepSettings) settingsFile.Save(settings);
  pilot.reset();
  game.reset();
  host.reset();
  return session.Finish(t, end, static_cast<int>(stopSignal));
}
