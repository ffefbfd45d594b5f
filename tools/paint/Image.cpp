// Canvas operations, the writer of 24-bit bottom-up DIB files, the generator and the noise.
#include "Image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace paint {

Rgb Mix(Rgb a, Rgb b, float t) {
  return a * (1.0f - t) + b * t;
}

float Clamp01(float v) {
  return v < 0 ? 0 : (v > 1 ? 1 : v);
}

float Smoothstep(float e0, float e1, float x) {
  const float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

// Pixel centres lie at half coordinates, so Sample(2.5, 3.5) returns pixel (2, 3) unmixed, and
// points between are blended from four neighbours.
float Mask::Sample(float x, float y) const {
  const float fx = x - 0.5f, fy = y - 0.5f;
  const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
  const float tx = fx - x0, ty = fy - y0;
  const float a = At(x0, y0) * (1 - tx) + At(x0 + 1, y0) * tx;
  const float b = At(x0, y0 + 1) * (1 - tx) + At(x0 + 1, y0 + 1) * tx;
  return a * (1 - ty) + b * ty;
}

Mask Mask::Blurred(float sigma) const {
  const int r = std::max(1, static_cast<int>(std::ceil(sigma * 3)));
  std::vector<float> k(2 * r + 1);
  float sum = 0;
  for (int i = -r; i <= r; ++i) sum += k[i + r] = std::exp(-0.5f * i * i / (sigma * sigma));
  for (float& v : k) v /= sum;
  // A Gaussian splits into a row pass and a column pass, which costs 2(2r + 1) reads per pixel
  // instead of (2r + 1) squared.
  Mask tmp(w_, h_), out(w_, h_);
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      float s = 0;
      for (int i = -r; i <= r; ++i) s += At(x + i, y) * k[i + r];
      tmp.Set(x, y, s);
    }
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      float s = 0;
      for (int i = -r; i <= r; ++i) s += tmp.At(x, y + i) * k[i + r];
      out.Set(x, y, s);
    }
  return out;
}

Mask Mask::Dilated(int radius) const {
  Mask out(w_, h_);
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      float m = 0;
      for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) m = std::max(m, At(x + dx, y + dy));
      out.Set(x, y, m);
    }
  return out;
}

void Image::AddMask(const Mask& m, int x, int y, Rgb colour, float weight) {
  for (int j = 0; j < m.Height(); ++j)
    for (int i = 0; i < m.Width(); ++i) {
      const float v = m.At(i, j) * weight;
      if (v != 0) Add(x + i, y + j, colour * v);
    }
}

void Image::Blit(const Image& src, int x, int y) {
  for (int j = 0; j < src.Height(); ++j)
    for (int i = 0; i < src.Width(); ++i) Set(x + i, y + j, src.At(i, j));
}

void Image::AddImage(const Image& src, int x, int y, float weight) {
  for (int j = 0; j < src.Height(); ++j)
    for (int i = 0; i < src.Width(); ++i) Add(x + i, y + j, src.At(i, j) * weight);
}

Image Image::Crop(int x, int y, int w, int h) const {
  Image out(w, h);
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) out.Set(i, j, At(x + i, y + j));
  return out;
}

namespace {

const int Bayer4[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

uint8_t Channel(float v, int x, int y, bool dither) {
  // This form of the test also sends NaN to 0.
  if (!(v > 0)) return 0;
  if (dither) {
    // Ordered dithering: 16 thresholds from 1/32 to 31/32 decide which pixels of a 4 by 4 tile
    // round up. A value of 20 is 2.5 levels, so half the tile becomes 24 and half 16, and the mean
    // is kept.
    const float t = (Bayer4[y & 3][x & 3] + 0.5f) / 16.0f;
    const int level = static_cast<int>(std::floor(v / 8.0f + t));
    // A value of 255 can reach level 32, which is 256 and would wrap to 0 in a byte without the
    // cap.
    return static_cast<uint8_t>(std::min(255, level * 8));
  }
  int c = static_cast<int>(std::lround(std::min(v, 255.0f)));
  // Neither mode yields a value from 1 to 7: here 3 becomes 0 and 4 becomes 8.
  if (c < 4)
    c = 0;
  else if (c < 8)
    c = 8;
  return static_cast<uint8_t>(c);
}

}  // namespace

Quantized Quantize(const Image& im, bool dither) {
  Quantized q{im.Width(), im.Height(), {}};
  q.rgb.resize(static_cast<size_t>(q.w) * q.h * 3);
  for (int y = 0; y < q.h; ++y)
    for (int x = 0; x < q.w; ++x) {
      const Rgb c = im.At(x, y);
      uint8_t* p = &q.rgb[(static_cast<size_t>(y) * q.w + x) * 3];
      p[0] = Channel(c.r, x, y, dither);
      p[1] = Channel(c.g, x, y, dither);
      p[2] = Channel(c.b, x, y, dither);
    }
  return q;
}

bool WriteBmp(const char* path, const Quantized& q) {
  // Rows are padded to a multiple of 4 bytes: 33 pixels take 99 bytes and are stored as 100.
  const int rowBytes = (q.w * 3 + 3) & ~3;
  std::vector<uint8_t> out(54 + static_cast<size_t>(rowBytes) * q.h, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, static_cast<uint32_t>(out.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(q.w));
  put32(22, static_cast<uint32_t>(q.h));  // positive height: bottom-up rows
  out[26] = 1;
  out[28] = 24;
  put32(34, static_cast<uint32_t>(rowBytes * q.h));
  for (int y = 0; y < q.h; ++y) {
    // The top row of the picture goes last in the file, to match the positive height.
    uint8_t* row = &out[54 + static_cast<size_t>(q.h - 1 - y) * rowBytes];
    for (int x = 0; x < q.w; ++x) {
      const uint8_t* p = &q.rgb[(static_cast<size_t>(y) * q.w + x) * 3];
      row[3 * x] = p[2];
      row[3 * x + 1] = p[1];
      row[3 * x + 2] = p[0];
    }
  }
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  // The file is closed first, even after a short write, and a failure in closing, such as a full
  // disk on the last flush, counts as a failed write.
  return std::fclose(f) == 0 && ok;
}

uint64_t Rng::Next() {
  // The state steps by an odd constant, so it runs through all 2^64 values before repeating, and a
  // seed of 0 works as well.
  uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

float Rng::Uniform() {
  // The top 24 bits fit a float exactly, so the result is in [0, 1) and cannot round up to 1.
  return static_cast<float>(Next() >> 40) / static_cast<float>(1 << 24);
}

namespace {

float Lattice(int x, int y, uint32_t seed, int period) {
  // The remainder of a negative number is negative or zero in C++, hence the second step: -1 with
  // period 8 becomes 7.
  x = ((x % period) + period) % period;
  y = ((y % period) + period) % period;
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
}

}  // namespace

float Noise(float x, float y, uint32_t seed, int period) {
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  float tx = x - x0, ty = y - y0;
  // Smoothed weights have zero slope at the lattice points, which avoids visible creases between
  // cells.
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  const float a = Lattice(x0, y0, seed, period) * (1 - tx) + Lattice(x0 + 1, y0, seed, period) * tx;
  const float b =
      Lattice(x0, y0 + 1, seed, period) * (1 - tx) + Lattice(x0 + 1, y0 + 1, seed, period) * tx;
  return a * (1 - ty) + b * ty;
}

float Fbm(float x, float y, uint32_t seed, int octaves, int period) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * Noise(x, y, seed + 17u * o, period);
    norm += amp;
    x *= 2;
    y *= 2;
    // The period doubles with the coordinates, so the sum still repeats at the caller's period.
    period *= 2;
    amp *= 0.5f;
  }
  // Dividing by the weights used, 0.9375 for four octaves, brings the result back to 0..1; at
  // least one octave is needed.
  return sum / norm;
}

}  // namespace paint
