// Lettering, glows, polygons and ball shading.
#include "Draw.h"

#include <algorithm>
#include <cmath>

namespace paint {

// The gap is counted between glyphs but not after the last: two glyphs 5 wide with bold 1 and gap
// 1 give 6 + 1 + 6 = 13. TextMask relies on this call both for its size and for stopping at a
// character without a glyph, since it does not test again.
int TextWidth(const Font& font, const std::string& text, int bold, int gap) {
  int w = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const Glyph* g = font.Find(static_cast<unsigned char>(text[i]));
    if (!g) Fail(std::string("no glyph for '") + text[i] + "' in \"" + text + "\"");
    w += g->w + bold + (i + 1 < text.size() ? gap : 0);
  }
  return w;
}

Mask TextMask(const Font& font, const std::string& text, int bold, int gap) {
  Mask m(TextWidth(font, text, bold, gap), font.height);
  int pen = 0;
  for (char ch : text) {
    const Glyph* g = font.Find(static_cast<unsigned char>(ch));
    for (int y = 0; y < font.height; ++y)
      for (int x = 0; x < g->w; ++x)
        if (g->On(x, y))
          for (int b = 0; b <= bold; ++b) m.Set(pen + x + b, y, 1.0f);
    pen += g->w + bold + gap;
  }
  return m;
}

Mask Enlarge(const Mask& m, float scale, float slant, int pad) {
  // The blur turns the pixel staircase into a slope, and the 0.36 contour of that slope is the new
  // outline. As 0.36 is below one half, strokes come out slightly fatter.
  const Mask soft = m.Blurred(0.45f);
  const float lean = slant * m.Height() * scale;
  const int w = static_cast<int>(std::ceil(m.Width() * scale + lean)) + 2 * pad;
  const int h = static_cast<int>(std::ceil(m.Height() * scale)) + 2 * pad;
  Mask out(w, h);
  const int n = 4;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int hits = 0;
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
          const float py = y - pad + (j + 0.5f) / n;
          // Undoes the lean: the bottom of the text stays put and the top is shifted right by the
          // full lean, for which w has room.
          const float px = x - pad + (i + 0.5f) / n - slant * (m.Height() * scale - py);
          if (soft.Sample(px / scale, py / scale) >= 0.36f) ++hits;
        }
      out.Set(x, y, static_cast<float>(hits) / (n * n));
    }
  return out;
}

void AddLettering(Image* im, const Mask& m, int x, int y, Rgb top, Rgb bottom, float y0, float y1,
                  Rgb glow, float glowSigma, float glowWeight) {
  if (glowWeight > 0) {
    // The halo is blurred on a margin so that it does not stop at the mask's edge.
    const int pad = static_cast<int>(std::ceil(glowSigma * 3));
    Mask big(m.Width() + 2 * pad, m.Height() + 2 * pad);
    for (int j = 0; j < m.Height(); ++j)
      for (int i = 0; i < m.Width(); ++i) big.Set(i + pad, j + pad, m.At(i, j));
    // Only outside the ink, so the fill keeps its own colours.
    Mask halo = big.Blurred(glowSigma);
    for (int j = 0; j < halo.Height(); ++j)
      for (int i = 0; i < halo.Width(); ++i) halo.Set(i, j, halo.At(i, j) * (1 - big.At(i, j)));
    im->AddMask(halo, x - pad, y - pad, glow, glowWeight);
  }
  for (int j = 0; j < m.Height(); ++j) {
    // Rows above y0 take the top colour and rows below y1 the bottom one; y0 and y1 must differ.
    const Rgb c = Mix(top, bottom, Clamp01((j + 0.5f - y0) / (y1 - y0)));
    for (int i = 0; i < m.Width(); ++i) {
      const float v = m.At(i, j);
      if (v > 0) im->Add(x + i, y + j, c * v);
    }
  }
}

void AddGlow(Image* im, float cx, float cy, float radius, Rgb colour, float power) {
  const int x0 = static_cast<int>(std::floor(cx - radius)), x1 = static_cast<int>(cx + radius);
  const int y0 = static_cast<int>(std::floor(cy - radius)), y1 = static_cast<int>(cy + radius);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / radius;
      // Only distances below 1 go on, because a negative base with a fractional power would give
      // NaN. With power 2 the glow has a quarter of its strength at half the radius.
      if (d < 1) im->Add(x, y, colour * std::pow(1 - d, power));
    }
}

Mask PolygonMask(int w, int h, const std::vector<Point>& pts) {
  Mask m(w, h);
  const int n = 4;
  // Even-odd rule: every edge crossed to the right of the sample flips the state.
  auto inside = [&](float px, float py) {
    bool in = false;
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
      const Point& a = pts[i];
      const Point& b = pts[j];
      // The first test is false for a horizontal edge, so the division is never by zero.
      if ((a.y > py) != (b.y > py) && px < (b.x - a.x) * (py - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int hits = 0;
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
          if (inside(x + (i + 0.5f) / n, y + (j + 0.5f) / n)) ++hits;
      m.Set(x, y, static_cast<float>(hits) / (n * n));
    }
  return m;
}

void ShadeBall(Image* im, const Mask& m, int x, int y, const std::vector<Rgb>& ramp, float step) {
  for (int j = 0; j < m.Height(); ++j)
    for (int i = 0; i < m.Width(); ++i) {
      if (m.At(i, j) < 0.5f) continue;
      float best = 1e9f;
      // A search of 8 pixels is enough while the last ramp entry starts nearer than that. If no
      // paper is found, best stays huge and the clamp picks the last entry.
      for (int v = -8; v <= 8; ++v)
        for (int u = -8; u <= 8; ++u)
          if (m.At(i + u, j + v) < 0.5f) best = std::min(best, std::hypot(float(u), float(v)));
      // A rim pixel has paper at distance 1 and gets entry 0; with step 1, distance 2 gives entry
      // 1.
      const int k = std::min(static_cast<int>(ramp.size()) - 1,
                             std::max(0, static_cast<int>((best - 1) / step)));
      im->Set(x + i, y + j, ramp[k]);
    }
}

}  // namespace paint
