// A whole game object on the memory window, clock and audio back ends, for the scene tests:
// hold keys for a frame, run frames, record what was drawn.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "common/Trig.h"
#include "core/Game.h"
#include "draw/Chdraw.h"
#include "draw/SheetSlot.h"
#include "support/FakeAudio.h"
#include "support/FakeClock.h"
#include "support/FakeWindow.h"

namespace testing_support {

struct SpriteDraw {
  int32_t x, y, slot, cell, mode, level;
};

// Every DrawSprite call while it is installed as the drawing layer's observer.
struct DrawRecorder : DrawObserver {
  void OnDrawSprite(int32_t x, int32_t y, int32_t slot, int32_t cell, DrawMode mode,
                    int32_t level) override {
    draws.push_back(SpriteDraw{x, y, slot, cell, mode, level});
  }
  std::vector<SpriteDraw> Slot(int32_t slot) const {
    std::vector<SpriteDraw> out;
    for (const SpriteDraw& d : draws) {
      if (d.slot == slot) out.push_back(d);
    }
    return out;
  }
  std::vector<SpriteDraw> draws;
};

// The path both menus' three glows or stripes follow: an angle that turns by 6 degrees a frame
// plus a wobble, and two radii that breathe between 0 and 120, each from its own slow waves.
struct MenuOrbit {
  float angle = 0;
  float rx = 0, ry = 0;
  // Advances to frame n; the three points sit a third of a turn apart.
  void Step(int32_t n, int32_t angles[3]) {
    angle = angle + 2 * SinTable[(n / 2) % 360] * SinTable[(n / 3) % 360] + 6;
    rx = 60 * SinTable[(n / 2) % 360] * SinTable[(n / 5) % 360] + 60;
    ry = 60 * SinTable[(n / 3) % 360] * SinTable[(n / 4) % 360] + 60;
    for (int32_t k = 0; k < 3; ++k) {
      angles[k] = static_cast<int32_t>(angle + static_cast<float>(120 * k)) % 360;
    }
  }
};

class SceneFixture : public ::testing::Test {
 protected:
  void StartGame(uint32_t seed) {
    GameStart start;
    start.clock = &clock;
    start.seed = seed;
    game = std::make_unique<Game>(&window, start);
    game->settings.frameWait = 0;
  }
  void Hold(std::initializer_list<uint8_t> keys) {
    std::fill(std::begin(window.screen->keys), std::end(window.screen->keys), 0);
    for (uint8_t k : keys) window.screen->keys[k] = 0x80;
  }
  void FrameWith(std::initializer_list<uint8_t> keys) {
    Hold(keys);
    game->Frame();
  }

  FakeAudio audio;  // before the game: its layers open the devices at construction
  FakeWindow window;
  FakeClock clock;
  std::unique_ptr<Game> game;
};

}  // namespace testing_support
