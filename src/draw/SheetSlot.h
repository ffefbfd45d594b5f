// The 28 sprite sheets by name, as the asset table loads them into the drawing layer's slots:
// the one list every draw call, the asset table, the art painter and the tests take their slot
// numbers from.
#pragma once

#include <cstdint>

enum SheetSlot : int32_t {
  SheetTitle = 0,
  SheetSelect = 1,
  SheetSFont = 2,
  SheetLFont = 3,
  SheetSShot = 4,
  SheetLShot = 5,
  SheetHShot = 6,
  SheetPower = 7,
  SheetEnemy1 = 8,
  SheetMyShotL1 = 9,
  SheetMyShotL2 = 10,
  SheetMyShotH = 11,
  SheetMyShotS = 12,
  SheetMyShotW1 = 13,
  SheetMyShotW2 = 14,
  SheetMyShotW3 = 15,
  SheetPowerUp = 16,
  SheetBomb = 17,
  SheetSun = 18,
  SheetMyChar = 19,
  SheetMyOption = 20,
  SheetBack1 = 21,
  SheetBack2 = 22,
  SheetBack3 = 23,
  SheetOption = 24,
  SheetOptionText = 25,
  SheetHStripe = 26,
  SheetVStripe = 27,
  SheetCount = 28,
};
