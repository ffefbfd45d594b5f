// PLACEHOLDER painter: every sheet at its exact size with each cell outlined and numbered, so
// screenshots show where every cell lands until the real art is painted.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Sheet {
  const char* name;
  int width, height, cellWidth, cellHeight;
};

const Sheet Sheets[28] = {
    {"TITLE", 320, 720, 320, 240},    {"SELECT", 96, 16, 16, 16},     {"SFONT", 160, 50, 5, 10},
    {"LFONT", 192, 60, 6, 12},        {"SSHOT", 96, 8, 8, 8},         {"LSHOT", 192, 32, 16, 16},
    {"HSHOT", 96, 16, 16, 16},        {"POWER", 96, 16, 16, 16},      {"ENEMY1", 96, 16, 16, 16},
    {"MYSHOTL1", 320, 64, 320, 16},   {"MYSHOTL2", 320, 128, 320, 32}, {"MYSHOTH", 112, 16, 16, 16},
    {"MYSHOTS", 48, 16, 16, 16},      {"MYSHOTW1", 48, 64, 16, 64},   {"MYSHOTW2", 48, 48, 16, 48},
    {"MYSHOTW3", 16, 32, 8, 32},      {"POWERUP", 48, 160, 48, 16},   {"BOMB", 576, 96, 48, 48},
    {"SUN", 192, 128, 64, 64},        {"MYCHAR", 32, 32, 32, 32},     {"MYOPTION", 96, 32, 32, 32},
    {"BACK1", 320, 240, 320, 240},    {"BACK2", 320, 240, 320, 240},  {"BACK3", 320, 240, 320, 240},
    {"OPTION", 320, 240, 320, 240},   {"OPTIONTEXT", 141, 224, 141, 28}, {"HSTRIPE", 320, 16, 320, 4},
    {"VSTRIPE", 16, 240, 4, 240},
};

const char* Digits[10] = {"111101101101111", "010110010010111", "111001111100111",
                          "111001111001111", "101101111001001", "111100111001111",
                          "111100111101111", "111001001001001", "111101111101111",
                          "111101111001111"};

struct Image {
  int w, h;
  std::vector<uint8_t> rgb;
  void Set(int x, int y, uint8_t r, uint8_t g, uint8_t b) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
    p[0] = r;
    p[1] = g;
    p[2] = b;
  }
};

void Number(Image* im, int x, int y, int n) {
  const std::string s = std::to_string(n);
  for (size_t i = 0; i < s.size(); ++i) {
    const char* d = Digits[s[i] - '0'];
    for (int k = 0; k < 15; ++k) {
      if (d[k] == '1') im->Set(x + static_cast<int>(i) * 4 + k % 3, y + k / 3, 255, 255, 255);
    }
  }
}

bool Write(const std::string& path, const Image& im) {
  const int rowBytes = (im.w * 3 + 3) & ~3;
  std::vector<uint8_t> out(54 + static_cast<size_t>(rowBytes) * im.h, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, static_cast<uint32_t>(out.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(im.w));
  put32(22, static_cast<uint32_t>(im.h));
  out[26] = 1;
  out[28] = 24;
  for (int y = 0; y < im.h; ++y) {
    uint8_t* row = &out[54 + static_cast<size_t>(im.h - 1 - y) * rowBytes];
    for (int x = 0; x < im.w; ++x) {
      const uint8_t* p = &im.rgb[(static_cast<size_t>(y) * im.w + x) * 3];
      row[3 * x] = p[2];
      row[3 * x + 1] = p[1];
      row[3 * x + 2] = p[0];
    }
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s ART_DIR OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  const std::string outDir = argv[2];
  for (int s = 0; s < 28; ++s) {
    const Sheet& sh = Sheets[s];
    Image im{sh.width, sh.height, std::vector<uint8_t>(static_cast<size_t>(sh.width) * sh.height * 3, 0)};
    const int columns = sh.width / sh.cellWidth;
    const int cells = columns * (sh.height / sh.cellHeight);
    for (int c = 0; c < cells; ++c) {
      const int x0 = (c % columns) * sh.cellWidth, y0 = (c / columns) * sh.cellHeight;
      const uint8_t r = static_cast<uint8_t>(64 + (s * 53) % 192);
      const uint8_t g = static_cast<uint8_t>(64 + (s * 97 + c * 31) % 192);
      const uint8_t b = static_cast<uint8_t>(64 + (s * 29 + c * 71) % 192);
      for (int x = 0; x < sh.cellWidth; ++x) {
        im.Set(x0 + x, y0, r, g, b);
        im.Set(x0 + x, y0 + sh.cellHeight - 1, r, g, b);
      }
      for (int y = 0; y < sh.cellHeight; ++y) {
        im.Set(x0, y0 + y, r, g, b);
        im.Set(x0 + sh.cellWidth - 1, y0 + y, r, g, b);
      }
      if (sh.cellWidth >= 8 && sh.cellHeight >= 8) Number(&im, x0 + 2, y0 + 2, c);
    }
    if (!Write(outDir + "/" + sh.name + ".bmp", im)) {
      std::fprintf(stderr, "veldrane_paint: cannot write %s\n", sh.name);
      return 1;
    }
  }
  return 0;
}
