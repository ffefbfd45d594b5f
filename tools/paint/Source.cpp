// Reading and checking the art sources.
#include "Source.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace paint {

// Never returns. Lookups such as Palette::Get rely on that: they use their iterator right after
// the check without another branch.
void Fail(const std::string& message) {
  std::fprintf(stderr, "veldrane_paint: %s\n", message.c_str());
  std::exit(1);
}

// A key holds one colour per animation frame, and the frame number wraps: with three colours,
// frame 4 gives entry 1. Build refuses a key without colours, so the modulus is not zero.
Rgb Palette::Get(const std::string& key, int frame) const {
  auto it = colours_.find(key);
  if (it == colours_.end()) Fail("no colour '" + key + "' in palette");
  const auto& v = it->second;
  return v[static_cast<size_t>(frame) % v.size()];
}

// Draws by overwriting, not adding. A '.' leaves the picture as it was.
void Sprite::Paint(Image* im, int x, int y, int frame) const {
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      const char c = rows[j][i];
      if (c == '.') continue;
      const Rgb col = palette->Get(std::string(1, c), frame);
      // Black counts as transparent too, so a key whose colours include black vanishes on those
      // frames and shows what lies beneath.
      if (col.r == 0 && col.g == 0 && col.b == 0) continue;
      im->Set(x + i, y + j, col);
    }
}

// Returns null for a code without a glyph, which callers must check; otherwise the pointer refers
// to the font's own entry.
const Glyph* Font::Find(int code) const {
  auto it = glyphs.find(code);
  return it == glyphs.end() ? nullptr : &it->second;
}

namespace {

// Also drops the '\r' that getline leaves on lines with Windows endings; blanks inside the line
// stay.
std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return s.substr(a, b - a);
}

// Reads one colour starting at token *i, either "#rrggbb" or three decimal numbers, and moves *i
// past it. On failure neither *i nor *out changes. "#ff8000" gives 255, 128, 0.
bool ParseColour(const std::vector<std::string>& t, size_t* i, Rgb* out) {
  if (*i >= t.size()) return false;
  const std::string& a = t[*i];
  if (a.size() == 7 && a[0] == '#') {
    char* end = nullptr;
    const long v = std::strtol(a.c_str() + 1, &end, 16);
    // strtol stops at the first character that is not a hex digit, so anything but the terminator
    // here means a bad token.
    if (*end != 0) return false;
    *out = {static_cast<float>((v >> 16) & 255), static_cast<float>((v >> 8) & 255),
            static_cast<float>(v & 255)};
    ++*i;
    return true;
  }
  if (*i + 3 > t.size()) return false;
  float c[3];
  for (int k = 0; k < 3; ++k) {
    char* end = nullptr;
    const long v = std::strtol(t[*i + k].c_str(), &end, 10);
    if (*end != 0 || v < 0 || v > 255) return false;
    c[k] = static_cast<float>(v);
  }
  *out = {c[0], c[1], c[2]};
  *i += 3;
  return true;
}

// Splits on runs of white space, so no token is ever empty.
std::vector<std::string> Split(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> t;
  std::string w;
  while (in >> w) t.push_back(w);
  return t;
}

}  // namespace

// Gathers the sections of all files first and builds them afterwards. The first fault ends the
// load with false and a message in *error; sections built before it stay in the maps.
bool Sources::Load(const std::string& dir, std::string* error) {
  std::vector<std::string> files;
  DIR* d = opendir(dir.c_str());
  if (!d) {
    *error = "cannot open " + dir;
    return false;
  }
  while (dirent* e = readdir(d)) {
    const std::string n = e->d_name;
    if (n.size() > 4 && n.compare(n.size() - 4, 4, ".txt") == 0) files.push_back(n);
  }
  closedir(d);
  // readdir promises no order. Sorting fixes which definition wins when two files define the same
  // sprite, palette key or glyph, since the later one replaces the earlier.
  std::sort(files.begin(), files.end());
  std::vector<Section> sections;
  for (const std::string& f : files) {
    std::ifstream in(dir + "/" + f);
    if (!in) {
      *error = "cannot read " + f;
      return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
      ++number;
      const std::string t = Trim(line);
      // Only a ';' at the start of a line makes a comment; further along it is data. A grid row
      // therefore cannot begin with ';', nor with '[', which opens a header.
      if (!t.empty() && t[0] == ';') continue;
      if (!t.empty() && t[0] == '[') {
        // A lone "[" fails here as well, so the size minus 2 below cannot wrap around.
        if (t.back() != ']') {
          *error = f + ":" + std::to_string(number) + ": unclosed header";
          return false;
        }
        const std::vector<std::string> words = Split(t.substr(1, t.size() - 2));
        if (words.size() < 2) {
          *error = f + ":" + std::to_string(number) + ": a header needs a kind and a name";
          return false;
        }
        Section s;
        s.kind = words[0];
        s.name = words[1];
        s.where = f + ":" + std::to_string(number);
        for (size_t i = 2; i < words.size(); ++i) {
          // Splits at the first '=', so a value may itself contain '='. It cannot contain a space,
          // because the header was already split on white space.
          const size_t eq = words[i].find('=');
          if (eq == std::string::npos) {
            *error = s.where + ": attribute without '='";
            return false;
          }
          s.attrs[words[i].substr(0, eq)] = words[i].substr(eq + 1);
        }
        sections.push_back(s);
        continue;
      }
      if (t.empty()) continue;
      if (sections.empty()) {
        *error = f + ":" + std::to_string(number) + ": text before the first header";
        return false;
      }
      sections.back().lines.push_back(t);
      // Kept in step with `lines`, so that Build can name the source line of a fault.
      sections.back().lineNumbers.push_back(number);
    }
  }
  // Palettes first, so a sprite may name one from any file.
  for (const Section& s : sections)
    if (s.kind == "palette" && !Build(s, error)) return false;
  // Sprites, glyphs and unknown kinds come second, when every palette is complete.
  for (const Section& s : sections)
    if (s.kind != "palette" && !Build(s, error)) return false;
  return true;
}

bool Sources::Build(const Section& s, std::string* error) {
  // Always returns false, so a check can report and leave in one statement. An index past the last
  // line, such as s.lines.size(), leaves out the line number and blames the section as a whole.
  auto fault = [&](size_t line, const std::string& what) {
    *error = s.where +
             (line < s.lineNumbers.size() ? " (line " + std::to_string(s.lineNumbers[line]) + ")"
                                          : std::string()) +
             ": " + what;
    return false;
  };
  if (s.kind == "palette") {
    // A second section of the same name adds to the palette; a repeated key replaces the earlier
    // colours.
    Palette& p = palettes_[s.name];
    for (size_t l = 0; l < s.lines.size(); ++l) {
      const std::vector<std::string> t = Split(s.lines[l]);
      // Token 0 is the key and the rest are its frames: "a #ff0000 0 0 255" makes `a` red on even
      // frames and blue on odd ones.
      size_t i = 1;
      std::vector<Rgb> cs;
      Rgb c;
      while (i < t.size()) {
        if (!ParseColour(t, &i, &c)) return fault(l, "bad colour");
        cs.push_back(c);
      }
      if (cs.empty()) return fault(l, "a key needs a colour");
      p.colours_[t[0]] = cs;
    }
    return true;
  }
  if (s.kind == "sprite") {
    auto pal = s.attrs.find("palette");
    if (pal == s.attrs.end() || !palettes_.count(pal->second))
      return fault(0, "sprite without a known palette");
    Sprite sp;
    // The sprite points at the palette's entry and does not copy it, so that entry must outlive
    // the sprite.
    sp.palette = &palettes_[pal->second];
    sp.rows = s.lines;
    sp.h = static_cast<int>(sp.rows.size());
    sp.w = sp.h ? static_cast<int>(sp.rows[0].size()) : 0;
    for (size_t l = 0; l < sp.rows.size(); ++l) {
      // Sprite::Paint indexes every row up to `w` and looks up every key unchecked, so both are
      // verified here, where the message can still name the line.
      if (static_cast<int>(sp.rows[l].size()) != sp.w) return fault(l, "ragged grid row");
      for (char c : sp.rows[l])
        if (c != '.' && !sp.palette->Has(std::string(1, c)))
          return fault(l, std::string("key '") + c + "' not in the palette");
    }
    sprites_[s.name] = sp;
    return true;
  }
  if (s.kind == "glyphs") {
    // Several sections may fill one font, provided that they agree on the height.
    Font& f = fonts_[s.name];
    // atoi gives 0 for text that is not a number, so a missing height and a garbled one are both
    // refused below.
    const int h = std::atoi(s.attrs.count("height") ? s.attrs.at("height").c_str() : "0");
    if (h <= 0) return fault(0, "glyphs need height=");
    if (f.height != 0 && f.height != h) return fault(0, "height differs from earlier glyphs");
    f.height = h;
    std::vector<int> codes;
    if (s.attrs.count("chars")) {
      for (char c : s.attrs.at("chars")) codes.push_back(static_cast<unsigned char>(c));
    } else if (s.attrs.count("first")) {
      // Base 0 accepts 0x20 as well as 32, but a leading 0 makes the number octal.
      int first = static_cast<int>(std::strtol(s.attrs.at("first").c_str(), nullptr, 0));
      for (int i = 0; i < 256; ++i) codes.push_back(first + i);
    } else {
      return fault(0, "glyphs need first= or chars=");
    }
    if (s.lines.size() % static_cast<size_t>(h) != 0)
      return fault(s.lines.size(), "the rows do not make whole strips");
    size_t next = 0;
    // A strip is h lines, each holding one row of several glyphs side by side, separated by
    // blanks. With h = 9, 18 lines make two strips, and `next` carries the character count from
    // one to the other.
    for (size_t strip = 0; strip < s.lines.size(); strip += h) {
      std::vector<std::vector<std::string>> rows;
      for (int r = 0; r < h; ++r) rows.push_back(Split(s.lines[strip + r]));
      for (int r = 1; r < h; ++r)
        if (rows[r].size() != rows[0].size()) return fault(strip + r, "strip rows differ in count");
      for (size_t g = 0; g < rows[0].size(); ++g) {
        Glyph gl;
        // Each glyph takes its width from its own top row, so widths may vary within a font.
        gl.w = static_cast<int>(rows[0][g].size());
        for (int r = 0; r < h; ++r) {
          if (static_cast<int>(rows[r][g].size()) != gl.w)
            return fault(strip + r, "glyph rows differ in width");
          gl.rows.push_back(rows[r][g]);
        }
        if (next >= codes.size()) return fault(strip, "more glyphs than characters");
        f.glyphs[codes[next++]] = gl;
      }
    }
    // A chars= list must be used up exactly; first= offers 256 codes, and a section may stop short
    // of them.
    if (s.attrs.count("chars") && next != codes.size())
      return fault(s.lines.size(), "fewer glyphs than characters");
    return true;
  }
  return fault(0, "unknown kind '" + s.kind + "'");
}

// Like the two lookups below, ends the program on an unknown name instead of adding an empty
// entry, and returns a reference to the stored object.
const Palette& Sources::GetPalette(const std::string& name) const {
  auto it = palettes_.find(name);
  if (it == palettes_.end()) Fail("no palette " + name);
  return it->second;
}

const Sprite& Sources::GetSprite(const std::string& name) const {
  auto it = sprites_.find(name);
  if (it == sprites_.end()) Fail("no sprite " + name);
  return it->second;
}

const Font& Sources::GetFont(const std::string& name) const {
  auto it = fonts_.find(name);
  if (it == fonts_.end()) Fail("no glyphs " + name);
  return it->second;
}

}  // namespace paint
