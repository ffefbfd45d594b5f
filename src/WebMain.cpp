// The page's entry points: start the game on the page's canvas, run one game frame whenever the
// frame is due, and feed the page's audio callback. The pacing rule is the desktop's: a frame
// runs once the clock is more than 25 ms past the last frame's mark, so the game's own wait
// finds nothing left to wait for and never blocks. The page asks for timer pacing (a call at
// the frame's deadline), which keeps the desktop's 38.5 frames a second; animation frames alone
// come at the display's rate, and on a 60 Hz display the rule lets only every second one
// through (30 a second), so they are kept for comparison only.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <vector>

#include "actors/Player.h"
#include "core/Game.h"
#include "input/Chinput.h"
#include "platform/Clock.h"
#include "platform/web/WebAudio.h"
#include "platform/web/WebHost.h"

// clang-format off
// Tells the page what happened: "frame" after each game frame (with its number), "stop" when
// the frame limit was reached, "quit" when the game ended.
EM_JS(void, WebNotify, (const char* kind, int value), {
  if (Module["onGameEvent"]) Module["onGameEvent"](UTF8ToString(kind), value);
});
// clang-format on

namespace {

struct Session {
  std::unique_ptr<platform::WebHost> host;
  std::unique_ptr<platform::WebAudioHost> audio;
  std::unique_ptr<Game> game;
  int64_t frame = 0;
  int64_t frameLimit = -1;
  bool timerPacing = false;
  std::vector<float> mixBuffer;
};

Session* session = nullptr;

// The frame limit leaves the last picture and the game's state in place for whoever reads them;
// the game's end tears it down, as the desktop's window closing does.
void End(const char* why) {
  emscripten_cancel_main_loop();
  const int frames = static_cast<int>(session->frame);
  if (why[0] == 'q') {
    session->game.reset();
    session->audio.reset();
    session->host.reset();
  }
  WebNotify(why, frames);
}

void Step() {
  Session& s = *session;
  bool quit = false;
  while (s.host->PollEvent(&quit)) {
    if (quit) {
      End("quit");
      return;
    }
  }
  // A gamepad connected while the game runs drives the buttons as if it had been there first.
  if (s.host->TakeInputDevicesChanged()) s.game->chinput->Create(s.host->GetWindow());
  if (s.frameLimit >= 0 && s.frame >= s.frameLimit) {
    End("stop");
    return;
  }
  if (s.game->settings.frameWait) {
    const int32_t now = s.game->clock->NowMs();
    const int32_t elapsed =
        static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(s.game->frameMark));
    if (elapsed <= 25) {
      // Like the desktop's wait: sleep on a timer until the last two milliseconds (timers come
      // late), then come back at once until the deadline has passed.
      if (s.timerPacing) {
        const int32_t left = 26 - elapsed;
        if (left > 2) {
          emscripten_set_main_loop_timing(EM_TIMING_SETTIMEOUT, left - 2);
        } else {
          emscripten_set_main_loop_timing(EM_TIMING_SETIMMEDIATE, 0);
        }
      }
      return;
    }
  }
  s.game->Frame();
  WebNotify("frame", static_cast<int>(s.frame));
  ++s.frame;
  if (s.game->scene == SceneQuit) End("quit");
}

}  // namespace

extern "C" {

// Starts the game on the page's canvas, with the page's keyboard, gamepads and audio. A seed of
// -1 takes the calendar time, as the desktop does. `frameLimit` >= 0 stops after that many
// frames (tests), `noWait` drops the pacing, `timerPacing` runs the frames from timers instead
// of animation frames. False when a game already runs.
EMSCRIPTEN_KEEPALIVE int WebStart(double seed, int frameLimit, int noWait, int greenMask555,
                                  int timerPacing) {
  if (session) return 0;
  session = new Session();
  Session& s = *session;
  platform::WebHostOptions options;
  options.greenMask = greenMask555 ? 0x3E0 : 0x7E0;
  s.host = platform::WebHost::StartPage(options);
  s.audio = platform::WebAudioHost::StartPage();
  s.frameLimit = frameLimit;
  s.timerPacing = timerPacing != 0;
  GameStart start;
  start.seed = seed >= 0 ? static_cast<uint32_t>(seed) : static_cast<uint32_t>(std::time(nullptr));
  // The canvas is the game's window: 320x240, scaled by the page.
  start.windowed = true;
  start.settings.screenMode = ScreenWindow;
  s.game = std::make_unique<Game>(s.host->GetWindow(), start);
  if (noWait) s.game->settings.frameWait = 0;
  emscripten_set_main_loop(&Step, 0, 0);
  if (s.timerPacing) emscripten_set_main_loop_timing(EM_TIMING_SETTIMEOUT, 1);
  return 1;
}

// Mixes `frames` stereo frames for the page's audio callback; null when no game runs.
EMSCRIPTEN_KEEPALIVE float* WebAudioMix(int frames) {
  if (!session || !session->audio || frames <= 0) return nullptr;
  std::vector<float>& buffer = session->mixBuffer;
  if (buffer.size() < 2 * static_cast<size_t>(frames))
    buffer.resize(2 * static_cast<size_t>(frames));
  session->audio->Mix(buffer.data(), frames);
  return buffer.data();
}

// What the page and its tests read of the running game: frames run, scene, frame count, score,
// the ship's hit points, position and whether it flies. Zeros when no game runs.
EMSCRIPTEN_KEEPALIVE const int32_t* WebStatus() {
  static int32_t status[8];
  for (int32_t& v : status) v = 0;
  if (session && session->game) {
    const Game& g = *session->game;
    status[0] = static_cast<int32_t>(session->frame);
    status[1] = g.scene;
    status[2] = g.frameCount;
    status[3] = g.score;
    status[4] = g.player->hp;
    status[5] = g.player->trailX[0];
    status[6] = g.player->trailY[0];
    status[7] = g.player->active ? 1 : 0;
  }
  return status;
}

}  // extern "C"
