// Fuzzes whole play frames over arbitrary stage data: a real game object on the tests' memory
// window, clock and audio, with the input as its STAGE1. The first frame starts a game from the
// title; from then on every frame is the game's own, held buttons and all: the stage runner, the
// ship, shots, enemies, enemy shots, bombs, capsules, texts and background move, the collisions
// are tested, everything is drawn and the picture presented. The run ends with the game (a game
// over goes back to the title) or after a number of frames.
//
// Input: byte 0 is the number B of button bytes that follow; each holds one frame's buttons
// (bit i: Up, Down, Left, Right, Button1, Button2, Button3, as in a replay) and they are used
// over and over; the bytes after them are the stage data.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <vector>

#include "actors/Bomb.h"
#include "actors/Enemy.h"
#include "actors/Eshot.h"
#include "actors/Item.h"
#include "actors/Player.h"
#include "actors/Pshot.h"
#include "common/Random.h"
#include "common/Trig.h"
#include "core/Game.h"
#include "core/Replay.h"
#include "draw/Chdraw.h"
#include "input/Chinput.h"
#include "platform/InputDevice.h"
#include "stage/Back.h"
#include "stage/Stage.h"
#include "stage/Telop.h"
#include "support/FakeAudio.h"
#include "support/FakeClock.h"
#include "support/FakeWindow.h"
#include "support/RegisteredResources.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// A run stops after this many frames (a script of a thousand bytes rarely has more), or once the
// script has run out and what it started has had some frames more to move.
constexpr int32_t MaxFrames = 1024;
constexpr int32_t TailFrames = 30;

// The keys of the seven buttons, in replay bit order.
constexpr uint8_t ButtonKeys[] = {platform::KeyUp,    platform::KeyDown, platform::KeyLeft,
                                  platform::KeyRight, platform::KeyZ,    platform::KeyX,
                                  platform::KeyC};

// The tests' window with a display that only checks what it is asked to show: keeping every
// picture, as the tests' display does, would cost more than the frame that drew it.
class CheckingDisplay : public platform::Display {
 public:
  bool SetMode(bool, int32_t) override { return true; }
  bool DescribePrimary(int32_t* bitCount, uint32_t* greenMask) override {
    *bitCount = 16;
    *greenMask = 0x7E0;
    return true;
  }
  bool Blit(const platform::Surface& source, const platform::Rect& sourceRect,
            const platform::Rect&) override {
    CheckInside(source, sourceRect);
    return true;
  }
  bool BlitFast(int32_t, int32_t, const platform::Surface& source,
                const platform::Rect& sourceRect) override {
    CheckInside(source, sourceRect);
    return true;
  }

 private:
  static void CheckInside(const platform::Surface& source, const platform::Rect& r) {
    Check(r.left >= 0 && r.top >= 0 && r.left <= r.right && r.top <= r.bottom &&
          r.right <= source.Width() && r.bottom <= source.Height());
  }
};

class Window : public testing_support::FakeWindow {
 public:
  std::unique_ptr<platform::Display> CreateDisplay() override {
    return std::make_unique<CheckingDisplay>();
  }
};

struct Harness {
  testing_support::FakeAudio audio;  // before the game: its layers open the devices at start
  Window window;
  testing_support::FakeClock clock;

  void Hold(uint8_t buttons) {
    std::fill(std::begin(window.screen->keys), std::end(window.screen->keys), 0);
    for (size_t i = 0; i < std::size(ButtonKeys); ++i) {
      if (buttons & (1u << i)) window.screen->keys[ButtonKeys[i]] = 0x80;
    }
  }
};

// The game as it stood right after it was made, on the title. Making a game loads and converts
// every sheet, which under the sanitizers takes longer than a whole run of frames, so one game
// is made per process and put back to this state before every input: its actors, its own fields,
// the drawing layer's random jitter table and surfaces, and the scenes' and actors' state that
// lives outside any game object.
struct Pristine {
  explicit Pristine(const Game& game)
      : player(*game.player),
        enemies(*game.enemies),
        playerShots(*game.playerShots),
        enemyShots(*game.enemyShots),
        background(*game.background),
        telops(*game.telops),
        bombs(*game.bombs),
        items(*game.items),
        stage(*game.stage),
        scene(game.scene),
        endCountdown(game.endCountdown),
        desktop16(game.desktop16),
        screenChanged(game.screenChanged),
        frameCount(game.frameCount),
        fadeCount(game.fadeCount),
        jitterCount(game.jitterCount),
        score(game.score),
        settings(game.settings),
        frameMark(game.frameMark),
        randomIndex(chdraw->randomIndex),
        canvas(*chdraw->canvas),
        effectSurface(*chdraw->effectSurface),
        checksum(GameChecksum(game)) {
    std::copy(std::begin(chdraw->randomTable), std::end(chdraw->randomTable), randomTable);
  }

  void Restore(Game& game) const {
    *game.player = player;
    *game.enemies = enemies;
    *game.playerShots = playerShots;
    *game.enemyShots = enemyShots;
    *game.background = background;
    *game.telops = telops;
    *game.bombs = bombs;
    *game.items = items;
    *game.stage = stage;
    game.scene = scene;
    game.endCountdown = endCountdown;
    game.desktop16 = desktop16;
    game.screenChanged = screenChanged;
    game.frameCount = frameCount;
    game.fadeCount = fadeCount;
    game.jitterCount = jitterCount;
    game.score = score;
    game.settings = settings;
    game.frameMark = frameMark;
    chdraw->randomIndex = randomIndex;
    std::copy(std::begin(randomTable), std::end(randomTable), chdraw->randomTable);
    *chdraw->canvas = canvas;
    *chdraw->effectSurface = effectSurface;
    Game::titleCursor = 0;
    Game::titleMoveLock = 0;
    Game::titleAngle = 0.0f;
    Game::optionCursor = 0;
    Game::optionMoveLock = 0;
    Game::confirmLock = 0;
    Game::optionAngle = 0.0f;
    Player::formation = 0;
    Player::formationLatch = 0;
    Player::missileTurn = 0;
    Back::bandSheet = 0;
    Back::overlaySheet = 0;
    Random::Seed(1);
    Check(GameChecksum(game) == checksum);
  }

  const Player player;
  const Enemy enemies;
  const Pshot playerShots;
  const Eshot enemyShots;
  const Back background;
  const Telop telops;
  const Bomb bombs;
  const Item items;
  const Stage stage;
  const int32_t scene, endCountdown;
  const uint8_t desktop16, screenChanged;
  const int32_t frameCount, fadeCount, jitterCount, score;
  const GameSettings settings;
  const int32_t frameMark;
  const uint8_t randomIndex;
  decltype(Chdraw::randomTable) randomTable;
  const platform::Surface canvas, effectSurface;
  const uint32_t checksum;
};

struct World {
  Harness harness;
  std::unique_ptr<Game> game;
  std::unique_ptr<Pristine> pristine;

  World() {
    FillTrigTables();
    Random::Seed(1);
    GameStart start;
    start.clock = &harness.clock;
    game = std::make_unique<Game>(&harness.window, start);
    game->settings.frameWait = 0;
    pristine = std::make_unique<Pristine>(*game);
  }
};

// One play frame's stage run, seen from outside: it read only inside the data and moved on by
// exactly what it read, unless it gave up on the rest.
void CheckStageStep(const Stage& stage, size_t cursor, int32_t remaining) {
  Check(stage.cursor <= stage.data.size());
  if (remaining > 0 && cursor < stage.data.size()) {
    Check(stage.remaining >= 0);
    Check(stage.remaining == 0 || stage.cursor > cursor);
    Check(stage.remaining == 0 ||
          stage.cursor - cursor == static_cast<size_t>(remaining - stage.remaining));
  } else {
    Check(stage.cursor == cursor && stage.remaining == remaining);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t buttonCount = std::min<size_t>(data[0], size - 1);
  const uint8_t* buttons = data + 1;
  const uint8_t* script = buttons + buttonCount;
  const size_t scriptSize = size - 1 - buttonCount;

  static World* world = new World();
  Harness& harness = world->harness;
  Game& game = *world->game;
  world->pristine->Restore(game);
  platform::ClearRegisteredResources();
  platform::RegisterResource("STAGE1", "DAT", std::vector<uint8_t>(script, script + scriptSize));

  // Button1 on the title's first row starts a game.
  harness.Hold(1u << Button1);
  game.Frame();
  Check(game.scene == ScenePlay);
  Stage& stage = *game.stage;
  // Exactly the script's bytes, so that a read past them leaves the heap block.
  Check(stage.data.size() == scriptSize && stage.data.capacity() == scriptSize);

  int32_t tail = 0;
  for (int32_t frame = 0; frame < MaxFrames && tail < TailFrames; ++frame) {
    harness.Hold(buttonCount ? buttons[static_cast<size_t>(frame) % buttonCount] : 0);
    const size_t cursor = stage.cursor;
    const int32_t remaining = stage.remaining;
    game.Frame();
    CheckStageStep(stage, cursor, remaining);
    // A game over goes back to the title: the run ends with the game.
    if (game.scene != ScenePlay) break;
    for (const EnemyRecord& r : game.enemies->records) {
      Check(!r.active || (r.type >= 0 && r.type < static_cast<int32_t>(std::size(EnemyTypes))));
    }
    Check(!chdraw->canvas->Locked());
    if (stage.remaining <= 0 || stage.cursor >= stage.data.size()) ++tail;
  }
  platform::ClearRegisteredResources();
  return 0;
}
