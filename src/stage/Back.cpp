// The striped background: one column stretched across the centre band, one row added over all.
#include "stage/Back.h"

#include "draw/Chdraw.h"
#include "draw/SheetSlot.h"

Back::Back(const ActorContext& context) : chdraw(context.draw) {}

void Back::Reset(int32_t) {
  scroll = 0;
}

void Back::Scroll() {
  ++scroll;
}

void Back::Draw() {
  const int32_t s = scroll;
  chdraw.DrawStripe(80, 0, 160, 240, (s + 160) % 320, SheetBack1 + bandSheet, 0, 0);
  chdraw.DrawStripe(0, 0, 320, 240, (s + 120) % 240, SheetBack1 + overlaySheet, 0, 3);
  // The sheets move on after drawing, so the frame that reaches a multiple shows the old one.
  if (s % 320 == 0) bandSheet = (bandSheet + 1) % 3;
  if (s % 240 == 0) overlaySheet = (overlaySheet + 1) % 3;
}
