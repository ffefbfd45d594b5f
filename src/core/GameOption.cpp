// The option scene: five settings stepped by Button1, Return back to the title with the display
// re-created when Screen was touched.
#include "common/Trig.h"
#include "core/Game.h"
#include "core/MenuCursor.h"
#include "draw/Chdraw.h"
#include "draw/SheetSlot.h"
#include "input/Chinput.h"

namespace {
// Unlike the title's, this cursor moves without a click.
constexpr MenuCursor OptionMenu{OptionDifficulty, OptionReturn};
}  // namespace

// Runs one frame of the option screen: buttons, cursor, backdrop, choice, then values. The choice
// is made before the values are drawn, so a changed setting shows at once. It also comes after the
// backdrop, so the snapshot taken on Return holds this frame's backdrop without the value labels.
void Game::Option() {
  ButtonState buttons;
  chinput->ReadButtons(&buttons);
  const int32_t n = frameCount;
  // Starts a shake at frames 1, 61, 121 and so on. The count drops by one at the end of each call,
  // so 16 frames shake and the next 44 are still.
  if (n % 60 == 1) jitterCount = 16;

  OptionMenu.Step(buttons[Up], buttons[Down], &optionCursor, &optionMoveLock);
  // A press during the fade neither acts nor sets the lock, so a button held with the lock clear
  // takes effect once fadeCount reaches 0.
  if (!buttons[Button1]) confirmLock = 0;

  DrawOptionBackdrop(n);
  // One step a press: the lock holds until Button1 is let go.
  if (buttons[Button1] && fadeCount == 0 && !confirmLock) {
    ChooseOption();
    confirmLock = 1;
  }
  DrawOptionValues();
  if (jitterCount != 0) --jitterCount;
}

void Game::DrawOptionBackdrop(int32_t n) {
  chdraw->DrawJitter(0, 0, SheetTitle, 0, Keyed, 255, jitterCount);
  chdraw->DrawSprite(0, 0, SheetOption, 0, Add, 255);

  const int32_t pulse = MenuCursor::PulseCell(n);
  // The setting rows lie 28 pixels apart, from 63 down to 175; Return has a place of its own.
  if (optionCursor < OptionReturn) {
    chdraw->DrawSprite(10, 63 + 28 * optionCursor, SheetSelect, pulse, Add, 255);
  } else {
    chdraw->DrawSprite(104, 203, SheetSelect, pulse, Add, 255);
  }

  // The product of sines lies within -1 to 1, so the angle advances 4 to 8 degrees a frame. It
  // starts at 0 and never falls, which keeps the remainder below a valid table index.
  optionAngle = optionAngle + 2 * SinTable[(n / 2) % 360] * SinTable[(n / 3) % 360] + 6;
  // Both radii swing between 0 and 120, so the stripes close up and spread: y stays within -2 to
  // 238 and x within 38 to 278.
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
}

void Game::ChooseOption() {
  switch (optionCursor) {
    case OptionDifficulty:
      settings.difficulty = settings.difficulty + 1 > DifficultyHard
                                ? DifficultyEasy
                                : static_cast<Difficulty>(settings.difficulty + 1);
      break;
    case OptionScreen:
      settings.screenMode = static_cast<ScreenMode>(settings.screenMode + 1);
      // With desktop16 set the last mode is ScreenWindow, otherwise ScreenUnscaled; a step past it
      // returns to ScreenDoubled.
      if (settings.screenMode > ScreenWindow && desktop16) settings.screenMode = ScreenDoubled;
      if (settings.screenMode > ScreenUnscaled && !desktop16) settings.screenMode = ScreenDoubled;
      // Only noted here, since the display is re-created on Return. The mark is set even if the
      // steps come round to the starting mode.
      screenChanged = 1;
      break;
    case OptionSound:
      // Kept to exactly 0 or 1, because DrawOptionValues subtracts it from 7 to find the label.
      settings.soundOn = settings.soundOn ? 0 : 1;
      break;
    case OptionMusic:
      settings.musicOn = settings.musicOn ? 0 : 1;
      break;
    case OptionEffect:
      settings.effectsOn = settings.effectsOn ? 0 : 1;
      break;
    case OptionReturn:
      LeaveOptions();
      break;
  }
}

void Game::LeaveOptions() {
  ++settingsApplied;
  Reset();
  // Taken before any new display is created, while the canvas still holds what was just drawn.
  chdraw->Snapshot();
  scene = SceneTitle;
  // Frame looks at scene and fadeCount after this returns, so the title's fade begins in this same
  // frame.
  fadeCount = 16;
  if (!screenChanged) return;
  // Both full-screen modes open the same display; only the doubling tells them apart.
  const bool fullScreen =
      settings.screenMode == ScreenDoubled || settings.screenMode == ScreenUnscaled;
  chdraw->Create(window, 320, 240, fullScreen, 16);
  // The assets are loaded again on the new display, in the same order as in the constructor.
  LoadAssets();
  if (fullScreen) chdraw->doubled = settings.screenMode == ScreenDoubled;
}

void Game::DrawOptionValues() {
  chdraw->DrawSprite(160, 64, SheetOptionText, settings.difficulty, Add, 255);
  // One sheet holds all the labels: screen modes start at cell 3, and for the switches below 1
  // gives cell 6 and 0 gives cell 7.
  chdraw->DrawSprite(160, 92, SheetOptionText, settings.screenMode + 3, Add, 255);
  chdraw->DrawSprite(160, 120, SheetOptionText, 7 - settings.soundOn, Add, 255);
  chdraw->DrawSprite(160, 148, SheetOptionText, 7 - settings.musicOn, Add, 255);
  chdraw->DrawSprite(160, 176, SheetOptionText, 7 - settings.effectsOn, Add, 255);
}
