// Saving and restoring the game: copies of every part that decides the coming frames.
#include "core/GameState.h"

void Game::SaveState(GameState* state) const {
  state->game = *this;
  state->random = random;
  state->draw = *chdraw;
  state->player = *player;
  state->enemies = *enemies;
  state->playerShots = *playerShots;
  state->enemyShots = *enemyShots;
  state->background = *background;
  state->telops = *telops;
  state->bombs = *bombs;
  state->items = *items;
  state->stage = *stage;
}

void Game::RestoreState(const GameState& state) {
  // Frame pacing belongs to whoever runs this game, not to the game that was saved.
  const uint8_t frameWait = settings.frameWait;
  static_cast<SceneState&>(*this) = state.game;
  settings.frameWait = frameWait;
  random = state.random;
  static_cast<DrawState&>(*chdraw) = state.draw;
  static_cast<PlayerState&>(*player) = state.player;
  static_cast<EnemyState&>(*enemies) = state.enemies;
  static_cast<PshotState&>(*playerShots) = state.playerShots;
  static_cast<EshotState&>(*enemyShots) = state.enemyShots;
  static_cast<BackState&>(*background) = state.background;
  static_cast<TelopState&>(*telops) = state.telops;
  static_cast<BombState&>(*bombs) = state.bombs;
  static_cast<ItemState&>(*items) = state.items;
  stage->RestoreState(state.stage);
}

void Game::SavePicture(DrawPicture* picture) const {
  chdraw->SavePicture(picture);
}

void Game::RestorePicture(const DrawPicture& picture) {
  chdraw->RestorePicture(picture);
}
