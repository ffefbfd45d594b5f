// The screenshot a host takes of the next picture it presents: asked for, filled by the first
// presentation after that, handed over once. Both hosts keep one, so that a capture means the
// same picture and the same bytes on each.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Rect.h"

namespace platform {

class Surface;

class PresentCapture {
 public:
  // From now on the next picture presented is kept (a kept one not yet taken is dropped).
  void Request();
  // Called with every picture presented: the first after a request becomes a 24-bit BMP.
  void OnPresented(const Surface& source, const Rect& sourceRect);
  // The BMP kept since the request, and true; false when none was kept. Either way the request
  // ends here.
  bool Take(std::vector<uint8_t>* bmp);

 private:
  bool wanted_ = false;
  std::vector<uint8_t> bmp_;
};

}  // namespace platform
