// Bitmap fixtures built in code: a 24-bit bottom-up .bmp whose pixels a function gives.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

struct Rgb {
  uint8_t r, g, b;
};

std::vector<uint8_t> MakeBitmap(int32_t width, int32_t height,
                                const std::function<Rgb(int32_t x, int32_t y)>& pixel);

// Registers it as a "BITMAP" resource of that name (it takes precedence over embedded ones).
void RegisterBitmap(const std::string& name, int32_t width, int32_t height,
                    const std::function<Rgb(int32_t x, int32_t y)>& pixel);

}  // namespace testing_support
