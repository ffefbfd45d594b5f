// Text lines: typing, the blinking cursor, line feeds and the split-apart exit.
#include "stage/Telop.h"

#include <cstring>

#include "draw/Chdraw.h"
#include "draw/SheetSlot.h"

Telop::Telop(const ActorContext& context) : chdraw(context.draw) {}

// Printable ASCII fills cells 0 to 95 ('A', 0x41, gives 33) and 0xA1..0xDF fills 97 to 159. Other
// codes fall back to cell 0, the cell of the space.
int32_t Telop::GlyphCell(uint8_t c) {
  if (c >= 0x20 && c <= 0x7F) return c - 0x20;
  if (c >= 0xA1 && c <= 0xDF) return c - 0x40;
  return 0;
}

// Takes the first inactive slot; when all ten are busy the text is dropped without notice. A null
// text makes an empty line.
void Telop::Spawn(int32_t x, int32_t y, int32_t speed, const char* text, int32_t delay) {
  for (TelopLine& line : lines) {
    if (line.active) continue;
    line.active = 1;
    line.x = x;
    line.y = y;
    line.speed = static_cast<float>(speed);
    line.spread = 0;
    line.spreadRate = 0;
    // The field holds 255 characters and the terminator: a longer text is cut, never overflows.
    size_t length = 0;
    if (text) {
      while (length < sizeof line.text - 1 && text[length] != 0) ++length;
      std::memcpy(line.text, text, length);
    }
    line.text[length] = 0;
    line.length = static_cast<int32_t>(length);
    line.age = 0;
    line.delay = delay;
    return;
  }
}

void Telop::Update() {
  for (TelopLine& line : lines) {
    if (!line.active) continue;
    if (line.age >= line.delay) {
      // The rate grows before it is added, so the spread runs 0.8, 2.4, 4.8 over the first three
      // frames.
      line.spreadRate = line.spreadRate + 0.8f;
      line.spread = line.spread + line.spreadRate;
      line.x = static_cast<int32_t>(static_cast<float>(line.x) + line.speed);
    }
    ++line.age;
  }
}

void Telop::Draw() {
  for (TelopLine& line : lines) {
    if (!line.active) continue;
    // One character appears every two updates, so ages 0 and 1 show none.
    int32_t shown = line.age / 2;
    if (shown > line.length) shown = line.length;
    int32_t penX = line.x;
    int32_t rowOffset = 0;
    for (int32_t j = 0; j < shown; ++j) {
      // Even characters rise and odd ones fall as the line splits apart.
      const float lift = (j % 2 == 0) ? -line.spread : line.spread;
      const int32_t charY =
          static_cast<int32_t>(static_cast<float>(line.y) + lift + static_cast<float>(rowOffset));
      // A line feed draws nothing but still uses up an index, so it costs two frames of typing and
      // counts in the even and odd split.
      if (line.text[j] == 0x0A) {
        rowOffset += 12;
        penX = line.x;
        continue;
      }
      chdraw.DrawSprite(penX, charY, SheetLFont, GlyphCell(line.text[j]), Keyed, 255);
      penX += 8;
    }
    // The cursor shows at ages 15 to 29, 45 to 59 and so on, and sinks with the odd characters.
    if ((line.age / 15) % 2 == 1) {
      const int32_t cursorY = static_cast<int32_t>(static_cast<float>(line.y) + line.spread +
                                                   static_cast<float>(rowOffset));
      chdraw.DrawSprite(penX, cursorY, SheetLFont, CursorCell, Keyed, 255);
    }
    // Draw, not Update, frees the slot. At y 120 the spread must pass 200, which takes 22 updates
    // after the delay.
    if (line.x > 480 || (static_cast<float>(line.y) - line.spread < -24.0f &&
                         static_cast<float>(line.y) + line.spread > 320.0f)) {
      line.active = 0;
    }
  }
}

// Any style but 0 draws nothing. Line feeds are not obeyed here: they take a column as cell 0.
void Telop::DrawText(int32_t x, int32_t y, const char* text, int32_t style) {
  if (style != 0 || !text) return;
  for (int32_t i = 0; text[i] != 0; ++i) {
    chdraw.DrawSprite(x + 8 * i, y, SheetLFont, GlyphCell(static_cast<uint8_t>(text[i])), Keyed,
                      255);
  }
}
