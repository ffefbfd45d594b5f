// A 16-bit pixel buffer in memory: the stand-in for an off-screen system-memory surface. Drawing
// code reaches its pixels through Lock (first pixel + row pitch) and asks it only for unscaled
// copies (with or without the colour key) and whole-surface fills. No SDL in here, so everything
// that draws can be tested anywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Rect.h"

namespace platform {

// Green masks of the two 16-bit layouts.
constexpr uint32_t GreenMask555 = 0x3E0;
constexpr uint32_t GreenMask565 = 0x7E0;

class Surface {
 public:
  Surface(int32_t width, int32_t height, uint32_t greenMask);

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  int32_t Pitch() const { return pitch_; }
  uint32_t GreenMask() const { return greenMask_; }
  int32_t BitCount() const { return 16; }

  // Whole surface when `area` is null. Fails while the surface is already locked, or when the
  // area does not lie inside the surface. Both are in the header: every blended sprite takes two
  // locks.
  bool Lock(const Rect* area, uint8_t** firstPixel, int32_t* pitch) {
    if (failLocks_ || locked_) return false;
    const Rect whole{0, 0, width_, height_};
    const Rect& r = area ? *area : whole;
    if (!Contains(r)) return false;
    locked_ = true;
    *firstPixel =
        bytes_.data() + static_cast<size_t>(r.top) * pitch_ + static_cast<size_t>(r.left) * 2;
    *pitch = pitch_;
    return true;
  }
  bool Unlock() {
    if (!locked_) return false;
    locked_ = false;
    return true;
  }
  bool Locked() const { return locked_; }

  // Unscaled copy of `sourceRect` of `source` to (x, y). With `useSourceKey`, source pixels equal
  // to the source's colour key are skipped. Fails when either surface is locked or a rectangle
  // does not fit.
  bool BltFast(int32_t x, int32_t y, const Surface& source, const Rect& sourceRect,
               bool useSourceKey);
  // Fills every pixel: the low 16 bits of `value` (0xFFFFFFFF gives all bits set).
  bool Fill(uint32_t value);

  void SetColorKey(uint16_t key) { colorKey_ = key; }
  uint16_t ColorKey() const { return colorKey_; }

  // Direct pixel access for code that owns the surface (loading, presentation, tests).
  uint16_t PixelAt(int32_t x, int32_t y) const;
  void SetPixel(int32_t x, int32_t y, uint16_t value);
  const uint8_t* Row(int32_t y) const { return bytes_.data() + static_cast<size_t>(y) * pitch_; }
  uint8_t* Row(int32_t y) { return bytes_.data() + static_cast<size_t>(y) * pitch_; }

  // Test hooks: make the next operations of one kind fail, as a lost or busy surface would.
  void SetFailLocks(bool fail) { failLocks_ = fail; }
  void SetFailCopies(bool fail) { failCopies_ = fail; }

 private:
  bool Contains(const Rect& rect) const {
    return rect.left >= 0 && rect.top >= 0 && rect.right <= width_ && rect.bottom <= height_ &&
           rect.left <= rect.right && rect.top <= rect.bottom;
  }

  int32_t width_;
  int32_t height_;
  int32_t pitch_;
  uint32_t greenMask_;
  uint16_t colorKey_ = 0;
  bool locked_ = false;
  bool failLocks_ = false;
  bool failCopies_ = false;
  std::vector<uint8_t> bytes_;
};

// A lock of a surface (or of an area of it) for as long as the object lives: whatever way the
// holder leaves, the surface is unlocked again. Test it before use: a lock can fail.
class SurfaceLock {
 public:
  explicit SurfaceLock(Surface& surface, const Rect* area = nullptr) : surface_(surface) {
    // Locked through locals: the object itself never escapes, so that the compiler keeps it in
    // registers and knows after the test whether the destructor unlocks.
    uint8_t* pixels = nullptr;
    int32_t pitch = 0;
    held_ = surface.Lock(area, &pixels, &pitch);
    pixels_ = pixels;
    pitch_ = pitch;
  }
  ~SurfaceLock() {
    if (held_) surface_.Unlock();
  }
  SurfaceLock(const SurfaceLock&) = delete;
  SurfaceLock& operator=(const SurfaceLock&) = delete;

  explicit operator bool() const { return held_; }
  // The first pixel of the locked area and the surface's row pitch.
  uint8_t* Pixels() const { return pixels_; }
  int32_t Pitch() const { return pitch_; }

 private:
  Surface& surface_;
  uint8_t* pixels_ = nullptr;
  int32_t pitch_ = 0;
  bool held_;
};

}  // namespace platform
