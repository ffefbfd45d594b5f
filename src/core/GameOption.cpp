// The option scene: five settings stepped by Button1, Return back to the title with the display
// re-created when Screen was touched.
#include "common/Trig.h"
#include "core/Game.h"
#include "draw/Chdraw.h"
#include "draw/SheetSlot.h"
#include "input/Chinput.h"

void Game::Option() {
  ButtonState buttons;
  chinput->ReadButtons(&buttons);
  const int32_t n = frameCount;
  if (n % 60 == 1) jitterCount = 16;

  if (!optionMoveLock && buttons[Up]) {
    optionCursor = optionCursor - 1 < OptionDifficulty ? OptionReturn : optionCursor - 1;
    optionMoveLock = 1;
  }
  if (!optionMoveLock && buttons[Down]) {
    optionCursor = optionCursor + 1 > OptionReturn ? OptionDifficulty : optionCursor + 1;
    optionMoveLock = 1;
  }
  if (!buttons[Up] && !buttons[Down]) optionMoveLock = 0;
  if (!buttons[Button1]) confirmLock = 0;

  chdraw->DrawJitter(0, 0, SheetTitle, 0, Keyed, 255, jitterCount);
  chdraw->DrawSprite(0, 0, SheetOption, 0, Add, 255);

  int32_t pulse = 5 - (n / 5) % 11;
  if (pulse < 0) pulse = -pulse;
  if (optionCursor < OptionReturn) {
    chdraw->DrawSprite(10, 63 + 28 * optionCursor, SheetSelect, pulse, Add, 255);
  } else {
    chdraw->DrawSprite(104, 203, SheetSelect, pulse, Add, 255);
  }

  optionAngle = optionAngle + 2 * SinTable[(n / 2) % 360] * SinTable[(n / 3) % 360] + 6;
  const float rx = 60 * SinTable[(n / 2) % 360] * SinTable[(n / 5) % 360] + 60;
  const float ry = 60 * SinTable[(n / 3) % 360] * SinTable[(n / 4) % 360] + 60;
  int32_t angles[3];
  for (int32_t k = 0; k < 3; ++k) {
    angles[k] = static_cast<int32_t>(optionAngle + static_cast<float>(120 * k)) % 360;
    const int32_t y = static_cast<int32_t>(SinTable[angles[k]] * ry + 118);
    chdraw->DrawSprite(0, y, SheetHStripe, k, Add, 255);
  }
  for (int32_t k = 0; k < 3; ++k) {
    const int32_t x = static_cast<int32_t>(CosTable[angles[k]] * rx + 158);
    chdraw->DrawSprite(x, 0, SheetVStripe, k, Add, 255);
  }

  if (buttons[Button1] && fadeCount == 0 && !confirmLock) {
    switch (optionCursor) {
      case OptionDifficulty:
        settings.difficulty = settings.difficulty + 1 > DifficultyHard
                                  ? DifficultyEasy
                                  : static_cast<Difficulty>(settings.difficulty + 1);
        break;
      case OptionScreen:
        settings.screenMode = static_cast<ScreenMode>(settings.screenMode + 1);
        if (settings.screenMode > ScreenWindow && desktop16) settings.screenMode = ScreenDoubled;
        if (settings.screenMode > ScreenUnscaled && !desktop16) settings.screenMode = ScreenDoubled;
        screenChanged = 1;
        break;
      case OptionSound:
        settings.soundOn = settings.soundOn ? 0 : 1;
        break;
      case OptionMusic:
        settings.musicOn = settings.musicOn ? 0 : 1;
        break;
      case OptionEffect:
        settings.effectsOn = settings.effectsOn ? 0 : 1;
        break;
      case OptionReturn:
        ++settingsApplied;
        Reset();
        chdraw->Snapshot();
        scene = SceneTitle;
        fadeCount = 16;
        if (screenChanged) {
          if (settings.screenMode == ScreenDoubled) {
            chdraw->Create(window, 320, 240, true, 16);
            LoadAssets();
            chdraw->doubled = true;
          } else if (settings.screenMode == ScreenUnscaled) {
            chdraw->Create(window, 320, 240, true, 16);
            LoadAssets();
            chdraw->doubled = false;
          } else {
            chdraw->Create(window, 320, 240, false, 16);
            LoadAssets();
          }
        }
        break;
    }
    confirmLock = 1;
  }

  chdraw->DrawSprite(160, 64, SheetOptionText, settings.difficulty, Add, 255);
  chdraw->DrawSprite(160, 92, SheetOptionText, settings.screenMode + 3, Add, 255);
  chdraw->DrawSprite(160, 120, SheetOptionText, 7 - settings.soundOn, Add, 255);
  chdraw->DrawSprite(160, 148, SheetOptionText, 7 - settings.musicOn, Add, 255);
  chdraw->DrawSprite(160, 176, SheetOptionText, 7 - settings.effectsOn, Add, 255);
  if (jitterCount != 0) --jitterCount;
}
