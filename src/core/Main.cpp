// Start-up, the message loop and shut-down.
#include "core/Main.h"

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
#include "common/Random.h"
#include "common/Trig.h"
#include "core/Game.h"
#include "core/Options.h"
#include "platform/InputScript.h"
#include "platform/SdlAudio.h"
#include "platform/SdlPlatform.h"
#include "stage/Telop.h"

namespace {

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

bool ReadText(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *out = s.str();
  return true;
}

}  // namespace

int VeldraneMain(int argc, char** argv) {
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

  platform::InputScript script;
  if (!options.inputFile.empty()) {
    std::string text;
    if (!ReadText(options.inputFile, &text)) {
      std::fprintf(stderr, "veldrane: cannot read the input script %s\n", options.inputFile.c_str());
      return 2;
    }
    if (!script.Parse(text, &error)) {
      std::fprintf(stderr, "veldrane: %s: %s\n", options.inputFile.c_str(), error.c_str());
      return 2;
    }
  }
  std::FILE* trace = nullptr;
  if (!options.traceFile.empty()) {
    trace = std::fopen(options.traceFile.c_str(), "w");
    if (!trace) {
      std::fprintf(stderr, "veldrane: cannot write the trace %s\n", options.traceFile.c_str());
      return 2;
    }
  }

  platform::SdlOptions sdl;
  sdl.headless = options.headless;
  sdl.windowScale = options.windowScale;
  sdl.greenMask = options.greenMask;
  sdl.script = options.inputFile.empty() ? nullptr : &script;
  std::unique_ptr<platform::SdlHost> host = platform::SdlHost::Start(sdl);
  std::unique_ptr<platform::SdlAudioHost> audio =
      platform::SdlAudioHost::Start({options.headless, options.soundFont, false});

  FillTrigTables();
  Random::Seed(options.seedGiven ? options.seed : static_cast<uint32_t>(std::time(nullptr)));

  GameStart start;
  start.windowed = options.windowed;
  auto game = std::make_unique<Game>(host->GetWindow(), start);
  if (options.noWait) game->settings.frameWait = 0;

  int64_t t = 0;
  for (;;) {
    bool quit = false;
    if (host->PollEvent(&quit)) {
      if (quit) break;
      continue;
    }
    if (options.frames >= 0 && t >= options.frames) break;
    script.SetFrame(static_cast<int32_t>(t));
    const std::string* shotPath = nullptr;
    for (const Screenshot& s : options.screenshots) {
      if (s.frame == t) shotPath = &s.path;
    }
    if (shotPath) host->CaptureNextPresent(*shotPath);
    game->Frame();
    if (shotPath && !host->CaptureDone()) {
      std::fprintf(stderr, "veldrane: no picture was presented in frame %lld for %s\n",
                   static_cast<long long>(t), shotPath->c_str());
      host->CaptureNextPresent("");  // the request belongs to this frame only
    }
    if (trace) WriteTrace(trace, t, *game);
    ++t;
    if (game->scene == SceneQuit) {
      host->DestroyWindow();
      break;
    }
  }
  game.reset();
  audio.reset();
  if (trace) std::fclose(trace);
  host.reset();
  return 0;
}
