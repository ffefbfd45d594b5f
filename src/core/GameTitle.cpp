// The title scene: the layered picture with its once-a-second jitter, three orbiting glows and
// the four-row menu.
#include "actors/GameSettings.h"
#include "common/Trig.h"
#include "common/Wave.h"
#include "core/Game.h"
#include "core/MenuCursor.h"
#include "draw/Chdraw.h"
#include "draw/SheetSlot.h"
#include "input/Chinput.h"
#include "music/Chmidi.h"
#include "stage/Stage.h"

namespace {
// Every move of the title's cursor clicks.
constexpr MenuCursor TitleMenu{TitleStart, TitleQuit};
}  // namespace

void Game::Title() {
  ButtonState buttons;
  chinput->ReadButtons(&buttons);
  const int32_t n = frameCount;
  if (n % 60 == 1) jitterCount = 16;

  if (TitleMenu.Step(buttons[Up], buttons[Down], &titleCursor, &titleMoveLock)) PlaySound(0);

  chdraw->DrawJitter(0, 0, SheetTitle, 0, Keyed, 255, jitterCount);
  chdraw->DrawSprite(0, 0, SheetTitle, 1, Add, 255);
  chdraw->DrawSprite(0, 0, SheetTitle, 2, Add, 255);

  titleAngle = titleAngle + 2 * SinTable[(n / 2) % 360] * SinTable[(n / 3) % 360] + 6;
  const float rx = 60 * SinTable[(n / 2) % 360] * SinTable[(n / 5) % 360] + 60;
  const float ry = 60 * SinTable[(n / 3) % 360] * SinTable[(n / 4) % 360] + 60;
  // 2n mod 508 repeats every 254 frames: reducing n first keeps 2n from overflowing.
  const int32_t glow = TriangleWave(2 * (n % 254), 254, 508);
  for (int32_t k = 0; k < 3; ++k) {
    const int32_t a = static_cast<int32_t>(titleAngle + static_cast<float>(120 * k)) % 360;
    const int32_t x = static_cast<int32_t>(CosTable[a] * rx + 128);
    const int32_t y = static_cast<int32_t>(SinTable[a] * ry + 88);
    chdraw->DrawSprite(x, y, SheetSun, k, Add, glow);
  }

  if (buttons[Button1] && fadeCount == 0) {
    switch (titleCursor) {
      case TitleStart:
        Reset();
        scene = ScenePlay;
        chdraw->Snapshot();
        stage->Load(0);
        // A new game starts from nothing; the last game's score does not carry over.
        score = 0;
        if (settings.musicOn) chmidi->Play("BGM1", false);
        break;
      case TitleOption:
        Reset();
        scene = SceneOption;
        chdraw->Snapshot();
        fadeCount = 16;
        screenChanged = 0;
        break;
      case TitleCredit:
        break;
      case TitleQuit:
        scene = SceneQuit;
        break;
    }
  }

  chdraw->DrawSprite(196 + 8 * titleCursor, 98 + 38 * titleCursor, SheetSelect,
                     MenuCursor::PulseCell(n), Add, 255);
  if (jitterCount != 0) --jitterCount;
}
