// A saved game: everything that decides the coming frames, as one plain value. A game restored
// from it and given the same buttons plays on exactly as the saved one did. No pointers, nothing
// allocated: saving and restoring are copies.
#pragma once

#include <type_traits>

#include "actors/Bomb.h"
#include "actors/Enemy.h"
#include "actors/Eshot.h"
#include "actors/Item.h"
#include "actors/Player.h"
#include "actors/Pshot.h"
#include "common/Random.h"
#include "core/Game.h"
#include "draw/Chdraw.h"
#include "stage/Back.h"
#include "stage/Stage.h"
#include "stage/Telop.h"

struct GameState {
  SceneState game;
  Random random;
  DrawState draw;
  PlayerState player;
  EnemyState enemies;
  PshotState playerShots;
  EshotState enemyShots;
  BackState background;
  TelopState telops;
  BombState bombs;
  ItemState items;
  StageState stage;
};

static_assert(std::is_trivially_copyable<GameState>::value, "a saved game is plain data");
static_assert(std::is_trivially_copyable<DrawPicture>::value, "a saved picture is plain data");
