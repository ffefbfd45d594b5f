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

#include "actors/Enemy.h"
#include "core/Game.h"
#include "core/GameState.h"
#include "core/Replay.h"
#include "draw/Chdraw.h"
#include "input/Chinput.h"
#include "platform/InputDevice.h"
#include "stage/Stage.h"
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

// One game per process, put back before every input to the state it had right after it was
// made, on the title, picture included: making a game converts every sheet, which under the
// sanitizers takes longer than a whole run of frames.
struct World {
  Harness harness;
  std::unique_ptr<Game> game;
  std::unique_ptr<GameState> pristine = std::make_unique<GameState>();
  std::unique_ptr<DrawPicture> picture = std::make_unique<DrawPicture>();
  uint32_t checksum = 0;

  World() {
    GameStart start;
    start.clock = &harness.clock;
    start.seed = 1;
    game = std::make_unique<Game>(&harness.window, start);
    game->settings.frameWait = 0;
    game->SaveState(pristine.get());
    game->SavePicture(picture.get());
    Check(picture->held != 0);
    checksum = GameChecksum(*game);
  }

  void Restore() {
    game->RestoreState(*pristine);
    game->RestorePicture(*picture);
    Check(GameChecksum(*game) == checksum);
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
  world->Restore();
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
    Check(!game.chdraw->canvas->Locked());
    if (stage.remaining <= 0 || stage.cursor >= stage.data.size()) ++tail;
  }
  platform::ClearRegisteredResources();
  return 0;
}
