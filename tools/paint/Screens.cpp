// The screens and their lettering: the title layers, the menu cursor, the two fonts, the
// option picture and its values, the power-up bar, the sweeping stripes and the backgrounds.
#include <algorithm>
#include <cmath>

#include "Draw.h"
#include "Sheets.h"

namespace paint {

namespace {

constexpr float Pi = 3.14159265358979f;

// The menu face's cap line is row 0 and its base line row 11: a word's visual middle.
constexpr float MenuMiddle = 5.5f;

void MenuWord(Image* im, const Sources& s, const std::string& text, int x, float centreY,
              const char* style) {
  const Palette& p = s.GetPalette("colours");
  const std::string st = style;
  const Mask m = TextMask(s.GetFont("menu"), text, 1, 1);
  const int y = static_cast<int>(std::lround(centreY - MenuMiddle));
  AddLettering(im, m, x, y, p.Get(st + "_top"), p.Get(st + "_bottom"), 0, 11, p.Get(st + "_glow"),
               1.6f, 0.9f);
}

void Stars(Image* im, int count, uint64_t seed, float bright) {
  Rng rng(seed);
  for (int i = 0; i < count; ++i) {
    const int x = static_cast<int>(rng.Uniform() * im->Width());
    const int y = static_cast<int>(rng.Uniform() * im->Height());
    const float v = std::pow(rng.Uniform(), 3.0f);
    const float hue = rng.Uniform();
    // The logo's band stays clear, so no star shines through the lettering.
    if (y >= 14 && y < 76 && x >= 20 && x < 300) continue;
    Rgb c = hue < 0.3f ? C(200, 216, 255) : (hue < 0.5f ? C(255, 232, 200) : C(232, 236, 255));
    c = c * (bright * (0.12f + 0.88f * v));
    im->Add(x, y, c);
    if (v > 0.75f) {
      // The brightest stars get a small cross.
      const Rgb d = c * 0.35f;
      im->Add(x - 1, y, d);
      im->Add(x + 1, y, d);
      im->Add(x, y - 1, d);
      im->Add(x, y + 1, d);
    }
  }
}

// A two-armed spiral galaxy: arm strength at a point, 0..1.
float Spiral(float dx, float dy, float twist, uint32_t seed) {
  const float r = std::sqrt(dx * dx + dy * dy);
  const float a = std::atan2(dy, dx);
  const float arm = std::cos(2 * (a - twist * std::log(r + 1)));
  const float n = Fbm(dx * 0.05f + 40, dy * 0.05f + 40, seed, 4);
  return Clamp01(std::pow(Clamp01(0.5f + 0.5f * arm), 2.0f) * (0.5f + n));
}

Image TitleBackground() {
  Image im(320, 240);
  const float gx = 112, gy = 150;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      // The galaxy is tilted: squash its vertical axis.
      const float dx = x + 0.5f - gx, dy = (y + 0.5f - gy) * 1.9f;
      const float r = std::sqrt(dx * dx + dy * dy);
      const float arms = Spiral(dx, dy, 2.2f, 5) * Clamp01(1 - r / 150);
      const float bulge = std::exp(-r * r / 500.0f);
      const float dust = Fbm(x * 0.02f, y * 0.03f, 9, 5);
      Rgb c = C(40, 48, 120) * (arms * 1.2f) + C(96, 40, 120) * (arms * arms * 0.8f) +
              C(120, 96, 88) * bulge;
      // A faint nebula in the far corner.
      const float neb =
          Clamp01((dust - 0.45f) * 2.2f) * Clamp01(1 - std::hypot(x - 270.0f, y - 50.0f) / 130.0f);
      c = c + C(72, 24, 64) * neb;
      im.Set(x, y, c);
    }
  Stars(&im, 520, 77, 230);
  // A planet rising at the lower right, lit from the galaxy's side.
  const float px = 300, py = 292, pr = 96;
  for (int y = 160; y < 240; ++y)
    for (int x = 180; x < 320; ++x) {
      const float dx = x + 0.5f - px, dy = y + 0.5f - py;
      const float d = std::sqrt(dx * dx + dy * dy);
      if (d < pr) {
        const float nz = std::sqrt(1 - (d / pr) * (d / pr));
        const float lit = Clamp01((-dx * 0.7f - dy * 0.6f) / pr + nz * 0.3f);
        const float bands = Fbm(x * 0.01f, y * 0.09f, 21, 4);
        Rgb c = Mix(C(16, 20, 44), C(88, 112, 168), lit * (0.6f + 0.6f * bands));
        im.Set(x, y, c);
      } else if (d < pr + 4) {
        // Thin atmosphere on the rim.
        const float k = 1 - (d - pr) / 4;
        im.Add(x, y, C(56, 120, 200) * (k * k * Clamp01(-dx / pr + 0.4f)));
      }
    }
  return im;
}

Image TitleSwirl() {
  Image im(320, 240);
  const float gx = 112, gy = 150;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      const float dx = x + 0.5f - gx, dy = (y + 0.5f - gy) * 1.9f;
      const float r = std::sqrt(dx * dx + dy * dy);
      const float arms = Spiral(dx, dy, 2.2f, 5);
      const float fine = Spiral(dx, dy, 2.6f, 13);
      const float fade = Clamp01(1 - r / 130) * Clamp01(r / 12);
      Rgb c = C(40, 120, 200) * (std::pow(arms, 3.0f) * fade * 0.9f) +
              C(160, 60, 200) * (std::pow(fine, 4.0f) * fade * 0.6f);
      im.Set(x, y, c);
    }
  AddGlow(&im, gx, gy, 36, C(255, 220, 180), 3.0f);
  AddGlow(&im, gx, gy, 10, C(255, 255, 240), 2.0f);
  return im;
}

Image TitleWords(const Sources& s) {
  const Palette& p = s.GetPalette("colours");
  Image im(320, 240);
  const Mask small = TextMask(s.GetFont("menu"), "VELDRANE", 1, 2);
  const Mask logo = Enlarge(small, 3.6f, 0.18f, 0);
  const int lx = (320 - logo.Width()) / 2, ly = 20;
  // The logo: a chrome gradient with a horizon across its middle and a wide halo.
  const float h = logo.Height();
  Image fill(logo.Width(), logo.Height());
  for (int y = 0; y < logo.Height(); ++y) {
    const float t = (y + 0.5f) / h;
    // Sky above the horizon, sunset below it.
    Rgb c = t < 0.52f ? Mix(p.Get("logo_top"), p.Get("logo_bottom"), t / 0.52f)
                      : Mix(p.Get("logo_low"), p.Get("logo_base"), (t - 0.52f) / 0.48f);
    if (std::fabs(t - 0.52f) < 0.035f) c = C(255, 255, 255);
    for (int x = 0; x < logo.Width(); ++x) fill.Set(x, y, c * logo.At(x, y));
  }
  AddLettering(&im, logo, lx, ly, C(0, 0, 0), C(0, 0, 0), 0, 1, p.Get("logo_glow"), 4.0f, 0.8f);
  im.AddImage(fill, lx, ly);
  // A rule under the logo.
  for (int x = 40; x < 280; ++x) {
    const float k = std::pow(std::sin((x - 40) / 240.0f * Pi), 2.0f);
    im.Add(x, ly + logo.Height() + 6, p.Get("logo_glow") * k);
    im.Add(x, ly + logo.Height() + 7, C(160, 200, 255) * k);
  }
  const char* words[4] = {"Start", "Option", "Credit", "Quit"};
  for (int r = 0; r < 4; ++r) MenuWord(&im, s, words[r], 216 + 8 * r, 106 + 38 * r, "menu");
  return im;
}

}  // namespace

Image PaintTitle(const Sources& s) {
  Image im(320, 720);
  im.Blit(TitleBackground(), 0, 0);
  im.Blit(TitleSwirl(), 0, 240);
  im.Blit(TitleWords(s), 0, 480);
  return im;
}

Image PaintSelect(const Sources& s) {
  const Palette& p = s.GetPalette("colours");
  Image im(96, 16);
  for (int k = 0; k < 6; ++k) {
    const float size = 1.0f - 0.12f * k;
    // The tip stays put while the arrow grows and shrinks, so it always points at the word.
    const float tip = 14.5f, len = 11.0f * size, half = 6.2f * size;
    const std::vector<Point> pts = {{k * 16 + tip, 8},
                                    {k * 16 + tip - len, 8 - half},
                                    {k * 16 + tip - len * 0.72f, 8},
                                    {k * 16 + tip - len, 8 + half}};
    Mask m = PolygonMask(96, 16, pts);
    Image cell(96, 16);
    for (int y = 0; y < 16; ++y)
      for (int x = k * 16; x < k * 16 + 16; ++x) {
        const float v = m.At(x, y);
        const float t = Clamp01((k * 16 + tip - (x + 0.5f)) / len);
        cell.Add(x, y, Mix(p.Get("arrow_core"), p.Get("arrow_body"), t) * v);
      }
    Mask glow = m.Blurred(1.3f);
    for (int y = 0; y < 16; ++y)
      for (int x = k * 16; x < k * 16 + 16; ++x) {
        // Keep the halo inside its own cell.
        const float edge = Clamp01(std::min(x - k * 16 + 0.5f, k * 16 + 15.5f - x));
        cell.Add(x, y, p.Get("arrow_glow") * (glow.At(x, y) * 0.9f * edge));
      }
    im.AddImage(cell, 0, 0);
  }
  return im;
}

Image PaintFont(const Sources& s, int cw, int ch, bool shadow) {
  const Font& f = s.GetFont("small");
  Image im(32 * cw, 5 * ch);
  const Rgb top = C(255, 255, 255), bottom = shadow ? C(120, 200, 255) : C(255, 216, 120);
  const Rgb shade = C(24, 36, 96);
  for (int cell = 0; cell < 160; ++cell) {
    if (cell == 96) continue;  // 0xA0 has no glyph
    const int code = cell < 96 ? 0x20 + cell : 0x40 + cell;
    const Glyph* g = f.Find(code);
    if (!g || g->w != 5 || f.height != 9) Fail("the small face needs 5x9 glyphs for every code");
    const int x0 = (cell % 32) * cw, y0 = (cell / 32) * ch + (shadow ? 1 : 0);
    if (cell == 95) {
      // The cursor: a solid block over the glyph and its shadow.
      for (int y = 0; y < 9 + shadow; ++y)
        for (int x = 0; x < 5 + shadow; ++x) im.Set(x0 + x, y0 + y, Mix(top, bottom, y / 9.0f));
      continue;
    }
    if (shadow)
      for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 5; ++x)
          if (g->On(x, y)) im.Set(x0 + x + 1, y0 + y + 1, shade);
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 5; ++x)
        if (g->On(x, y)) im.Set(x0 + x, y0 + y, Mix(top, bottom, y / 8.0f));
  }
  return im;
}

Image PaintOption(const Sources& s) {
  const Palette& p = s.GetPalette("colours");
  Image im(320, 240);
  // The heading, enlarged from the menu face like the logo.
  const Mask head = Enlarge(TextMask(s.GetFont("menu"), "Option", 1, 1), 2.4f, 0.15f, 0);
  const int hx = 24, hy = 14;
  AddLettering(&im, head, hx, hy, p.Get("heading_top"), p.Get("heading_bottom"), 0, 11 * 2.4f,
               p.Get("heading_glow"), 3.0f, 0.8f);
  for (int x = hx; x < 300; ++x) {
    const float k = Clamp01((300 - x) / 200.0f);
    im.Add(x, hy + 30, p.Get("heading_glow") * k);
    im.Add(x, hy + 31, p.Get("heading_top") * (k * 0.6f));
  }
  // A panel behind the rows: a faint fill and a bright frame.
  const Rgb frame = p.Get("frame");
  for (int y = 54; y < 196; ++y)
    for (int x = 6; x < 310; ++x) {
      const bool border = y == 54 || y == 195 || x == 6 || x == 309;
      im.Add(x, y, border ? frame * 1.6f : frame * 0.22f);
    }
  const char* labels[5] = {"Difficulty", "Screen", "SE", "BGM", "Effect"};
  for (int r = 0; r < 5; ++r) {
    MenuWord(&im, s, labels[r], 30, 71 + 28 * r, "menu");
    // A dotted leader from the label to its value.
    const int from = 30 + TextWidth(s.GetFont("menu"), labels[r], 1, 1) + 6;
    for (int x = from; x < 152; x += 4) im.Add(x, 71 + 28 * r + 3, frame * 2.5f);
  }
  MenuWord(&im, s, "Return", 124, 211, "menu");
  return im;
}

Image PaintOptionText(const Sources& s) {
  Image im(141, 224);
  const char* words[8] = {"Easy",   "Normal", "Hard", "FullScreen(big)", "FullScreen(small)",
                          "Window", "On",     "Off"};
  // Drawn at y = 64 + 28r, so the middle of row r's label is 7.5 pixels into the cell.
  for (int k = 0; k < 8; ++k) {
    if (TextWidth(s.GetFont("menu"), words[k], 1, 1) > 137) Fail("value word too wide");
    Image cell(141, 28);
    MenuWord(&cell, s, words[k], 2, 7.5f, "value");
    im.Blit(cell, 0, 28 * k);
  }
  return im;
}

Image PaintPowerUp(const Sources& s) {
  const Palette& p = s.GetPalette("colours");
  const Font& f = s.GetFont("small");
  Image im(48, 160);
  // Cell 0: the highlight bar, brightest along its middle and fading at the ends.
  const Rgb hl = p.Get("highlight");
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 48; ++x) {
      const float v = 1 - std::fabs(y + 0.5f - 8) / 8;
      const float u = Clamp01(std::min(x + 0.5f, 47.5f - x) / 4);
      im.Add(x, y,
             hl * (std::pow(v, 0.8f) * u) + C(255, 200, 160) * (std::pow(v, 6.0f) * u * 0.5f));
    }
  const char* labels[9] = {"SPEED",   "MISSILE", "HOMING", "W-SHOT", "Z-SHOT",
                           "P-LASER", "A-LASER", "OPTION", "SHIELD"};
  for (int k = 0; k < 9; ++k) {
    const int y0 = 16 * (k + 1);
    const Rgb frame = p.Get("frame");
    for (int x = 1; x < 47; ++x) {
      im.Add(x, y0 + 1, frame);
      im.Add(x, y0 + 14, frame);
    }
    for (int y = 2; y < 14; ++y) {
      im.Add(1, y0 + y, frame);
      im.Add(46, y0 + y, frame);
    }
    const Mask m = TextMask(f, labels[k], 0, 1);
    if (m.Width() > 44) Fail("power-up label too wide");
    AddLettering(&im, m, (48 - m.Width()) / 2, y0 + 4, p.Get("label_top"), p.Get("label_bottom"), 0,
                 7, p.Get("label_glow"), 0.8f, 0.6f);
  }
  return im;
}

Image PaintStripes(const Sources& s, bool vertical) {
  const Palette& p = s.GetPalette("colours");
  const int length = vertical ? 240 : 320;
  Image im(vertical ? 16 : 320, vertical ? 240 : 16);
  const float across[4] = {0.3f, 1.0f, 1.0f, 0.3f};
  for (int k = 0; k < 4; ++k) {
    const Rgb c = p.Get("stripe" + std::to_string(k));
    for (int i = 0; i < length; ++i) {
      // Brightest in the middle of the screen, with a slow shimmer along the stripe.
      const float t = (i + 0.5f) / length;
      const float along = (0.35f + 0.65f * std::pow(std::sin(t * Pi), 1.5f)) *
                          (0.85f + 0.15f * std::sin(i * 0.13f + k));
      for (int j = 0; j < 4; ++j) {
        const Rgb v = Mix(c, C(255, 255, 255), j == 1 || j == 2 ? 0.3f : 0) * (across[j] * along);
        if (vertical)
          im.Set(4 * k + j, i, v);
        else
          im.Set(i, 4 * k + j, v);
      }
    }
  }
  return im;
}

Image PaintBack(const Sources&, int which) {
  // Each column is what the centre band shows in one frame and each row what the overlay adds,
  // so the picture is a pattern in x + y and x - y: the band's stripes travel as the column
  // moves on, the overlay's as the row does.
  Image im(320, 240);
  const Rgb tints[3][2] = {{C(24, 48, 120), C(16, 96, 112)},
                           {C(80, 24, 112), C(32, 40, 128)},
                           {C(16, 88, 72), C(64, 56, 120)}};
  const float spacing[3] = {14, 10, 18};
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      const float dy = std::fabs(y + 0.5f - 120) / 120;  // 0 in the middle, 1 at the edges
      // Floor and ceiling lines, crowding towards the middle like a corridor seen end-on.
      const float depth = 40.0f / (dy * 120 + 10);
      const float phase = depth * spacing[which] * 0.25f + x * 0.09f;
      const float lines = std::pow(0.5f + 0.5f * std::cos(phase * 2 * Pi / 3), 6.0f);
      // Pillars passing across the whole screen.
      const float pillars =
          std::pow(0.5f + 0.5f * std::cos((x - 1.5f * y) * 2 * Pi / (spacing[which] * 4)), 8.0f);
      const float glowEdge = 0.25f + 0.75f * std::pow(dy, 1.3f);
      const float drift = 0.5f + 0.5f * std::sin(x * 2 * Pi / 320 + which * 2.0f + y * 0.01f);
      const Rgb tint = Mix(tints[which][0], tints[which][1], drift);
      const Rgb c = tint * (0.1f + 0.42f * lines * glowEdge + 0.2f * pillars) +
                    C(8, 8, 16) * Fbm(x * 0.1f, y * 0.1f, 31 + which, 3);
      im.Set(x, y, c);
    }
  return im;
}

}  // namespace paint
