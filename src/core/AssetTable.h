// The asset table: the 28 sprite sheets in slot order with the cell size each is cut into (0 =
// the whole bitmap in that direction). A sheet's slot is its place in this list, and the slot
// numbers are constants throughout the game, so the order binds everything else.
#pragma once

#include <cstdint>

struct SheetRow {
  const char* name;
  int32_t cellWidth;
  int32_t cellHeight;
};

constexpr SheetRow SheetTable[28] = {
    {"TITLE", 320, 240},  {"SELECT", 16, 16},    {"SFONT", 5, 10},     {"LFONT", 6, 12},
    {"SSHOT", 8, 8},      {"LSHOT", 16, 16},     {"HSHOT", 16, 16},    {"POWER", 16, 16},
    {"ENEMY1", 16, 16},   {"MYSHOTL1", 0, 16},   {"MYSHOTL2", 0, 32},  {"MYSHOTH", 16, 16},
    {"MYSHOTS", 16, 16},  {"MYSHOTW1", 16, 64},  {"MYSHOTW2", 16, 48}, {"MYSHOTW3", 8, 32},
    {"POWERUP", 48, 16},  {"BOMB", 48, 48},      {"SUN", 64, 64},      {"MYCHAR", 32, 32},
    {"MYOPTION", 32, 32}, {"BACK1", 0, 0},       {"BACK2", 0, 0},      {"BACK3", 0, 0},
    {"OPTION", 0, 0},     {"OPTIONTEXT", 0, 28}, {"HSTRIPE", 0, 4},    {"VSTRIPE", 4, 0},
};

// The one sound, loaded right after the last sheet, which makes it sound number 0.
constexpr const char* ShotSound = "SHOT";
