// The next presented picture as a BMP.
#include "platform/PresentCapture.h"

#include <cstddef>

#include "platform/Bitmap.h"
#include "platform/Surface.h"

namespace platform {

// Keeps one picture per request: Request arms it, OnPresented encodes, and Take hands over the
// bytes and disarms it.
void PresentCapture::Request() {
  wanted_ = true;
  bmp_.clear();
}

void PresentCapture::OnPresented(const Surface& source, const Rect& sourceRect) {
  if (!wanted_ || !bmp_.empty()) return;
  // Pixels take two bytes, so left 10 starts 20 bytes into the row.
  const uint8_t* first = source.Row(sourceRect.top) + static_cast<size_t>(sourceRect.left) * 2;
  if (!EncodeBitmap16(first, source.Pitch(), sourceRect.Width(), sourceRect.Height(),
                      source.GreenMask(), &bmp_)) {
    // Left empty, so the next picture gets a try.
    bmp_.clear();
  }
}

bool PresentCapture::Take(std::vector<uint8_t>* bmp) {
  const bool done = wanted_ && !bmp_.empty();
  wanted_ = false;
  bmp->swap(bmp_);
  bmp_.clear();
  return done;
}

}  // namespace platform
