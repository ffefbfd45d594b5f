// Construction, reset, destruction, the asset table and the frame driver.
#include "core/Game.h"

#include "actors/Bomb.h"
#include "actors/Enemy.h"
#include "actors/Eshot.h"
#include "actors/Item.h"
#include "actors/Player.h"
#include "actors/Pshot.h"
#include "core/AssetTable.h"
#include "draw/Chdraw.h"
#include "input/Chinput.h"
#include "music/Chmidi.h"
#include "sound/Chsound.h"
#include "stage/Back.h"
#include "stage/Stage.h"
#include "stage/Telop.h"

Game::Game(platform::Window* gameWindow, const GameStart& start)
    : window(gameWindow), clock(start.clock ? start.clock : &platform::SystemClock()) {
  scene = SceneTitle;
  chdraw = new Chdraw();
  chsound = new Chsound();
  chmidi = new Chmidi();
  chinput = new Chinput();

  player = std::make_unique<Player>();
  enemies = std::make_unique<Enemy>();
  playerShots = std::make_unique<Pshot>();
  enemyShots = std::make_unique<Eshot>();
  background = std::make_unique<Back>();
  background->scroll = 0;
  telops = std::make_unique<Telop>();
  bombs = std::make_unique<Bomb>();
  items = std::make_unique<Item>();
  stage = std::make_unique<Stage>();

  player->playerShots = playerShots.get();
  player->enemies = enemies.get();
  enemies->player = player.get();
  enemies->enemyShots = enemyShots.get();
  enemyShots->player = player.get();
  enemyShots->settings = &settings;
  playerShots->enemies = enemies.get();
  bombs->settings = &settings;
  stage->player = player.get();
  stage->enemies = enemies.get();
  stage->background = background.get();
  stage->telops = telops.get();
  stage->endCountdown = &endCountdown;

  chinput->Create(window);
  chsound->Create(window);
  chmidi->Open(false);
  // The millisecond clock already runs at 1 ms resolution; nothing to ask for here.

  chdraw->doubled = true;
  settings.screenMode = start.windowed ? 2 : 0;
  desktop16 = (window && window->DesktopBitsPerPixel() == 16) ? 1 : 0;
  chdraw->Create(window, 320, 240, !start.windowed, 16);
  LoadAssets();

  score = 0;
  fadeCount = 0;
  settings.difficulty = 1;
  settings.soundOn = 1;
  settings.musicOn = 1;
  settings.effectsOn = 1;
  settings.frameWait = 1;
  Reset();
  background->Reset(0);

  chdraw->DrawSprite(0, 0, 0, 0, Keyed, 255);
  chdraw->DrawSprite(0, 0, 0, 1, Add, 255);
  chdraw->DrawSprite(0, 0, 0, 2, Add, 255);
  chdraw->Snapshot();
}

Game::~Game() {
  stage.reset();
  items.reset();
  bombs.reset();
  enemyShots.reset();
  enemies.reset();
  playerShots.reset();
  player.reset();
  background.reset();
  telops.reset();
  delete chdraw;
  chdraw = nullptr;
  delete chsound;
  chsound = nullptr;
  delete chmidi;
  chmidi = nullptr;
  delete chinput;
  chinput = nullptr;
}

void Game::LoadAssets() {
  for (const SheetRow& row : SheetTable) chdraw->LoadSheet(row.name, row.cellWidth, row.cellHeight);
  chsound->Load(ShotSound);
}

void Game::Reset() {
  player->active = 0;
  player->controllable = 0;
  for (EnemyRecord& r : enemies->records) r.active = 0;
  for (PlayerShotRecord& r : playerShots->records) r.active = 0;
  for (EnemyShotRecord& r : enemyShots->records) r.active = 0;
  for (TelopLine& r : telops->lines) r.active = 0;
  for (BombRecord& r : bombs->records) r.active = 0;
  for (ItemRecord& r : items->records) r.active = 0;
  frameCount = 0;
  endCountdown = 0;
}

void Game::PlaySound(int32_t number) {
  if (settings.soundOn) chsound->Play(number);
}

void Game::Frame() {
  switch (scene) {
    case SceneTitle:
      Title();
      break;
    case SceneOption:
      Option();
      break;
    case 2:
    case 3:
    case 4:
    case 5:
      Play();
      break;
    case SceneQuit:
      return;
    default:
      break;
  }

  if (settings.frameWait) {
    // Hold every frame until the clock is more than 25 ms past the last mark. The clock sleeps
    // on an absolute timer to the first millisecond at which that holds: the period stays exact
    // and nothing spins through the last millisecond.
    const int32_t deadline = static_cast<int32_t>(static_cast<uint32_t>(frameMark) + 26u);
    for (;;) {
      const int32_t now = clock->NowMs();
      const int32_t elapsed =
          static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(frameMark));
      if (elapsed > 25) break;
      clock->SleepUntilMs(deadline);
    }
  }
  frameMark = clock->NowMs();

  if (scene == SceneTitle || scene == SceneOption) {
    if (fadeCount != 0) {
      chdraw->PresentEffect((16 - fadeCount) * 16, EffectKeep | EffectMix);
      --fadeCount;
    } else {
      chdraw->Present();
    }
  } else if (scene >= 2 && scene <= 5) {
    if (jitterCount != 0) {
      chdraw->PresentEffect(jitterCount, EffectKeep | EffectJitter);
      --jitterCount;
    } else {
      chdraw->Present();
    }
  }
  ++frameCount;
}
