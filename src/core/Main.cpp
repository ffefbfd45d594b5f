// Start-up, the message loop and shut-down.
#include "core/Main.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>

#include "actors/Bomb.h"
#include "actors/Enemy.h"
#include "actors/Eshot.h"
#include "actors/Item.h"
#include "actors/Player.h"
#include "actors/Pshot.h"
#include "common/Trig.h"
#include "core/Game.h"
#include "core/Options.h"
#include "core/Replay.h"
#include "input/Chinput.h"
#include "platform/InputScript.h"
#include "platform/SdlAudio.h"
#include "platform/SdlPlatform.h"
#include "stage/Telop.h"

namespace {

struct CloseFile {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, CloseFile>;

template <typename Records>
int CountActive(const Records& records) {
  int n = 0;
  for (const auto& r : records) n += r.active ? 1 : 0;
  return n;
}

void WriteTrace(std::FILE* f, int64_t t, const Game& game) {
  const Player& p = *game.player;
  std::fprintf(f,
               "t=%lld scene=%d n=%d score=%d hp=%d px=%d py=%d player=%d enemies=%d "
               "pshots=%d eshots=%d items=%d bombs=%d telops=%d\n",
               static_cast<long long>(t), game.scene, game.frameCount, game.score, p.hp,
               p.trailX[0], p.trailY[0], p.active ? 1 : 0, CountActive(game.enemies->records),
               CountActive(game.playerShots->records), CountActive(game.enemyShots->records),
               CountActive(game.items->records), CountActive(game.bombs->records),
               CountActive(game.telops->lines));
}

uint8_t ButtonBits(const ButtonState& b) {
  uint8_t bits = 0;
  for (int32_t i = 0; i < 7; ++i) bits |= static_cast<uint8_t>((b[i] ? 1u : 0u) << i);
  return bits;
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && written;
}

bool ReadText(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *out = s.str();
  return true;
}

// Milliseconds since the kernel started this process, or -1. The kernel keeps the start in
// clock ticks since boot (10 ms), so the figure may be up to one tick high.
double MsSinceProcessStart() {
  std::ifstream in("/proc/self/stat");
  std::string stat;
  std::getline(in, stat);
  // The command name in field 2 may hold spaces and parentheses: count from the last ')'.
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 1));
  std::string skipped;
  for (int field = 3; field < 22; ++field) fields >> skipped;
  unsigned long long startTicks = 0;
  timespec now;
  if (!(fields >> startTicks) || clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1;
  const double tick = 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6 -
         static_cast<double>(startTicks) * tick;
}

}  // namespace

int VeldraneMain(int argc, char** argv) {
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

  if (!options.replayFile.empty() && (!options.recordFile.empty() || !options.inputFile.empty())) {
    std::fprintf(stderr,
                 "veldrane: --replay plays its own buttons: no --record or --input with it\n");
    return 2;
  }
  platform::InputScript script;
  Replay replay;
  const bool replaying = !options.replayFile.empty();
  if (replaying) {
    std::string bytes;
    if (!ReadText(options.replayFile, &bytes)) {
      std::fprintf(stderr, "veldrane: cannot read the replay %s\n", options.replayFile.c_str());
      return 2;
    }
    if (!ParseReplay(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &replay,
                     &error)) {
      std::fprintf(stderr, "veldrane: %s: %s\n", options.replayFile.c_str(), error.c_str());
      return 2;
    }
    script.SetFrames(replay.frames);
    options.seedGiven = true;
    options.seed = replay.seed;
    if (options.frames < 0) options.frames = static_cast<int64_t>(replay.frames.size());
  }
  const bool recording = !options.recordFile.empty();
  if (!options.inputFile.empty()) {
    std::string text;
    if (!ReadText(options.inputFile, &text)) {
      std::fprintf(stderr, "veldrane: cannot read the input script %s\n",
                   options.inputFile.c_str());
      return 2;
    }
    if (!script.Parse(text, &error)) {
      std::fprintf(stderr, "veldrane: %s: %s\n", options.inputFile.c_str(), error.c_str());
      return 2;
    }
  }
  File trace;
  if (!options.traceFile.empty()) {
    trace.reset(std::fopen(options.traceFile.c_str(), "w"));
    if (!trace) {
      std::fprintf(stderr, "veldrane: cannot write the trace %s\n", options.traceFile.c_str());
      return 2;
    }
  }

  platform::SdlOptions sdl;
  sdl.headless = options.headless;
  sdl.windowScale = options.windowScale;
  sdl.greenMask = options.greenMask;
  sdl.script = (options.inputFile.empty() && !replaying) ? nullptr : &script;
  std::unique_ptr<platform::SdlHost> host = platform::SdlHost::Start(sdl);
  std::unique_ptr<platform::SdlAudioHost> audio =
      platform::SdlAudioHost::Start({options.headless, options.soundFont, false});

  FillTrigTables();
  const uint32_t seed =
      options.seedGiven ? options.seed : static_cast<uint32_t>(std::time(nullptr));
  Replay record;
  record.seed = seed;

  GameStart start;
  start.windowed = options.windowed;
  start.seed = seed;
  auto game = std::make_unique<Game>(host->GetWindow(), start);
  if (options.noWait) game->settings.frameWait = 0;

  int exitCode = 0;
  int64_t t = 0;
  for (;;) {
    bool quit = false;
    if (host->PollEvent(&quit)) {
      if (quit) break;
      // A gamepad plugged in while the game runs: the input layer is set up again, so the
      // first device drives the seven buttons as if it had been there from the start.
      if (host->TakeInputDevicesChanged()) game->chinput->Create(host->GetWindow());
      continue;
    }
    if (options.frames >= 0 && t >= options.frames) break;
    script.SetFrame(static_cast<int32_t>(t));
    const std::string* shotPath = nullptr;
    for (const Screenshot& s : options.screenshots) {
      if (s.frame == t) shotPath = &s.path;
    }
    if (shotPath) host->CaptureNextPresent(*shotPath);
    const int32_t readsBefore = game->chinput->readCount;
    game->Frame();
    if (options.reportStartup && t == 0) {
      const std::chrono::duration<double, std::milli> sinceMain =
          std::chrono::steady_clock::now() - mainEntered;
      std::fprintf(stderr,
                   "veldrane: first frame presented %.1f ms after process start (%.1f ms after "
                   "main)\n",
                   MsSinceProcessStart(), sinceMain.count());
    }
    if (shotPath && !host->CaptureDone()) {
      std::fprintf(stderr, "veldrane: no picture was presented in frame %lld for %s\n",
                   static_cast<long long>(t), shotPath->c_str());
      host->CaptureNextPresent("");  // the request belongs to this frame only
    }
    if (trace) WriteTrace(trace.get(), t, *game);
    const bool checkpoint = (t + 1) % Replay::CheckInterval == 0;
    if (recording) {
      // A frame that read no buttons records none.
      record.frames.push_back(
          game->chinput->readCount != readsBefore ? ButtonBits(game->chinput->lastButtons) : 0);
      if (checkpoint) record.checksums.push_back(GameChecksum(*game));
    }
    if (replaying && checkpoint) {
      const size_t k = static_cast<size_t>((t + 1) / Replay::CheckInterval - 1);
      if (k < replay.checksums.size()) {
        const uint32_t now = GameChecksum(*game);
        if (now != replay.checksums[k]) {
          std::fprintf(stderr,
                       "veldrane: replay desync at frame %lld: state checksum %08x, recorded "
                       "%08x\n",
                       static_cast<long long>(t), now, replay.checksums[k]);
          exitCode = 3;
          break;
        }
      }
    }
    ++t;
    if (game->scene == SceneQuit) {
      host->DestroyWindow();
      break;
    }
  }
  game.reset();
  audio.reset();
  trace.reset();
  host.reset();
  if (exitCode != 0) return exitCode;
  if (recording && !WriteBytes(options.recordFile, SerializeReplay(record))) {
    std::fprintf(stderr, "veldrane: cannot write the replay %s\n", options.recordFile.c_str());
    return 1;
  }
  if (replaying) {
    if (t < static_cast<int64_t>(replay.frames.size())) {
      std::fprintf(stderr,
                   "veldrane: the game ended in frame %lld, before the replay's %zu frames\n",
                   static_cast<long long>(t), replay.frames.size());
      return 3;
    }
    std::printf("replay verified: %lld frames, %zu checksums\n", static_cast<long long>(t),
                replay.checksums.size());
  }
  return 0;
}
