// The game object: scene, counters, score, settings, the random source, the four layers and
// every play object. Its constructor creates the layers and the actors, hands each actor what it
// uses, loads the assets and leaves the game on the title; its destructor tears everything down
// in a fixed order.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "actors/GameSettings.h"
#include "common/Random.h"
#include "draw/Chdraw.h"
#include "input/Chinput.h"
#include "music/Chmidi.h"
#include "platform/Clock.h"
#include "platform/Window.h"
#include "sound/Chsound.h"

class Player;
class Enemy;
class Pshot;
class Eshot;
class Back;
class Telop;
class Bomb;
class Item;
class Stage;
struct GameState;

enum Scene : int32_t {
  SceneTitle = 0,
  SceneOption = 1,
  ScenePlay = 2,
  // 3 to 5 run the play scene as well, 6 runs nothing; no scene change leads to them.
  ScenePlayLast = 5,
  SceneQuit = 7,
};

inline bool RunsPlay(int32_t scene) {
  return scene >= ScenePlay && scene <= ScenePlayLast;
}

// The title's menu, top to bottom.
enum TitleRow : int32_t {
  TitleStart = 0,
  TitleOption = 1,
  TitleCredit = 2,
  TitleQuit = 3,
};

// The option scene's rows, top to bottom.
enum OptionRow : int32_t {
  OptionDifficulty = 0,
  OptionScreen = 1,
  OptionSound = 2,
  OptionMusic = 3,
  OptionEffect = 4,
  OptionReturn = 5,
};

// What the command line and the player's settings may change about start-up; the defaults are
// the game as designed.
struct GameStart {
  // The settings before the first frame. The screen mode here is the one the game holds and
  // the option screen steps from; `windowed` and `unscaled` alone say how the display starts (a
  // replay may hold one mode and be watched in another).
  GameSettings settings;
  bool windowed = false;             // the display starts as the window
  bool unscaled = false;             // else full screen 1:1 instead of doubled
  KeyTable keys;                     // the keyboard key of each button
  platform::Clock* clock = nullptr;  // the system clock when null
  uint32_t seed = 1;                 // of the random source; the shell passes the calendar time
  bool silent = false;  // open no sound device and no music output (a game played aside)
};

// The game object's own fields that decide frames, as a saved game carries them.
struct SceneState {
  Scene scene = SceneTitle;
  int32_t endCountdown = 0;
  uint8_t desktop16 = 0;
  uint8_t screenChanged = 0;
  // The count goes back to 0 here instead of overflowing. Every scene reads it only through
  // periods that divide this number (60, 720, 1080, 1440, 1800, 254 and 55 frames in the title
  // and options, 255 and 6 in play), so the picture after the wrap is the one an endless count
  // would give. It is the largest multiple of their least common multiple, 512978400, that fits.
  static constexpr int32_t FrameCountWrap = 4 * 512978400;
  int32_t frameCount = 0;
  int32_t fadeCount = 0;
  int32_t jitterCount = 0;
  int32_t score = 0;
  GameSettings settings;

  // Module-level state of the scenes: it lives for the whole run, across visits. The cursors are
  // rows of TitleRow and OptionRow.
  int32_t titleCursor = 0;
  uint8_t titleMoveLock = 0;
  float titleAngle = 0.0f;
  int32_t optionCursor = 0;
  uint8_t optionMoveLock = 0;
  uint8_t confirmLock = 0;
  float optionAngle = 0.0f;
};

class Game : public SceneState {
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

  // Everything that decides the coming frames, copied out and back in; a game restored from a
  // state and given the same buttons plays on as the saved one did. The frame pacing stays this
  // game's own, and the display, the sheets, the sound and the music are left as they are.
  void SaveState(GameState* state) const;
  void RestoreState(const GameState& state);
  // The pictures the coming frames draw on (the canvas and the snapshot); with the state, a
  // restored game also shows what the saved one would have shown.
  void SavePicture(DrawPicture* picture) const;
  void RestorePicture(const DrawPicture& picture);

  // Counts the option screen's Returns, which apply its settings: whoever keeps them saves them
  // when it changes. Nothing in the game reads it, and it is no part of a saved game.
  int32_t settingsApplied = 0;

  platform::Window* window = nullptr;

  // The one random source; the drawing layer's table is filled from it at every display set-up.
  Random random;
  // The layers are made in the order drawing, sound, music, input and released in that same
  // order, which is not the reverse, so they are emplaced and reset by hand.
  std::optional<Chdraw> chdraw;
  std::optional<Chsound> chsound;
  std::optional<Chmidi> chmidi;
  std::optional<Chinput> chinput;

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

 private:
  // The pieces of Option, in the order a frame runs them.
  void DrawOptionBackdrop(int32_t n);
  void ChooseOption();
  void LeaveOptions();
  void DrawOptionValues();
};
