// The asset table: the 28 sprite sheets in slot order with the cell size each is cut into (0 =
// the whole bitmap in that direction). A sheet's slot is its place in this list, named by
// SheetSlot, so the order binds everything else; the checks below keep the two in step.
#pragma once

#include <cstdint>
#include <iterator>

#include "draw/SheetSlot.h"

struct SheetRow {
  SheetSlot slot;
  const char* name;
  int32_t cellWidth;
  int32_t cellHeight;
};

constexpr SheetRow SheetTable[] = {
    {SheetTitle, "TITLE", 320, 240},     {SheetSelect, "SELECT", 16, 16},
    {SheetSFont, "SFONT", 5, 10},        {SheetLFont, "LFONT", 6, 12},
    {SheetSShot, "SSHOT", 8, 8},         {SheetLShot, "LSHOT", 16, 16},
    {SheetHShot, "HSHOT", 16, 16},       {SheetPower, "POWER", 16, 16},
    {SheetEnemy1, "ENEMY1", 16, 16},     {SheetMyShotL1, "MYSHOTL1", 0, 16},
    {SheetMyShotL2, "MYSHOTL2", 0, 32},  {SheetMyShotH, "MYSHOTH", 16, 16},
    {SheetMyShotS, "MYSHOTS", 16, 16},   {SheetMyShotW1, "MYSHOTW1", 16, 64},
    {SheetMyShotW2, "MYSHOTW2", 16, 48}, {SheetMyShotW3, "MYSHOTW3", 8, 32},
    {SheetPowerUp, "POWERUP", 48, 16},   {SheetBomb, "BOMB", 48, 48},
    {SheetSun, "SUN", 64, 64},           {SheetMyChar, "MYCHAR", 32, 32},
    {SheetMyOption, "MYOPTION", 32, 32}, {SheetBack1, "BACK1", 0, 0},
    {SheetBack2, "BACK2", 0, 0},         {SheetBack3, "BACK3", 0, 0},
    {SheetOption, "OPTION", 0, 0},       {SheetOptionText, "OPTIONTEXT", 0, 28},
    {SheetHStripe, "HSTRIPE", 0, 4},     {SheetVStripe, "VSTRIPE", 4, 0},
};

static_assert(std::size(SheetTable) == SheetCount, "one row for every sheet slot");

constexpr bool SheetTableInSlotOrder() {
  for (int32_t i = 0; i < SheetCount; ++i) {
    if (SheetTable[i].slot != i) return false;
  }
  return true;
}
static_assert(SheetTableInSlotOrder(), "every row sits at its own slot");

// The only sound. It is loaded once every sheet is in, so it gets number 0.
constexpr const char* ShotSound = "SHOT";
