// The painters of the 28 sheets, one function each, grouped by the files they live in.
#pragma once

#include "Image.h"
#include "Source.h"

namespace paint {

// Screens and lettering (Screens.cpp).
Image PaintTitle(const Sources& s);
Image PaintSelect(const Sources& s);
Image PaintFont(const Sources& s, int cellWidth, int cellHeight, bool shadow);
Image PaintOption(const Sources& s);
Image PaintOptionText(const Sources& s);
Image PaintPowerUp(const Sources& s);
Image PaintStripes(const Sources& s, bool vertical);
Image PaintBack(const Sources& s, int which);

// Actors (Actors.cpp).
Image PaintSmallShots(const Sources& s);
Image PaintLargeShots(const Sources& s);
Image PaintHugeShots(const Sources& s);
Image PaintCapsule(const Sources& s);
Image PaintEnemy(const Sources& s);
Image PaintShip(const Sources& s);
Image PaintBeam(const Sources& s, int cellHeight);
Image PaintHomingDots(const Sources& s);
Image PaintPlainShots(const Sources& s);
Image PaintWave(const Sources& s, int cellWidth, int cellHeight, int cells);
Image PaintBomb(const Sources& s);
Image PaintSun(const Sources& s);
Image PaintOrbs(const Sources& s);

}  // namespace paint
