// The actors' sheets: enemy bullets, the capsule, the crafts, the player's shots and beams,
// explosions, glows and option orbs.
#include <algorithm>
#include <cmath>

#include "Draw.h"
#include "Sheets.h"

namespace paint {

namespace {

constexpr float Pi = 3.14159265358979f;

// Each pixel gets the share of its 16 sample points that fall inside the ellipse, so values are
// steps of 1/16. Samples are turned into the ellipse's own axes and scaled by the radii, which
// must therefore not be zero. A positive angle turns it clockwise on screen, as y runs down.
Mask CircleMask(int w, int h, float cx, float cy, float rx, float ry, float angle = 0) {
  Mask m(w, h);
  const int n = 4;
  const float c = std::cos(angle), s = std::sin(angle);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int hits = 0;
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
          const float dx = x + (i + 0.5f) / n - cx, dy = y + (j + 0.5f) / n - cy;
          const float u = (dx * c + dy * s) / rx, v = (-dx * s + dy * c) / ry;
          if (u * u + v * v <= 1) ++hits;
        }
      m.Set(x, y, static_cast<float>(hits) / (n * n));
    }
  return m;
}

// Ten vertices alternate between the two radii, 36 degrees apart. The quarter turn taken off the
// angle puts the first tip straight up at angle 0, at (cx, cy - outer), as y runs down.
Mask StarMask(int w, int h, float cx, float cy, float outer, float inner, float angle) {
  std::vector<Point> pts;
  for (int k = 0; k < 10; ++k) {
    const float a = angle - Pi / 2 + k * Pi / 5;
    const float r = (k % 2) ? inner : outer;
    pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return PolygonMask(w, h, pts);
}

// Rim, body, light and core of a keyed bullet of this colour.
std::vector<Rgb> Ramp(Rgb base) {
  const Rgb white = C(255, 255, 255);
  return {base * 0.4f, base, Mix(base, white, 0.45f), Mix(base, white, 0.85f)};
}

}  // namespace

Image PaintSmallShots(const Sources& s) {
  const Palette& p = s.GetPalette("colours");
  Image im(96, 8);
  for (int run = 0; run < 2; ++run) {
    const char* n = run == 0 ? "orange" : "blue";
    std::vector<Rgb> ramp;
    for (int k = 0; k < 4; ++k) ramp.push_back(p.Get(n + std::to_string(k)));
    for (int f = 0; f < 6; ++f) {
      const int x0 = (run * 6 + f) * 8;
      ShadeBall(&im, CircleMask(8, 8, 4, 4, 3.6f, 3.6f), x0, 0, ramp);
      // A glint runs round the ball, one sixth of a turn per frame.
      const float a = f * Pi / 3;
      // Frame 0 lights pixel (5, 4) and frame 1 pixel (4, 5). The glint has to follow ShadeBall,
      // which overwrites the pixels it covers.
      const int gx = static_cast<int>(std::floor(4 + 1.6f * std::cos(a)));
      const int gy = static_cast<int>(std::floor(4 + 1.6f * std::sin(a)));
      im.Set(x0 + gx, gy, C(255, 255, 255));
    }
  }
  return im;
}

Image PaintLargeShots(const Sources&) {
  Image im(192, 32);
  const Rgb colours[4] = {C(232, 48, 184), C(64, 216, 72), C(248, 184, 40), C(40, 184, 240)};
  for (int run = 0; run < 4; ++run)
    for (int f = 0; f < 6; ++f) {
      const int cell = run * 6 + f;
      // Two rows of twelve cells hold two runs each: run 2 starts at cell 12, which is x 0, y 16.
      const int x0 = (cell % 12) * 16, y0 = (cell / 12) * 16;
      // Both shapes loop without a jump. The ellipse turns 30 degrees a frame, and after six
      // frames the half turn maps it onto itself; the star turns 12 degrees a frame, 72 in all,
      // which brings each tip to the next one's place.
      Mask m = (run % 2 == 0) ? CircleMask(16, 16, 8, 8, 7.0f, 4.0f, f * Pi / 6)
                              : StarMask(16, 16, 8, 8, 7.6f, 3.4f, f * (2 * Pi / 5) / 6);
      // The star's arms are thin, so its colour bands are narrower: a pixel 2.83 from the paper
      // gets entry 2 with step 0.8 but entry 1 with step 1.
      ShadeBall(&im, m, x0, y0, Ramp(colours[run]), run % 2 ? 0.8f : 1.0f);
    }
  return im;
}

Image PaintHugeShots(const Sources&) {
  Image im(96, 16);
  const Rgb colours[6] = {C(240, 48, 40), C(255, 136, 24), C(240, 224, 40),
                          C(48, 220, 72), C(48, 112, 255), C(176, 72, 240)};
  for (int k = 0; k < 6; ++k) {
    std::vector<Rgb> ramp = Ramp(colours[k]);
    ramp.insert(ramp.begin() + 2, Mix(ramp[1], ramp[2], 0.5f));
    // With step 1.2 entry k starts 1 + 1.2k pixels from the paper, so the middle colour begins at
    // 5.8, which a ball of radius 7.2 still reaches.
    ShadeBall(&im, CircleMask(16, 16, 8, 8, 7.2f, 7.2f), k * 16, 0, ramp, 1.2f);
    // The light comes from the upper left.
    im.Set(k * 16 + 5, 4, C(255, 255, 255));
    im.Set(k * 16 + 6, 4, C(255, 255, 255));
    im.Set(k * 16 + 5, 5, C(255, 255, 255));
  }
  return im;
}

Image PaintCapsule(const Sources& s) {
  const Font& font = s.GetFont("small");
  const Glyph* pg = font.Find('P');
  Image im(96, 16);
  const Rgb rim = C(112, 20, 8), edge = C(200, 80, 24), face = C(232, 72, 24),
            light = C(255, 152, 80), letter = C(255, 248, 200);
  for (int f = 0; f < 6; ++f) {
    // The capsule turns 18 degrees a frame, from face on in frame 0 to edge on in frame 5.
    const float th = f * (Pi / 2) / 5;
    const float cs = std::cos(th), sn = std::sin(th);
    const float a = 6.5f, b = 6.0f, depth = 1.8f;
    const float cx = 8, cy = 8;
    Image cell(16, 16);
    // The rim: the face swept through the capsule's depth.
    Mask body(16, 16);
    // Nine discs spread from -1.8 to 1.8 times the sine are merged by maximum, which gives the
    // solid's outline. Edge on, the discs lie 0.45 pixels apart, and the minimum half-width of 0.6
    // keeps them overlapping into a wall without gaps.
    for (int k = -4; k <= 4; ++k) {
      const float off = k / 4.0f * depth * sn;
      Mask m = CircleMask(16, 16, cx + off, cy, std::max(a * cs, 0.6f), b);
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) body.Max(x, y, m.At(x, y));
    }
    // The face sits at the positive end of the sweep. The floor of 0.01 keeps CircleMask from
    // dividing by zero when the cosine vanishes.
    Mask front = CircleMask(16, 16, cx + depth * sn, cy, std::max(a * cs, 0.01f), b);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        if (body.At(x, y) < 0.5f) continue;
        Rgb c = edge;
        // The cosine test drops the face in frame 5 only (frame 4 still has 0.31) and so also
        // guards the divisions by cs below.
        if (front.At(x, y) >= 0.5f && cs > 0.15f) {
          c = face;
          // The P, squeezed with the face, on a face with a dark ring and a lit top.
          const float u = (x + 0.5f - cx - depth * sn) / (a * cs), v = (y + 0.5f - cy) / b;
          const float r = std::sqrt(u * u + v * v);
          // Dividing by cs undoes the squeeze, so the pixel lands in an unsqueezed 5 by 7 glyph
          // box; adding 2.5 and 3.5 moves the box's origin from its centre to its top left corner.
          const float gx = (x + 0.5f - cx - depth * sn) / cs + 2.5f, gy = y + 0.5f - cy + 3.5f;
          const int ix = static_cast<int>(std::floor(gx)), iy = static_cast<int>(std::floor(gy));
          const bool ink = cs > 0.35f && ix >= 0 && ix < 5 && iy >= 0 && iy < 7 && pg->On(ix, iy);
          if (r > 0.8f) {
            c = rim;
          } else if (ink) {
            c = letter;
          } else if (v < -0.45f) {
            c = light;
          }
        } else if (x + 0.5f < cx + depth * sn - a * cs + 0.6f) {
          c = rim;
        }
        cell.Set(x, y, c);
      }
    im.Blit(cell, f * 16, 0);
  }
  return im;
}

Image PaintEnemy(const Sources& s) {
  const Sprite& sp = s.GetSprite("ENEMY1");
  if (sp.w != 16 || sp.h != 16) Fail("ENEMY1 must be a 16x16 grid");
  Image im(96, 16);
  for (int f = 0; f < 6; ++f) sp.Paint(&im, f * 16, 0, f);
  return im;
}

Image PaintShip(const Sources& s) {
  const Sprite& sp = s.GetSprite("MYCHAR");
  if (sp.w != 32 || sp.h != 32) Fail("MYCHAR must be a 32x32 grid");
  Image im(32, 32);
  sp.Paint(&im, 0, 0);
  return im;
}

// Paints four cells, one under the other, each 320 wide and h high. The beam widens from cell to
// cell, its half-width going from 0.42 to 0.72 of half the cell height before the ripple.
Image PaintBeam(const Sources& s, int h) {
  const Palette& p = s.GetPalette("colours");
  const Rgb core = p.Get("laser_core"), glow = p.Get("laser_glow");
  Image im(320, 4 * h);
  for (int c = 0; c < 4; ++c) {
    const float half = h / 2.0f;
    const float width = half * (0.42f + 0.1f * c);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < 320; ++x) {
        // The beam ripples as it flows away from the ship; each cell is a phase of it.
        const float ripple =
            1 + 0.12f * std::sin(x * 0.21f - c * 1.6f) + 0.06f * std::sin(x * 0.057f + c * 2.1f);
        const float d = std::fabs(y + 0.5f - half) / (width * ripple);
        // Zero on the cell's outer rows, so the beam never shows a cut edge.
        const float edge = Clamp01((half - 0.5f - std::fabs(y + 0.5f - half)) / (half * 0.6f));
        const float outer = std::exp(-d * d * 1.4f) * edge;
        const float inner = std::exp(-d * d * 14.0f);
        // A flare at the nose, where the beam leaves the ship.
        const float nose = std::exp(-(x * x) / (14.0f * half)) * std::exp(-d * d * 0.8f) * edge;
        Rgb v = glow * (1.0f * outer) + core * (0.55f * inner) + Mix(glow, core, 0.4f) * nose;
        im.Add(x, c * h + y, v);
      }
  }
  return im;
}

Image PaintHomingDots(const Sources& s) {
  const Rgb colour = s.GetPalette("colours").Get("homing");
  Image im(112, 16);
  for (int k = 0; k < 7; ++k) {
    // The radius falls from 7.8 to 2.7 over the seven cells. It must stay below 8, because AddGlow
    // adds to whatever pixels it reaches and would spill into the next cell.
    const float r = 7.8f - 0.85f * k;
    AddGlow(&im, k * 16 + 8, 8, r, colour * (1.0f - 0.06f * k), 1.6f);
    AddGlow(&im, k * 16 + 8, 8, r * 0.55f, C(255, 255, 255) * (0.9f - 0.08f * k), 1.5f);
  }
  return im;
}

Image PaintPlainShots(const Sources& s) {
  const Rgb colour = s.GetPalette("colours").Get("plain");
  Image im(48, 16);
  for (int f = 0; f < 3; ++f)
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const float len = 6.6f + 0.5f * f;
        const float u = (x + 0.5f - 8) / len, v = (y + 0.5f - 8) / (2.2f + 0.3f * (f == 1));
        const float d = std::sqrt(u * u + v * v);
        const float body = Clamp01(1 - d);
        const float core = Clamp01(1 - d * 1.9f);
        // A faint tail behind the bolt.
        const float tail =
            (x < 8) ? Clamp01(1 - std::fabs(v) * 0.6f) * Clamp01(x / 8.0f) * 0.25f : 0;
        im.Add(f * 16 + x, y, colour * (body * body * 1.1f + tail) + C(255, 255, 255) * core);
      }
  return im;
}

Image PaintWave(const Sources& s, int cw, int ch, int cells) {
  const Rgb colour = s.GetPalette("colours").Get("wave");
  Image im(cw * cells, ch);
  for (int f = 0; f < cells; ++f)
    for (int y = 0; y < ch; ++y)
      for (int x = 0; x < cw; ++x) {
        const float hh = ch / 2.0f;
        const float v = (y + 0.5f - hh) / hh;  // -1 .. 1 along the wave
        const float bulge = cw * 0.42f;
        // The crest bows to the right: in a cell 16 wide it lies at 11.5 halfway up and falls back
        // to 4.8 at the tips.
        const float cx = cw * 0.3f + bulge * (1 - v * v);
        const float thick = cw * 0.16f * (1 - 0.6f * v * v) + 0.6f;
        const float d = (x + 0.5f - cx) / thick;
        const float along = Clamp01((1 - std::fabs(v)) * 3.0f);
        const float shimmer = 0.8f + 0.2f * std::sin(v * 9.0f + f * 2.1f);
        const float edge = Clamp01((0.5f * cw - std::fabs(x + 0.5f - 0.5f * cw)) / 1.5f + 0.3f);
        const float glow = std::exp(-d * d * 0.7f) * along * shimmer * edge;
        const float core = std::exp(-d * d * 4.0f) * along;
        im.Add(f * cw + x, y, colour * glow + C(255, 255, 255) * (0.85f * core));
      }
  return im;
}

Image PaintBomb(const Sources&) {
  Image im(576, 96);
  for (int row = 0; row < 2; ++row)
    for (int f = 0; f < 12; ++f) {
      const float t = f / 11.0f;
      const int x0 = f * 48, y0 = row * 48;
      // One seed per row: all frames of a row read the same noise field, and the small offsets
      // with f make it drift instead of flicker.
      const uint32_t seed = 11 + row * 101;
      // Radius grows fast and then slows; brightness falls from the flash to thin smoke.
      const float radius = 7 + 16 * std::sqrt(t);
      const float heat = std::pow(1 - t, 1.6f);
      for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) {
          const float dx = x + 0.5f - 24, dy = y + 0.5f - 24;
          const float d = std::sqrt(dx * dx + dy * dy);
          const float grain = row == 0 ? 0.14f : 0.2f;
          const float n = Fbm(dx * grain + f * 0.35f, dy * grain - f * 0.2f, seed, 4);
          // Noise lies in 0..1, so the outline varies between 0.75 and 1.25 of the radius in the
          // first row and between 0.55 and 1.45, much more ragged, in the second.
          const float edge = radius * (row == 0 ? 0.75f + 0.5f * n : 0.55f + 0.9f * n);
          // Nothing of the cloud may be added past 23.5, or it would show in the neighbouring
          // cell; the fade takes the last three pixels down to zero.
          if (d >= 23.5f) continue;
          const float fade = Clamp01((23.5f - d) / 3.0f);
          float body = Clamp01((edge - d) / 4.0f) * fade;
          if (body <= 0) continue;
          // Puffs: the noise breaks the cloud into lumps as it cools.
          const float lumps = 1 + t * (n * 1.6f - 1);
          body *= Clamp01(lumps);
          const float core = Clamp01(1 - d / (radius * 0.8f)) * heat;
          const Rgb hot = row == 0 ? C(255, 248, 200) : C(224, 240, 255);
          const Rgb fire = row == 0 ? C(255, 152, 32) : C(255, 96, 40);
          const Rgb smoke = row == 0 ? C(96, 60, 44) : C(72, 64, 88);
          // Pure fire in frames 0 to 2, where heat is above 0.7, and pure smoke from frame 8 on,
          // where it is below 0.15.
          Rgb c = Mix(smoke, fire, Smoothstep(0.15f, 0.7f, heat));
          c = Mix(c, hot, core * core);
          const float level = body * (0.45f + 0.55f * heat) * (1.0f - 0.5f * t * t);
          im.Add(x0 + x, y0 + y, c * level);
        }
      // The flash: a white-hot burst with rays in the first frames.
      if (f < 3 - row) {
        const float k = 1 - f / (3.0f - row);
        AddGlow(&im, x0 + 24, y0 + 24, 14 + 6 * f, C(255, 255, 230) * k, 2.2f);
        for (int y = 0; y < 48; ++y)
          for (int x = 0; x < 48; ++x) {
            const float dx = x + 0.5f - 24, dy = y + 0.5f - 24;
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d > 22) continue;
            const float a = std::atan2(dy, dx) + row * 0.4f;
            // The cosine of four times the angle peaks in size every 45 degrees, and the high
            // power narrows each peak to a ray: eight in all.
            const float ray = std::pow(std::fabs(std::cos(a * 4)), 24.0f);
            im.Add(x0 + x, y0 + y, C(255, 240, 200) * (ray * k * Clamp01(1 - d / 22)));
          }
      }
      // The second row throws a shock ring.
      if (row == 1 && f >= 1 && f <= 6) {
        const float rr = 8 + f * 2.5f, k = 1 - f / 7.0f;
        for (int y = 0; y < 48; ++y)
          for (int x = 0; x < 48; ++x) {
            const float d = std::hypot(x + 0.5f - 24, y + 0.5f - 24);
            const float w = std::exp(-(d - rr) * (d - rr) / 2.0f) * Clamp01((23.5f - d) / 2);
            im.Add(x0 + x, y0 + y, C(160, 200, 255) * (w * k * 0.45f));
          }
      }
    }
  return im;
}

Image PaintSun(const Sources& s) {
  const Palette& p = s.GetPalette("colours");
  const Rgb cols[3] = {p.Get("red"), p.Get("green"), p.Get("blue")};
  Image im(192, 128);
  for (int k = 0; k < 3; ++k) {
    const float cx = k * 64 + 32;
    AddGlow(&im, cx, 32, 31.5f, cols[k] * 0.9f, 2.2f);
    AddGlow(&im, cx, 32, 12, Mix(cols[k], C(255, 255, 255), 0.6f), 1.5f);
    // Starbursts: the same glow with eight rays.
    AddGlow(&im, cx, 96, 24, cols[k] * 0.8f, 2.4f);
    AddGlow(&im, cx, 96, 8, C(255, 255, 255), 1.4f);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const float dx = x + 0.5f - 32, dy = y + 0.5f - 32;
        const float d = std::sqrt(dx * dx + dy * dy);
        if (d > 31.5f) continue;
        const float a = std::atan2(dy, dx);
        // Peaks along the two axes, giving four long rays.
        const float main = std::pow(std::fabs(std::cos(2 * a)), 60.0f);
        // The quarter-turn shift moves the peaks to the diagonals, where four thinner rays of half
        // strength lie between the main ones.
        const float minor = std::pow(std::fabs(std::cos(2 * a + Pi / 2)), 90.0f) * 0.5f;
        const float fall = std::pow(1 - d / 31.5f, 1.5f);
        im.Add(k * 64 + x, 64 + y, Mix(cols[k], C(255, 255, 255), 0.5f) * ((main + minor) * fall));
      }
  }
  return im;
}

Image PaintOrbs(const Sources& s) {
  const Palette& p = s.GetPalette("colours");
  const Rgb cols[3] = {p.Get("red"), p.Get("green"), p.Get("blue")};
  Image im(96, 32);
  for (int k = 0; k < 3; ++k) {
    const float cx = k * 32 + 16, cy = 16;
    AddGlow(&im, cx, cy, 15.5f, cols[k] * 0.7f, 2.0f);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const float dx = x + 0.5f - 16, dy = y + 0.5f - 16;
        const float d = std::sqrt(dx * dx + dy * dy);
        // A bright shell round the orb and a lit core off to the upper left.
        const float shell = std::exp(-(d - 7.5f) * (d - 7.5f) / 2.5f);
        const float inside = d < 7.5f ? 0.45f : 0;
        const float hx = dx + 2.5f, hy = dy + 2.5f;
        const float spot = std::exp(-(hx * hx + hy * hy) / 6.0f);
        im.Add(k * 32 + x, y, cols[k] * (shell * 0.9f + inside) + C(255, 255, 255) * spot);
      }
  }
  return im;
}

}  // namespace paint
