// The game object: scene, counters, score, settings and every play object. Its constructor
// creates the four layers and the actors, wires them, loads the assets and leaves the game on
// the title; its destructor tears everything down in a fixed order.
#pragma once

#include <cstdint>
#include <memory>

#include "actors/GameSettings.h"
#include "input/Chinput.h"
#include "platform/Clock.h"
#include "platform/Window.h"

class Player;
class Enemy;
class Pshot;
class Eshot;
class Back;
class Telop;
class Bomb;
class Item;
class Stage;

enum Scene : int32_t {
  SceneTitle = 0,
  SceneOption = 1,
  ScenePlay = 2,
  SceneQuit = 7,
};

// What the command line and the player's settings may change about start-up; the defaults are
// the game as designed.
struct GameStart {
  // The option screen's values to start with (frameWait aside), the screen mode among them.
  GameSettings settings;
  bool windowed = false;             // start in the window whatever the screen mode says
  KeyTable keys;                     // the keyboard key of each button
  platform::Clock* clock = nullptr;  // the system clock when null
};

class Game {
 public:
  explicit Game(platform::Window* window, const GameStart& start = GameStart());
  ~Game();
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  void LoadAssets();
  void Reset();
  void Frame();
  void Title();
  void Option();
  void Play();
  void HitPlayer();
  void HitEnemies();
  // Sound 0 and the like, only while the SE setting is on.
  void PlaySound(int32_t number);

  int32_t scene = SceneTitle;
  int32_t endCountdown = 0;
  uint8_t desktop16 = 0;
  uint8_t screenChanged = 0;
  int32_t frameCount = 0;
  int32_t fadeCount = 0;
  int32_t jitterCount = 0;
  int32_t score = 0;
  GameSettings settings;
  // Counts the option screen's Returns, which apply its settings: whoever keeps them saves them
  // when it changes. Nothing in the game reads it.
  int32_t settingsApplied = 0;
  platform::Window* window = nullptr;
  std::unique_ptr<Eshot> enemyShots;
  std::unique_ptr<Enemy> enemies;
  std::unique_ptr<Pshot> playerShots;
  std::unique_ptr<Player> player;
  std::unique_ptr<Back> background;
  std::unique_ptr<Telop> telops;
  std::unique_ptr<Bomb> bombs;
  std::unique_ptr<Item> items;
  std::unique_ptr<Stage> stage;

  // The clock reading at the end of the previous frame's wait; 0 at start, so the first frame
  // never waits.
  int32_t frameMark = 0;
  platform::Clock* clock = nullptr;

  // Module-level state of the scenes: it lives for the whole run, across visits.
  static int32_t titleCursor;
  static uint8_t titleMoveLock;
  static float titleAngle;
  static int32_t optionCursor;
  static uint8_t optionMoveLock;
  static uint8_t confirmLock;
  static float optionAngle;
};
