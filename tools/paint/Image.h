// The painter's canvas: floating-point RGB pictures and one-channel masks, with the few
// drawing operations every sheet is built from. Values run 0..255; anything above is clipped
// only when the picture is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace paint {

struct Rgb {
  float r = 0, g = 0, b = 0;
};

inline Rgb operator*(Rgb c, float k) {
  return {c.r * k, c.g * k, c.b * k};
}
inline Rgb operator+(Rgb a, Rgb b) {
  return {a.r + b.r, a.g + b.g, a.b + b.b};
}
Rgb Mix(Rgb a, Rgb b, float t);

class Mask {
 public:
  Mask() = default;
  Mask(int w, int h) : w_(w), h_(h), v_(static_cast<size_t>(w) * h, 0.0f) {}
  int Width() const { return w_; }
  int Height() const { return h_; }
  float At(int x, int y) const {
    return (x < 0 || y < 0 || x >= w_ || y >= h_) ? 0.0f : v_[static_cast<size_t>(y) * w_ + x];
  }
  // Bilinear read between pixel centres; outside reads as 0.
  float Sample(float x, float y) const;
  void Set(int x, int y, float v) {
    if (x >= 0 && y >= 0 && x < w_ && y < h_) v_[static_cast<size_t>(y) * w_ + x] = v;
  }
  void Max(int x, int y, float v) {
    if (x >= 0 && y >= 0 && x < w_ && y < h_) {
      float& p = v_[static_cast<size_t>(y) * w_ + x];
      if (v > p) p = v;
    }
  }
  Mask Blurred(float sigma) const;
  // Grows every set pixel by `radius` pixels (a square pen).
  Mask Dilated(int radius) const;

 private:
  int w_ = 0, h_ = 0;
  std::vector<float> v_;
};

class Image {
 public:
  Image() = default;
  Image(int w, int h) : w_(w), h_(h), p_(static_cast<size_t>(w) * h) {}
  int Width() const { return w_; }
  int Height() const { return h_; }
  Rgb At(int x, int y) const {
    return (x < 0 || y < 0 || x >= w_ || y >= h_) ? Rgb{} : p_[static_cast<size_t>(y) * w_ + x];
  }
  void Set(int x, int y, Rgb c) {
    if (x >= 0 && y >= 0 && x < w_ && y < h_) p_[static_cast<size_t>(y) * w_ + x] = c;
  }
  void Add(int x, int y, Rgb c) {
    if (x >= 0 && y >= 0 && x < w_ && y < h_) {
      Rgb& p = p_[static_cast<size_t>(y) * w_ + x];
      p = p + c;
    }
  }
  // Adds `colour` weighted by the mask, the mask's origin at (x, y).
  void AddMask(const Mask& m, int x, int y, Rgb colour, float weight = 1.0f);
  // Copies `src` with its top-left corner at (x, y).
  void Blit(const Image& src, int x, int y);
  // Adds `src` with its top-left corner at (x, y).
  void AddImage(const Image& src, int x, int y, float weight = 1.0f);
  // The sub-picture at (x, y) of the given size.
  Image Crop(int x, int y, int w, int h) const;

 private:
  int w_ = 0, h_ = 0;
  std::vector<Rgb> p_;
};

// Exact black for everything too dark to show and every channel kept out of the band
// 1..7, which 16-bit pixels cut to 0; with `dither`, a 4x4 ordered dither onto steps of 8
// hides the banding of slow gradients.
struct Quantized {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;  // top row first
};
Quantized Quantize(const Image& im, bool dither);

bool WriteBmp(const char* path, const Quantized& q);

// A fixed-seed generator (splitmix64): the painter's only randomness.
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed) {}
  uint64_t Next();
  float Uniform();  // [0, 1)
  float Range(float lo, float hi) { return lo + (hi - lo) * Uniform(); }

 private:
  uint64_t s_;
};

// Smooth value noise in 0..1 with a period of `period` cells in both directions; fractal sum
// of `octaves` layers.
float Noise(float x, float y, uint32_t seed, int period = 256);
float Fbm(float x, float y, uint32_t seed, int octaves, int period = 256);

float Clamp01(float v);
float Smoothstep(float e0, float e1, float x);

}  // namespace paint
