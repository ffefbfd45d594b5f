// Construction, reset, destruction, the asset table and the frame driver.
#include "core/Game.h"

#include "actors/Bomb.h"
#include "actors/Enemy.h"
#include "actors/Eshot.h"
#include "actors/Item.h"
#include "actors/Player.h"
#include "actors/Pshot.h"
#include "core/AssetTable.h"
#include "stage/Back.h"
#include "stage/Stage.h"
#include "stage/Telop.h"

// Builds the game, resets it, tears it down and drives it one frame at a time. The constructor
// makes the layers first, then the actors that refer to them, then links the actors by plain
// pointers, and only after that opens the display and loads the assets. Frame runs the handler of
// the current scene, waits for the clock, shows the picture and advances frameCount. The handlers
// steer that second half through shared fields: scene picks how the picture is shown, while
// fadeCount and jitterCount pick the effect.
Game::Game(platform::Window* gameWindow, const GameStart& start)
    : window(gameWindow), clock(start.clock ? start.clock : &platform::SystemClock()) {
  scene = SceneTitle;
  // Seeding comes before display set-up, which draws from this source; seeding afterwards would
  // give a different game for the same seed.
  random.Seed(start.seed);
  chdraw.emplace(random);
  chsound.emplace();
  chmidi.emplace();
  chinput.emplace();

  // The context dereferences the optionals, so the layers must already be emplaced here.
  const ActorContext context{*chdraw, *chinput, random};
  player = std::make_unique<Player>(context);
  enemies = std::make_unique<Enemy>(context);
  playerShots = std::make_unique<Pshot>(context);
  enemyShots = std::make_unique<Eshot>(context);
  background = std::make_unique<Back>(context);
  background->scroll = 0;
  telops = std::make_unique<Telop>(context);
  bombs = std::make_unique<Bomb>(context);
  items = std::make_unique<Item>(context);
  stage = std::make_unique<Stage>();

  // These pointers own nothing. They are set only once every actor exists because some links run
  // both ways, as between player and enemies.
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

  chinput->keys = start.keys;
  chinput->Create(window);
  if (!start.silent) {
    chsound->Create(window);
    chmidi->Open(false);
  }
  // The millisecond clock already runs at 1 ms resolution; nothing to ask for here.

  // The display opens as the option screen's Return would set it up for that mode.
  chdraw->doubled = !start.unscaled;
  desktop16 = (window && window->DesktopBitsPerPixel() == 16) ? 1 : 0;
  chdraw->Create(window, 320, 240, !start.windowed, 16);
  LoadAssets();

  score = 0;
  fadeCount = 0;
  // Copied into the member whose address enemyShots and bombs already hold, so both see the start
  // settings.
  settings = start.settings;
  Reset();
  background->Reset(0);

  chdraw->DrawSprite(0, 0, SheetTitle, 0, Keyed, 255);
  chdraw->DrawSprite(0, 0, SheetTitle, 1, Add, 255);
  chdraw->DrawSprite(0, 0, SheetTitle, 2, Add, 255);
  chdraw->Snapshot();
}

// The actors go before the layers they refer to. Left to the members' own destruction, the layers
// would be released in the opposite order, input first.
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
  chdraw.reset();
  chsound.reset();
  chmidi.reset();
  chinput.reset();
}

void Game::LoadAssets() {
  for (const SheetRow& row : SheetTable) chdraw->LoadSheet(row.name, row.cellWidth, row.cellHeight);
  chsound->Load(ShotSound);
}

// Only the active flags are cleared; the other fields of a record stay stale until a spawn fills
// them. Score, settings, fadeCount and jitterCount are left alone. When a scene handler calls
// this, Frame still adds one afterwards, so the next frame runs with frameCount 1.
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
  if (scene == SceneTitle) {
    Title();
  } else if (scene == SceneOption) {
    Option();
  } else if (RunsPlay(scene)) {
    Play();
  } else if (scene == SceneQuit) {
    return;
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
      // With a mark of 1000 the deadline is 1026: a reading of 1025 gives 25 and sleeps again,
      // 1026 gives 26 and leaves. The unsigned subtraction keeps this right when the clock value
      // wraps.
      if (elapsed > 25) break;
      clock->SleepUntilMs(deadline);
    }
  }
  // Read afresh instead of adding 26, so a slow frame is not followed by a burst of short ones.
  frameMark = clock->NowMs();

  // The scene is tested again because the handler may have changed it; the picture is shown by the
  // new scene's rule.
  if (scene == SceneTitle || scene == SceneOption) {
    if (fadeCount != 0) {
      // From 16 down to 1 the level passed runs 0, 16, up to 240, and the frame after that is a
      // plain Present.
      chdraw->PresentEffect((16 - fadeCount) * 16, EffectKeep | EffectMix);
      --fadeCount;
    } else {
      chdraw->Present();
    }
  } else if (RunsPlay(scene)) {
    if (jitterCount != 0) {
      chdraw->PresentEffect(jitterCount, EffectKeep | EffectJitter);
      --jitterCount;
    } else {
      chdraw->Present();
    }
  }
  frameCount = frameCount >= FrameCountWrap - 1 ? 0 : frameCount + 1;
}
