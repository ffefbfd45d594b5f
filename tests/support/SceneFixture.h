// A whole game object on the memory window, clock and audio back ends, for the scene tests:
// hold keys for a frame, run frames, record what was drawn.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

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
