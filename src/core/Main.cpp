// Start-up, the message loop and shut-down.
#include "core/Main.h"

#include <signal.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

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

// Parses the command line and answers what ends the program before any game: the exit code
// then, nothing when a game is to run.
std::optional<int> ParseOrAnswer(int argc, char** argv, bool hasPilot, Options* options) {
  std::string error;
  if (!ParseOptions(argc, argv, options, &error)) {
    std::fprintf(stderr, "veldrane: %s\n", error.c_str());
    return 2;
  }
  if (options->help) {
    std::fputs(OptionsHelp, stdout);
    return 0;
  }
  if (options->listReplays) return RunSession::ListKept(stdout);
  if (options->autopilot && !hasPilot) {
    std::fprintf(stderr, "veldrane: this build has no autopilot\n");
    return RunSession::ExitBadStart;
  }
  return std::nullopt;
}

// The run from the back end's start to its shut-down: the player's settings, the host, the game
// and its pilot, and what the message loop keeps from one pass to the next. Its steps are called
// in their order, once each.
class Shell {
 public:
  Shell(const Options& options, RunSession* session,
        std::chrono::steady_clock::time_point mainEntered)
      : options_(options), session_(*session), mainEntered_(mainEntered) {}

  void ReadPlayerSettings();
  void OpenHost(platform::StartHost startHost);
  void StartGame(StartAutopilot startPilot);
  RunSession::End Loop();
  // Returns the exit code.
  int ShutDown(RunSession::End end);

 private:
  GameStart GameStartFor(uint32_t seed);
  KeyTable PlayerKeys();
  bool HeldByPause();
  bool ViewerRunsFrame();
  std::optional<RunSession::End> RunFrame();
  void ReportFirstFrame() const;
  void KeepChosenSettings();

  const Options& options_;
  RunSession& session_;
  const std::chrono::steady_clock::time_point mainEntered_;

  Settings settings_;
  SettingsFile settingsFile_;
  bool readSettings_ = false;  // the player's file was found and read
  bool keepSettings_ = false;  // and what the option screen chooses is written back

  // Declared in the order they are made: they go the other way round.
  std::unique_ptr<platform::Host> host_;
  std::unique_ptr<Game> game_;
  std::unique_ptr<Autopilot> pilot_;

  int32_t settingsApplied_ = 0;
  ReplayViewer viewer_;
  bool paused_ = false;
  int64_t t_ = 0;  // frames run
};

// The player's settings, read before the window opens so that it opens in the last screen
// mode. A replay's buttons are not the player's: what it chooses on the option screen is never
// written.
void Shell::ReadPlayerSettings() {
  readSettings_ = SettingsFileSupported && !options_.defaults && settingsFile_.Locate();
  if (readSettings_) settingsFile_.Load(&settings_);
  keepSettings_ = readSettings_ && options_.replayFile.empty();
}

void Shell::OpenHost(platform::StartHost startHost) {
  platform::HostOptions host;
  host.headless = options_.headless;
  host.windowScale = options_.windowScaleGiven ? options_.windowScale : settings_.windowScale;
  host.greenMask = options_.greenMask;
  host.script = session_.Script();
  host.soundFont = options_.soundFont;
  if (readSettings_) host.padMappings = settingsFile_.PadMappingsPath();
  host.soundVolume = settings_.soundVolume;
  host.musicVolume = settings_.musicVolume;
  host.fullScreenFill =
      options_.fullScreenFill || settings_.fullScreenScaling == FullScreenScaling::Fill;
  host.vsync = options_.vsync;
  host.pauseOnFocusLoss = options_.pauseOnFocusLoss;
  host_ = startHost(host);
}

// The game on the host's window; the session records it from here, and the pilot, with
// --autopilot, takes the controls.
void Shell::StartGame(StartAutopilot startPilot) {
  const uint32_t seed =
      options_.seedGiven ? options_.seed : static_cast<uint32_t>(std::time(nullptr));
  game_ = std::make_unique<Game>(host_->GetWindow(), GameStartFor(seed));
  if (const ReplaySettings* replayed = session_.ReplayedSettings()) {
    game_->desktop16 = replayed->desktop16;
  }
  if (options_.noWait) game_->settings.frameWait = 0;
  session_.Start(seed, SettingsOf(*game_));
  settingsApplied_ = game_->settingsApplied;
  if (std::unique_ptr<platform::Surface> banner = PauseBanner(*game_->chdraw)) {
    host_->SetPauseBanner(*banner);
  }
  pilot_ = options_.autopilot ? startPilot(*game_) : nullptr;
}

GameStart Shell::GameStartFor(uint32_t seed) {
  GameStart start;
  start.seed = seed;
  // The display opens in the player's screen mode, or the command line's.
  int32_t display = readSettings_ ? settings_.option.screenMode : 0;
  if (options_.screenGiven) display = options_.windowed ? 2 : 0;
  start.windowed = display == 2;
  start.unscaled = display == 1;
  // A game starts from the player's option values (the designed ones without a settings file);
  // a replay from the values it was recorded with, whatever this run's are (older replays hold
  // none: the designed ones, with the command line's screen mode, as they were recorded).
  if (readSettings_ && !session_.Replaying()) start.settings = settings_.option;
  if (options_.screenGiven)
    start.settings.screenMode = options_.windowed ? ScreenWindow : ScreenDoubled;
  if (options_.startSettingsGiven) start.settings = options_.startSettings;
  if (const ReplaySettings* replayed = session_.ReplayedSettings()) {
    ApplySettings(*replayed, &start.settings);
  }
  // Scripted buttons stand for the seven buttons themselves, never for keys.
  if (readSettings_ && !session_.Script()) start.keys = PlayerKeys();
  return start;
}

// The keys the player's file binds, said on stderr where it binds what cannot be.
KeyTable Shell::PlayerKeys() {
  SettingsProblems problems;
  const KeyTable keys = BindKeys(host_->GetWindow(), &settings_, &problems);
  if (problems.count > 0) {
    std::fprintf(stderr, "veldrane: %s: %s; the designed key stands for each\n",
                 settingsFile_.Path().c_str(), problems.Summary().c_str());
  }
  return keys;
}

// Runs a frame whenever no event is waiting, until something ends the run.
RunSession::End Shell::Loop() {
  for (;;) {
    if (stopSignal != 0) return RunSession::End::Signal;
    bool quit = false;
    if (host_->PollEvent(&quit)) {
      if (quit) return RunSession::End::PlayerQuit;
      // A gamepad plugged in while the game runs: the input layer is set up again, so the
      // first device drives the seven buttons as if it had been there from the start.
      if (host_->TakeInputDevicesChanged()) game_->chinput->Create(host_->GetWindow());
      continue;
    }
    if (HeldByPause()) continue;
    if (options_.frames >= 0 && t_ >= options_.frames) return RunSession::End::Frames;
    if (!ViewerRunsFrame()) continue;
    if (const std::optional<RunSession::End> end = RunFrame()) return *end;
  }
}

// Paused, no frame runs: the game sees nothing of the pause, and the first frame after it
// waits its whole 26 ms from the moment play resumes.
// A replay watched has the viewer's own pause, which steps frames too.
bool Shell::HeldByPause() {
  if (host_->Paused() && !session_.Replaying()) {
    paused_ = true;
    host_->WaitEvent(100);
    return true;
  }
  if (paused_) {
    paused_ = false;
    game_->frameMark = game_->clock->NowMs();
  }
  return false;
}

// A replay can be paused, stepped and run fast by its viewer; a game played cannot (yet).
bool Shell::ViewerRunsFrame() {
  const platform::ViewerKeys keys = host_->TakeViewerKeys();
  if (!session_.Replaying()) return true;
  const ReplayViewer::Next next = viewer_.Take(keys);
  if (!next.runFrame) {
    game_->clock->SleepMs(5);
    return false;
  }
  game_->settings.frameWait = next.paced && !options_.noWait ? 1 : 0;
  return true;
}

// One frame with the session around it; how the run ends, when this frame ends it.
std::optional<RunSession::End> Shell::RunFrame() {
  // The pilot's buttons go in through the session's input script, one frame at a time.
  if (pilot_) session_.SetPilotButtons(pilot_->NextButtons(*game_));
  session_.BeforeFrame(t_, *game_, host_.get());
  game_->Frame();
  if (options_.reportStartup && t_ == 0) ReportFirstFrame();
  KeepChosenSettings();
  const bool inStep = session_.AfterFrame(t_, *game_, host_.get());
  ++t_;
  if (!inStep) return RunSession::End::Desync;
  if (game_->scene == SceneQuit) {
    host_->DestroyWindow();
    return RunSession::End::GameQuit;
  }
  return std::nullopt;
}

void Shell::ReportFirstFrame() const {
  const std::chrono::duration<double, std::milli> sinceMain =
      std::chrono::steady_clock::now() - mainEntered_;
  std::fprintf(stderr,
               "veldrane: first frame presented %.1f ms after process start (%.1f ms after "
               "main)\n",
               platform::MsSinceProcessStart(), sinceMain.count());
}

// The option screen applied new values: they are the player's from now on.
void Shell::KeepChosenSettings() {
  if (game_->settingsApplied == settingsApplied_) return;
  settingsApplied_ = game_->settingsApplied;
  settings_.option = game_->settings;
  if (keepSettings_) settingsFile_.Save(settings_);
}

// The settings are written once more, the pilot, the game and the host close, and the session
// finishes every output and gives the exit code.
int Shell::ShutDown(RunSession::End end) {
  if (keepSettings_) settingsFile_.Save(settings_);
  pilot_.reset();
  game_.reset();
  host_.reset();
  return session_.Finish(t_, end, static_cast<int>(stopSignal));
}

}  // namespace

int VeldraneMain(int argc, char** argv, platform::StartHost startHost, StartAutopilot startPilot) {
  const auto mainEntered = std::chrono::steady_clock::now();
  Options options;
  if (const std::optional<int> exit = ParseOrAnswer(argc, argv, startPilot != nullptr, &options)) {
    return *exit;
  }
  RunSession session;
  if (!session.Open(&options)) return RunSession::ExitBadStart;
  // Before the back end starts: SDL takes SIGINT and SIGTERM only while they are left at their
  // default.
  CatchStopSignals();

  Shell shell(options, &session, mainEntered);
  shell.ReadPlayerSettings();
  shell.OpenHost(startHost);
  shell.StartGame(startPilot);
  const RunSession::End end = shell.Loop();
  return shell.ShutDown(end);
}
