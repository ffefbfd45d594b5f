// Drawing helpers shared by the sheet painters: lettering from the glyph sources, glows,
// filled shapes and the shading of keyed pixel-art balls.
#pragma once

#include <string>
#include <vector>

#include "Image.h"
#include "Source.h"

namespace paint {

inline Rgb C(int r, int g, int b) {
  return {static_cast<float>(r), static_cast<float>(g), static_cast<float>(b)};
}

// A line of text as a mask: glyph ink 1, paper 0. Every glyph is thickened by `bold` pixels
// to the right and followed by `gap` pixels of paper.
Mask TextMask(const Font& font, const std::string& text, int bold, int gap);
int TextWidth(const Font& font, const std::string& text, int bold, int gap);

// The mask enlarged `scale` times with smoothed edges, leaning right by `slant` pixels per
// pixel of height; the result has `pad` pixels of paper all round.
Mask Enlarge(const Mask& m, float scale, float slant, int pad);

// Additive lettering: the mask filled with a vertical gradient from `top` to `bottom` between
// rows `y0` and `y1` of the mask, plus a blurred halo in `glow`.
void AddLettering(Image* im, const Mask& m, int x, int y, Rgb top, Rgb bottom, float y0, float y1,
                  Rgb glow, float glowSigma, float glowWeight);

// A radial glow centred at (cx, cy) that reaches exactly 0 at `radius`.
void AddGlow(Image* im, float cx, float cy, float radius, Rgb colour, float power = 2.0f);

// Coverage (0..1, 4x4 samples per pixel) of a polygon given in pixel coordinates.
struct Point {
  float x, y;
};
Mask PolygonMask(int w, int h, const std::vector<Point>& pts);

// Keyed pixel-art shading: every inked pixel (mask >= 0.5) coloured by its distance to the
// paper, from `ramp[0]` at the rim to the last entry in the middle.
void ShadeBall(Image* im, const Mask& m, int x, int y, const std::vector<Rgb>& ramp,
               float step = 1.0f);

}  // namespace paint
