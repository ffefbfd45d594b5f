// The art sources: plain-text files of sections, each opened by a header line
// "[kind name key=value ...]" and holding the lines up to the next header. Lines that start
// with ';' are comments. Kinds: "palette" (a key, then one or more colours as "r g b" or
// "#rrggbb", several meaning one per animation frame), "sprite" (a text grid whose characters
// are keys of the palette named by palette=), "glyphs" (strips of text-grid glyphs, see Font).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Image.h"

namespace paint {

struct Section {
  std::string kind, name, where;
  std::map<std::string, std::string> attrs;
  std::vector<std::string> lines;
  std::vector<int> lineNumbers;
};

class Palette {
 public:
  bool Has(const std::string& key) const { return colours_.count(key) != 0; }
  // Colour of `key` in animation frame `frame` (frames wrap round the colours given).
  Rgb Get(const std::string& key, int frame = 0) const;
  std::map<std::string, std::vector<Rgb>> colours_;
};

struct Sprite {
  int w = 0, h = 0;
  std::vector<std::string> rows;
  const Palette* palette = nullptr;
  // Paints the grid with its top-left corner at (x, y) in animation frame `frame`; '.' and
  // keys whose colour is black are left untouched.
  void Paint(Image* im, int x, int y, int frame = 0) const;
};

struct Glyph {
  int w = 0;
  std::vector<std::string> rows;
  bool On(int x, int y) const { return rows[y][x] != '.'; }
};

struct Font {
  int height = 0;
  std::map<int, Glyph> glyphs;  // by character code
  const Glyph* Find(int code) const;
};

class Sources {
 public:
  // Reads every *.txt file of `dir`, in name order. False with `error` set on the first fault.
  bool Load(const std::string& dir, std::string* error);
  const Palette& GetPalette(const std::string& name) const;
  const Sprite& GetSprite(const std::string& name) const;
  const Font& GetFont(const std::string& name) const;

 private:
  bool Build(const Section& s, std::string* error);
  std::map<std::string, Palette> palettes_;
  std::map<std::string, Sprite> sprites_;
  std::map<std::string, Font> fonts_;
};

// Stops the painter with a message: a missing source is a fault of the sources, not a
// reason to paint something else.
[[noreturn]] void Fail(const std::string& message);

}  // namespace paint
