// The score compiler: turns a text score in an MML-like notation (resources/music/*.mml) into a
// Standard MIDI File of format 0, one track. The score's notation is described at the top of
// the score itself. Prints a table of the score's markers with their bar and time, so that the
// sections can be lined up with the stage.
//
// Usage: veldrane_musicc SCORE OUT.mid
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Ticks in a quarter note, also written to the file header as its time base. Changing it changes
// which note lengths divide evenly and the fixed tick steps used for ramps and drum hits.
constexpr int32_t Division = 120;
// A bar is a fixed four quarters, 480 ticks, and doubles as the whole note that lengths divide.
// Length 16 is 30 ticks and a triplet eighth, 12, is 40. A divisor that leaves a remainder, such
// as 7, is refused, so parts cannot drift by rounding.
constexpr int32_t BarTicks = Division * 4;

// One message at an absolute tick. Parts are compiled one after another, so events are collected
// out of time order; tick, then order, then sequence gives the final playing order, and delta
// times are worked out only when the file is written.
struct Event {
  int64_t tick = 0;
  int32_t order = 0;  // at one tick: set-up, meta, note off, controls, note on
  int64_t sequence = 0;
  std::vector<uint8_t> bytes;  // status and data, "FF type len data" or "F0 len data"
};

// Each row holds exactly `length` characters, which the reader enforces and the player relies on
// when it indexes them. A length above `steps` makes a pattern of several bars: 16 steps with
// length 32 lasts two.
struct Pattern {
  int32_t steps = 16;                                 // steps a bar
  int32_t length = 16;                                // steps in the pattern
  std::vector<std::pair<int32_t, std::string>> rows;  // key, one character per step
};

// The text gathers every line of the score that names this part, joined by newlines, before any of
// it is compiled.
struct PartInfo {
  std::string name;
  int32_t channel = -1;  // -1: the conductor (tempo, cues, markers only)
  std::string text;
  int32_t line = 0;
};

struct Score {
  std::vector<std::vector<uint8_t>> setup;  // system-exclusive messages at tick 0
  std::string title;
  std::map<std::string, std::string> macros;
  std::map<std::string, Pattern> patterns;
  std::vector<PartInfo> parts;
};

struct Marker {
  int64_t tick;
  std::string text;
};

// Compiles each part by walking its expanded text with one cursor, `pos_`, shared by all the
// parsing methods. The helpers move it past what they accept, so the order of calls within a
// command is the order of the notation. A false return means the message is already printed and
// the whole compilation stops.
class Compiler {
 public:
  explicit Compiler(const Score& score) : score_(score) {}

  // Every part starts at tick 0 with a fresh State, so nothing set in one part leaks into the
  // next. `end` is only ever raised, so the caller must set it first. Macros are expanded before
  // the cursor starts, which lets a loop jump back to a remembered position in unchanging text.
  bool Compile(std::vector<Event>* events, std::vector<Marker>* markers,
               std::vector<std::pair<int64_t, int32_t>>* tempos, int64_t* end) {
    for (const PartInfo& part : score_.parts) {
      part_ = &part;
      std::string text;
      if (!Expand(part.text, &text, 0)) return false;
      text_ = text;
      pos_ = 0;
      State s;
      if (!Run(&s, 0)) return false;
      if (pos_ != text_.size()) return Error("unexpected ']'");
      *end = std::max(*end, s.tick);
      partEnds_.push_back({part.name, s.tick});
    }
    *events = events_;
    *markers = markers_;
    *tempos = tempos_;
    return true;
  }

 private:
  // The running settings of one part. Commands change them in place, and they carry on through
  // loops and across lines until set again.
  struct State {
    int64_t tick = 0;
    int32_t octave = 4;
    int32_t length = Division;
    int32_t velocity = 100;
    int32_t gate = 7;       // eighths of the note's length that it sounds
    int32_t transpose = 0;  // K: moves a shape to its chord
    int32_t key = 0;        // k: the key of a whole section, added to K
  };

  // Prints up to 60 characters of context, starting 30 before the cursor, with newlines flattened
  // to keep the message on one line. It returns false so that callers can report and fail in one
  // expression.
  bool Error(const std::string& what) {
    const size_t from = pos_ > 30 ? pos_ - 30 : 0;
    std::string context = text_.substr(from, std::min<size_t>(60, text_.size() - from));
    for (char& c : context) {
      if (c == '\n') c = ' ';
    }
    std::fprintf(stderr, "musicc: part %s: %s near \"%s\"\n", part_->name.c_str(), what.c_str(),
                 context.c_str());
    return false;
  }

  // Copies the text, replacing each $name by its macro's body, itself expanded first. The depth
  // limit is what ends a macro that refers to itself.
  bool Expand(const std::string& in, std::string* out, int depth) {
    if (depth > 16) return Error("macros nested too deeply");
    for (size_t i = 0; i < in.size(); ++i) {
      if (in[i] != '$') {
        out->push_back(in[i]);
        continue;
      }
      // The name runs as far as letters, digits and underscores go, so a macro directly followed
      // by a note letter needs a space between them.
      size_t j = i + 1;
      while (j < in.size() && (std::isalnum(static_cast<unsigned char>(in[j])) || in[j] == '_')) {
        ++j;
      }
      const std::string name = in.substr(i + 1, j - i - 1);
      auto found = score_.macros.find(name);
      if (found == score_.macros.end()) {
        std::fprintf(stderr, "musicc: part %s: unknown macro $%s\n", part_->name.c_str(),
                     name.c_str());
        return false;
      }
      // The spaces keep the body from fusing with its neighbours, for instance with a pattern name
      // just before it.
      out->push_back(' ');
      if (!Expand(found->second, out, depth + 1)) return false;
      out->push_back(' ');
      // The loop's own increment then lands on the first character after the name.
      i = j - 1;
    }
    return true;
  }

  // The sequence number counts across all parts, so events equal in tick and order keep the order
  // in which the score produced them.
  void Add(int64_t tick, int32_t order, std::vector<uint8_t> bytes) {
    Event e;
    e.tick = tick;
    e.order = order;
    e.sequence = sequence_++;
    e.bytes = std::move(bytes);
    events_.push_back(std::move(e));
  }
  // Callers must have refused the conductor first: a channel of -1 would turn the status byte into
  // 0xFF, which starts a meta event. Out-of-range values are clamped to 0..127.
  void Control(const State& s, int32_t controller, int32_t value) {
    Add(s.tick, 3,
        {static_cast<uint8_t>(0xB0 | part_->channel), static_cast<uint8_t>(controller),
         static_cast<uint8_t>(std::clamp(value, 0, 127))});
  }
  // Adds the note-on and its note-off together but leaves the tick alone; the caller advances it.
  // That is how the notes of a chord share one start.
  bool Note(State* s, int32_t key, int32_t length, int32_t velocity) {
    if (part_->channel < 0) return Error("the conductor plays no notes");
    if (key < 0 || key > 127) return Error("note out of range");
    // With the default gate of 7 a quarter note of 120 ticks sounds for 105. The minimum of one
    // tick keeps the note-off after its note-on, since at the same tick a note-off sorts first.
    const int32_t sounding = std::max<int32_t>(1, length * s->gate / 8);
    const uint8_t ch = static_cast<uint8_t>(part_->channel);
    // The lower limit is 1 because a note-on with velocity 0 means note-off in MIDI.
    Add(s->tick, 4,
        {static_cast<uint8_t>(0x90 | ch), static_cast<uint8_t>(key),
         static_cast<uint8_t>(std::clamp(velocity, 1, 127))});
    Add(s->tick + sounding, 2,
        {static_cast<uint8_t>(0x80 | ch), static_cast<uint8_t>(key), static_cast<uint8_t>(0)});
    return true;
  }

  // Skips white space and comments that run from ';' to the end of the line. The newline added
  // after each line of a part is what ends such a comment.
  void SkipSpace() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (std::isspace(static_cast<unsigned char>(c))) {
        ++pos_;
      } else if (c == ';') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else {
        break;
      }
    }
  }
  // Reads an optionally negative decimal number. On failure the value is left untouched and the
  // cursor stays after the skipped space, so callers can preset a default and treat the number as
  // optional.
  bool Number(int32_t* value) {
    SkipSpace();
    size_t start = pos_;
    if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
    while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    if (pos_ == start || (pos_ == start + 1 && text_[start] == '-')) {
      pos_ = start;
      return false;
    }
    *value = std::atoi(text_.substr(start, pos_ - start).c_str());
    return true;
  }
  // Consumes a comma if one is next; otherwise only space is skipped, so it can also test for an
  // optional argument.
  bool Comma() {
    SkipSpace();
    if (pos_ < text_.size() && text_[pos_] == ',') {
      ++pos_;
      return true;
    }
    return false;
  }
  // A length after a note or rest: a divisor of the whole note and dots; none gives the
  // default. `^` joins further lengths.
  bool Length(const State& s, int32_t* ticks) {
    // Worked example: "4." is 120 + 60 = 180 ticks, "4.." adds 30 more for 210, and "4^16" is 120
    // + 30 = 150.
    int32_t total = 0;
    bool first = true;
    for (;;) {
      int32_t n = 0;
      // Only the first length may fall back on the default, so "c." dots the default length, while
      // '^' must be followed by a number.
      int32_t t = first ? s.length : 0;
      if (Number(&n)) {
        if (n <= 0 || (BarTicks % n) != 0) return Error("bad length " + std::to_string(n));
        t = BarTicks / n;
      } else if (!first) {
        return Error("a length must follow '^'");
      }
      // Each dot adds half of what the previous one added, rounded down to a whole tick.
      int32_t dot = t / 2;
      while (pos_ < text_.size() && text_[pos_] == '.') {
        t += dot;
        dot /= 2;
        ++pos_;
      }
      total += t;
      first = false;
      SkipSpace();
      if (pos_ < text_.size() && text_[pos_] == '^') {
        ++pos_;
        continue;
      }
      break;
    }
    *ticks = total;
    return true;
  }
  // Semitones above the c of the octave, with any run of accidentals added directly after the
  // letter. The result may leave 0..11: "c-" gives -1, the b below. A '-' here is a flat, so "c-4"
  // is a c flat of length 4.
  int32_t Pitch(char letter) {
    static const int32_t semis[7] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
    int32_t p = semis[letter - 'a'];
    while (pos_ < text_.size() &&
           (text_[pos_] == '+' || text_[pos_] == '#' || text_[pos_] == '-')) {
      p += text_[pos_] == '-' ? -1 : 1;
      ++pos_;
    }
    return p;
  }
  // Takes everything up to the next double quote as it stands; there is no escape, so a text
  // cannot contain one.
  bool Quoted(std::string* out) {
    SkipSpace();
    if (pos_ >= text_.size() || text_[pos_] != '"') return Error("expected a quoted text");
    const size_t close = text_.find('"', pos_ + 1);
    if (close == std::string::npos) return Error("unterminated text");
    *out = text_.substr(pos_ + 1, close - pos_ - 1);
    pos_ = close + 1;
    return true;
  }
  // Meta events get order 1, so a tempo or marker comes before the notes and controls of its tick.
  void Meta(int64_t tick, uint8_t type, const std::string& data) {
    std::vector<uint8_t> b = {0xFF, type, static_cast<uint8_t>(data.size())};
    b.insert(b.end(), data.begin(), data.end());
    Add(tick, 1, b);
  }

  // Runs commands until the text ends or a ']' closes the current loop. The ']' is left unread for
  // Repeat, which calls back in here one level deeper. Reaching the end inside a loop also returns
  // true; Repeat then finds the bracket missing and reports it.
  bool Run(State* s, int32_t depth) {
    for (;;) {
      SkipSpace();
      if (pos_ >= text_.size()) return true;
      const char c = text_[pos_];
      if (c == ']') return depth > 0 ? true : Error("']' without '['");
      ++pos_;
      if (!Command(c, s, depth)) return false;
    }
  }

  // One command of the notation, its letter already read.
  bool Command(char c, State* s, int32_t depth) {
    if ((c >= 'a' && c <= 'g') || c == 'r' || c == 'n') return PlayNote(c, s);
    switch (c) {
      case '{':
        return PlayChord(s);
      case 'o':
      case '>':
      case '<':
      case 'l':
      case 'v':
      case 'q':
      case 'K':
      case 'k':
        return SetState(c, s);
      case '@':
      case 'V':
      case 'P':
      case 'E':
      case 'y':
      case 'w':
        return SendControl(c, *s);
      case 't':
      case 'C':
      case 'M':
        return Conduct(c, *s);
      case '*':
        return PlayPattern(s);
      case '[':
        return Repeat(s, depth);
      case '|':
        // A bar check emits nothing; it only fails if the part is off the bar line. At tick 500 it
        // reports 20 ticks into bar 2.
        if (s->tick % BarTicks != 0) {
          return Error("bar check: " + std::to_string(s->tick % BarTicks) + " ticks into bar " +
                       std::to_string(s->tick / BarTicks + 1));
        }
        return true;
      default:
        // Steps back so that the printed context is centred on the offending character.
        --pos_;
        return Error(std::string("unknown command '") + c + "'");
    }
  }

  // A note by letter, a rest, or a note by number ("n60,8").
  bool PlayNote(char c, State* s) {
    int32_t ticks = 0;
    if (c == 'r') {
      if (!Length(*s, &ticks)) return false;
    } else if (c == 'n') {
      int32_t key = 0;
      if (!Number(&key)) return Error("n needs a note number");
      ticks = s->length;
      // Without a comma the default length set above stands; with one, a length that fails to
      // parse is an error.
      if (Comma() && !Length(*s, &ticks)) return false;
      if (!Note(s, key + s->transpose + s->key, ticks, s->velocity)) return false;
    } else {
      // Octave 4 starts at key 60, so "o4a" is 5 * 12 + 9 = 69. Pitch must run before Length, as
      // the accidentals stand between the letter and the length.
      const int32_t key = (s->octave + 1) * 12 + Pitch(c) + s->transpose + s->key;
      if (!Length(*s, &ticks) || !Note(s, key, ticks, s->velocity)) return false;
    }
    s->tick += ticks;
    return true;
  }

  // "{ceg}4": the notes rise from the first, an octave up wherever one would not.
  bool PlayChord(State* s) {
    std::vector<int32_t> keys;
    // A copy, so '<' and '>' inside the braces do not change the octave of the notes that follow
    // the chord.
    int32_t octave = s->octave;
    int32_t previous = -1;
    for (;;) {
      SkipSpace();
      if (pos_ >= text_.size()) return Error("unterminated chord");
      const char d = text_[pos_++];
      if (d == '}') break;
      if (d == '>') {
        ++octave;
      } else if (d == '<') {
        --octave;
      } else if (d >= 'a' && d <= 'g') {
        // In octave 4 "{gce}" gives g at 67, then c at 60 raised to 72 and e at 64 raised to 76.
        // The comparison uses untransposed keys; both transpositions are added afterwards, so they
        // shift the whole chord without changing its shape.
        int32_t key = (octave + 1) * 12 + Pitch(d);
        while (key <= previous) key += 12;
        previous = key;
        keys.push_back(key + s->transpose + s->key);
      } else {
        return Error(std::string("unexpected '") + d + "' in a chord");
      }
    }
    int32_t ticks = 0;
    if (keys.empty() || !Length(*s, &ticks)) return Error("bad chord");
    for (int32_t key : keys) {
      if (!Note(s, key, ticks, s->velocity)) return false;
    }
    s->tick += ticks;
    return true;
  }

  // Octave, default length, velocity, gate and the two transpositions.
  bool SetState(char c, State* s) {
    int32_t n = 0;
    switch (c) {
      case 'o':
        // Number stores straight into the state, and Error, which returns false, runs only when no
        // number was found.
        return Number(&s->octave) || Error("o needs a number");
      case '>':
        ++s->octave;
        return true;
      case '<':
        --s->octave;
        return true;
      case 'l': {
        // The stored default is in ticks with its dots already applied, so a note without a length
        // uses it directly.
        if (!Number(&n) || n <= 0 || BarTicks % n) return Error("bad default length");
        int32_t ticks = BarTicks / n;
        int32_t dot = ticks / 2;
        while (pos_ < text_.size() && text_[pos_] == '.') {
          ticks += dot;
          dot /= 2;
          ++pos_;
        }
        s->length = ticks;
        return true;
      }
      case 'v':
        // No range check here: the velocity is clamped when a note is written, after a pattern has
        // scaled it.
        return Number(&s->velocity) || Error("v needs a number");
      case 'q':
        if (!Number(&s->gate) || s->gate < 1 || s->gate > 8) return Error("q takes 1..8");
        return true;
      case 'K':
        return Number(&s->transpose) || Error("K needs a number");
      default:
        return Number(&s->key) || Error("k needs a number");
    }
  }

  // Program changes and controllers of the part's channel.
  bool SendControl(char c, const State& s) {
    int32_t n = 0;
    if (c == '@') {
      if (!Number(&n)) return Error("@ needs a program");
      if (part_->channel < 0) return Error("the conductor has no program");
      // Programs are given as the raw 0-based value of the MIDI message. Order 3 puts the change
      // before a note-on at the same tick, so that note already plays with the new program.
      Add(s.tick, 3, {static_cast<uint8_t>(0xC0 | part_->channel), static_cast<uint8_t>(n & 0x7F)});
    } else if (c == 'V' || c == 'P' || c == 'E') {
      if (!Number(&n)) return Error(std::string(1, c) + " needs a value");
      if (part_->channel < 0) return Error("the conductor has no controls");
      // These are the standard controllers for volume (7), pan (10) and expression (11).
      Control(s, c == 'V' ? 7 : c == 'P' ? 10 : 11, n);
    } else if (c == 'y') {
      int32_t value = 0;
      if (!Number(&n) || !Comma() || !Number(&value)) return Error("y takes cc,value");
      if (part_->channel < 0) return Error("the conductor has no controls");
      Control(s, n, value);
    } else {
      // A ramp of one controller over a length, beside the notes (time does not move).
      int32_t from = 0;
      int32_t to = 0;
      int32_t ticks = 0;
      if (!Number(&n) || !Comma() || !Number(&from) || !Comma() || !Number(&to) || !Comma() ||
          !Length(s, &ticks)) {
        return Error("w takes cc,from,to,length");
      }
      if (part_->channel < 0) return Error("the conductor has no controls");
      // The ramp writes through a copy, so the part's own tick stays put and the following notes
      // sound under it.
      State at = s;
      // One value every 15 ticks, a thirty-second note, with both ends included. From 0 to 127
      // over a quarter note gives nine events: 0, 15, 31 and so on up to 127.
      for (int32_t t = 0; t <= ticks; t += 15) {
        at.tick = s.tick + t;
        Control(at, n, from + (to - from) * t / std::max(1, ticks));
      }
    }
    return true;
  }

  // Tempo, cue points and markers.
  bool Conduct(char c, const State& s) {
    if (c == 't') {
      int32_t n = 0;
      if (!Number(&n) || n <= 0) return Error("t needs a tempo");
      // MIDI stores tempo as microseconds per quarter note in three bytes, high byte first: 120
      // beats a minute is 500000, or 07 A1 20. Any part may set it, not just the conductor, and it
      // holds for all of them.
      const uint32_t us = static_cast<uint32_t>(60000000 / n);
      Meta(s.tick, 0x51,
           std::string{static_cast<char>(us >> 16), static_cast<char>(us >> 8),
                       static_cast<char>(us)});
      // Kept a second time as beats per minute, for the times printed in the marker table.
      tempos_.push_back({s.tick, n});
      return true;
    }
    std::string text;
    if (!Quoted(&text)) return false;
    // 0x07 is a cue point and 0x06 a marker in the MIDI file standard; only markers go into the
    // printed table.
    Meta(s.tick, c == 'C' ? 0x07 : 0x06, text);
    if (c == 'M') markers_.push_back({s.tick, text});
    return true;
  }

  // "*name": a drum pattern, one row a key, one character a step.
  bool PlayPattern(State* s) {
    // The name must follow the '*' directly, with no space skipped.
    size_t j = pos_;
    while (j < text_.size() &&
           (std::isalnum(static_cast<unsigned char>(text_[j])) || text_[j] == '_')) {
      ++j;
    }
    const std::string name = text_.substr(pos_, j - pos_);
    pos_ = j;
    auto found = score_.patterns.find(name);
    if (found == score_.patterns.end()) return Error("unknown pattern " + name);
    const Pattern& p = found->second;
    // The reader accepts only step counts that divide the bar, so this is exact and never divides
    // by zero: 16 steps are 30 ticks each.
    const int32_t step = BarTicks / p.steps;
    // Rows are laid over one another from the same start, so the tick moves only once, after the
    // last row. Their events come out of time order, which the later sort puts right.
    for (const auto& row : p.rows) {
      for (int32_t i = 0; i < p.length; ++i) {
        const char hit = row.second[static_cast<size_t>(i)];
        // Four strengths of hit; any other character is a rest. The part's velocity acts as a
        // percentage: an 'X' under v80 gives 122 * 80 / 100 = 97.
        const int32_t velocity = hit == 'X'   ? 122
                                 : hit == 'x' ? 100
                                 : hit == 'o' ? 72
                                 : hit == '-' ? 46
                                              : 0;
        if (!velocity) continue;
        State at = *s;
        at.tick = s->tick + i * step;
        at.gate = 8;
        // Row keys name drums, so neither transposition is applied. A hit sounds for its step but
        // no more than 30 ticks, and the full gate set on the copy keeps the part's gate from
        // shortening it.
        if (!Note(&at, row.first, std::min(step, 30), velocity * s->velocity / 100)) return false;
      }
    }
    s->tick += p.length * step;
    return true;
  }

  // "[...]N": the body N times (twice when no count follows).
  bool Repeat(State* s, int32_t depth) {
    const size_t start = pos_;
    // Run the body once to find its end, then again for each further time.
    if (!Run(s, depth + 1)) return false;
    if (pos_ >= text_.size() || text_[pos_] != ']') return Error("'[' without ']'");
    const size_t close = pos_;
    ++pos_;
    // Number leaves this default alone when no count follows the bracket.
    int32_t times = 2;
    Number(&times);
    const size_t after = pos_;
    // Starts at 1 because the first pass has been played. The state is not reset between passes,
    // so a '>' in the body raises the octave further each time round.
    for (int32_t k = 1; k < times; ++k) {
      pos_ = start;
      if (!Run(s, depth + 1)) return false;
      if (pos_ != close) return Error("loop body changed");
    }
    // Each pass leaves the cursor on the ']', so it must be moved past the bracket and its count
    // again.
    pos_ = after;
    return true;
  }

  // Held by reference, with `part_` pointing into it, so the score must outlive the compiler and
  // stay unchanged while it runs.
  const Score& score_;
  const PartInfo* part_ = nullptr;
  std::string text_;
  size_t pos_ = 0;
  std::vector<Event> events_;
  std::vector<Marker> markers_;
  std::vector<std::pair<int64_t, int32_t>> tempos_;
  int64_t sequence_ = 0;

 public:
  // Where each part stopped, in declaration order. Printed at the end, it shows parts that come
  // out at different lengths.
  std::vector<std::pair<std::string, int64_t>> partEnds_;
};

// Reads hex bytes separated by spaces; a word with trailing characters or a value above 255 fails.
// The message must include its own F0 and F7.
bool ParseHex(const std::string& text, std::vector<uint8_t>* out) {
  std::istringstream in(text);
  std::string byte;
  while (in >> byte) {
    char* end = nullptr;
    const long v = std::strtol(byte.c_str(), &end, 16);
    if (!end || *end || v < 0 || v > 255) return false;
    out->push_back(static_cast<uint8_t>(v));
  }
  return out->size() >= 2 && out->front() == 0xF0 && out->back() == 0xF7;
}

// Text made up only of white space comes back empty.
std::string Trim(const std::string& s) {
  size_t a = 0;
  size_t b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

// Reads a score line by line: directives (#...), macros ($name = ...), pattern rows between
// #pattern and end, and "part: notes" lines.
class ScoreReader {
 public:
  ScoreReader(const std::string& path, Score* score) : path_(path), score_(score) {}

  // Comments starting with "//" are cut before anything else is looked at. An open pattern takes
  // precedence over the first character, so until its "end" every line is read as a row. Reading
  // stops at the first error.
  bool Read() {
    std::ifstream in(path_);
    if (!in) {
      std::fprintf(stderr, "musicc: cannot read %s\n", path_.c_str());
      return false;
    }
    std::string line;
    while (std::getline(in, line)) {
      ++lineNo_;
      const size_t comment = line.find("//");
      if (comment != std::string::npos) line.resize(comment);
      const std::string t = Trim(line);
      if (t.empty()) continue;
      bool ok;
      if (pattern_) {
        ok = PatternRow(t);
      } else if (t[0] == '#') {
        ok = Directive(t);
      } else if (t[0] == '$') {
        ok = Macro(t);
      } else {
        ok = PartLine(t);
      }
      if (!ok) return false;
    }
    if (pattern_) return Fail("pattern without end");
    return true;
  }

 private:
  bool Fail(const std::string& what) {
    std::fprintf(stderr, "musicc: %s:%d: %s\n", path_.c_str(), lineNo_, what.c_str());
    return false;
  }

  // The steps may be split by spaces and '|' for legibility; both are removed before the count is
  // compared with the declared length.
  bool PatternRow(const std::string& t) {
    if (t == "end") {
      pattern_ = nullptr;
      return true;
    }
    std::istringstream words(t);
    int32_t key = 0;
    if (!(words >> key)) return Fail("a pattern row starts with a note number");
    std::string steps;
    std::string word;
    while (words >> word) steps += word;
    steps.erase(std::remove(steps.begin(), steps.end(), '|'), steps.end());
    if (static_cast<int32_t>(steps.size()) != pattern_->length) {
      return Fail("the row has " + std::to_string(steps.size()) + " steps, not " +
                  std::to_string(pattern_->length));
    }
    pattern_->rows.push_back({key, steps});
    return true;
  }

  bool Directive(const std::string& t) {
    std::istringstream words(t.substr(1));
    std::string directive;
    words >> directive;
    std::string rest;
    std::getline(words, rest);
    rest = Trim(rest);
    if (directive == "sysex") {
      std::vector<uint8_t> bytes;
      if (!ParseHex(rest, &bytes)) return Fail("bad sysex");
      score_->setup.push_back(bytes);
    } else if (directive == "title") {
      score_->title = rest;
    } else if (directive == "part") {
      std::istringstream p(rest);
      PartInfo part;
      std::string channel;
      if (!(p >> part.name >> channel)) return Fail("#part NAME CHANNEL");
      // The score counts channels from 1 and MIDI from 0. Text that is not a number converts to 0,
      // becomes -1 and is refused by the check below, leaving "-" as the one way to declare a
      // conductor.
      part.channel = channel == "-" ? -1 : std::atoi(channel.c_str()) - 1;
      if (channel != "-" && (part.channel < 0 || part.channel > 15)) {
        return Fail("channels are 1..16");
      }
      part.line = lineNo_;
      score_->parts.push_back(part);
    } else if (directive == "pattern") {
      std::istringstream p(rest);
      std::string name;
      int32_t steps = 0;
      if (!(p >> name >> steps) || steps <= 0 || BarTicks % steps) {
        return Fail("#pattern NAME STEPS [LENGTH]");
      }
      int32_t length = steps;
      // The length is optional and defaults to one bar.
      if (!(p >> length)) length = steps;
      if (length <= 0) return Fail("a pattern needs steps");
      // The rows that follow are added through this pointer, which stays valid because map
      // elements do not move. Declaring a name again replaces its earlier rows.
      pattern_ = &score_->patterns[name];
      pattern_->steps = steps;
      pattern_->length = length;
      pattern_->rows.clear();
    } else {
      return Fail("unknown directive #" + directive);
    }
    return true;
  }

  // Handles both "$name = text" and "$name += text". The body is stored unexpanded, so it may use
  // macros defined further down the score.
  bool Macro(const std::string& t) {
    const size_t eq = t.find('=');
    if (eq == std::string::npos) return Fail("$name = text");
    bool append = eq > 0 && t[eq - 1] == '+';
    // For "$ab += c" the '=' is at index 5, so three characters from index 1 give "ab ", trimmed
    // to "ab".
    const std::string name = Trim(t.substr(1, (append ? eq - 1 : eq) - 1));
    const std::string body = t.substr(eq + 1);
    if (append) {
      // Appending to an unknown name creates it, while a plain second definition is refused.
      score_->macros[name] += " " + body;
    } else {
      if (score_->macros.count(name)) return Fail("macro $" + name + " defined twice");
      score_->macros[name] = body;
    }
    return true;
  }

  // A part must be declared with #part before its first line. Lines of different parts can be
  // interleaved freely, since each is added to its own part's text.
  bool PartLine(const std::string& t) {
    const size_t colon = t.find(':');
    if (colon == std::string::npos) return Fail("expected 'part: notes'");
    const std::string name = Trim(t.substr(0, colon));
    auto part = std::find_if(score_->parts.begin(), score_->parts.end(),
                             [&](const PartInfo& p) { return p.name == name; });
    if (part == score_->parts.end()) return Fail("undeclared part " + name);
    part->text += t.substr(colon + 1);
    part->text += "\n";
    return true;
  }

  // A reference, so the path must live as long as the reader. In main the temporary string lasts
  // through the single expression that builds the reader and calls Read.
  const std::string& path_;
  Score* score_;
  int32_t lineNo_ = 0;
  // Non-null exactly while the lines between #pattern and end are being read.
  Pattern* pattern_ = nullptr;
};

// Writes MIDI's variable-length number: seven bits a byte, highest group first, with the top bit
// set on all but the last. 200 is 1 * 128 + 72 and becomes 81 48; zero still takes one byte. Five
// groups are enough for 32 bits.
void PutVarLen(std::vector<uint8_t>* out, uint32_t v) {
  uint8_t groups[5];
  int n = 0;
  do {
    groups[n++] = static_cast<uint8_t>(v & 0x7F);
    v >>= 7;
  } while (v);
  while (n > 1) out->push_back(static_cast<uint8_t>(groups[--n] | 0x80));
  out->push_back(groups[0]);
}

// Big-endian, as MIDI files require: 120 in two bytes is 00 78.
void Put(std::vector<uint8_t>* out, uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Adds up the stretches between tempo changes, so the list must be sorted by tick. It starts at
// 120, the MIDI default. With a change to 60 at tick 480, tick 960 is 2 s + 4 s = 6 s.
double Seconds(int64_t tick, const std::vector<std::pair<int64_t, int32_t>>& tempos) {
  double seconds = 0;
  int64_t at = 0;
  int32_t bpm = 120;
  for (const auto& t : tempos) {
    if (t.first >= tick) break;
    seconds += static_cast<double>(t.first - at) * 60.0 / (bpm * Division);
    at = t.first;
    bpm = t.second;
  }
  return seconds + static_cast<double>(tick - at) * 60.0 / (bpm * Division);
}

// The set-up (system-exclusive messages, then the title) at tick 0 before the parts' events,
// all in playing order.
std::vector<Event> Arrange(const Score& score, const std::vector<Event>& events, int64_t* end) {
  std::vector<Event> all;
  int64_t sequence = -1000000;
  for (const auto& sysex : score.setup) {
    Event e;
    e.order = -2;
    e.sequence = sequence++;
    e.bytes = {0xF0};
    std::vector<uint8_t> len;
    // The length counts what follows it, including the closing F7 but not the leading F0, which is
    // written before it. A message of six bytes therefore stores 5.
    PutVarLen(&len, static_cast<uint32_t>(sysex.size() - 1));
    e.bytes.insert(e.bytes.end(), len.begin(), len.end());
    e.bytes.insert(e.bytes.end(), sysex.begin() + 1, sysex.end());
    all.push_back(e);
  }
  if (!score.title.empty()) {
    Event e;
    e.order = -1;
    e.sequence = sequence++;
    e.bytes = {0xFF, 0x03, static_cast<uint8_t>(score.title.size())};
    e.bytes.insert(e.bytes.end(), score.title.begin(), score.title.end());
    all.push_back(e);
  }
  all.insert(all.end(), events.begin(), events.end());
  // Within a tick, note-offs come before note-ons so that a repeated key is released first and the
  // new note is not cut off.
  std::stable_sort(all.begin(), all.end(), [](const Event& a, const Event& b) {
    if (a.tick != b.tick) return a.tick < b.tick;
    if (a.order != b.order) return a.order < b.order;
    return a.sequence < b.sequence;
  });
  // The last note-off can lie beyond the end of every part. Raising the end here keeps the final
  // delta time from going negative.
  for (const Event& e : all) *end = std::max(*end, e.tick);
  return all;
}

// A format-0 file of one track holding `all`, with running status, ending at `end`.
std::vector<uint8_t> SmfBytes(const std::vector<Event>& all, int64_t end) {
  std::vector<uint8_t> track;
  int64_t at = 0;
  uint8_t running = 0;
  for (const Event& e : all) {
    // Delta times are unsigned, so the events must arrive sorted by tick.
    PutVarLen(&track, static_cast<uint32_t>(e.tick - at));
    at = e.tick;
    const uint8_t status = e.bytes[0];
    // A message with the same status as the one before drops its status byte: after 90 3C 64, a
    // second note-on of that channel is just its key and velocity.
    if (status < 0xF0 && status == running) {
      track.insert(track.end(), e.bytes.begin() + 1, e.bytes.end());
    } else {
      track.insert(track.end(), e.bytes.begin(), e.bytes.end());
      // Meta and system-exclusive events cancel running status.
      running = status < 0xF0 ? status : 0;
    }
  }
  // The end-of-track event carries the remaining time, so trailing rests survive in the file.
  PutVarLen(&track, static_cast<uint32_t>(end - at));
  track.insert(track.end(), {0xFF, 0x2F, 0x00});

  std::vector<uint8_t> file = {'M', 'T', 'h', 'd'};
  // The header holds its length of 6, then format 0, one track and the ticks in a quarter note.
  Put(&file, 6, 4);
  Put(&file, 0, 2);
  Put(&file, 1, 2);
  Put(&file, Division, 2);
  file.insert(file.end(), {'M', 'T', 'r', 'k'});
  Put(&file, static_cast<uint32_t>(track.size()), 4);
  file.insert(file.end(), track.begin(), track.end());
  return file;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: veldrane_musicc SCORE OUT.mid\n");
    return 2;
  }
  Score score;
  if (!ScoreReader(argv[1], &score).Read()) return 1;
  std::vector<Event> events;
  std::vector<Marker> markers;
  std::vector<std::pair<int64_t, int32_t>> tempos;
  int64_t end = 0;
  Compiler compiler(score);
  if (!compiler.Compile(&events, &markers, &tempos, &end)) return 1;
  // Tempos were collected part by part. A stable sort keeps changes at one tick in score order, so
  // the last one wins here just as it does in the file.
  std::stable_sort(tempos.begin(), tempos.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  const std::vector<Event> all = Arrange(score, events, &end);
  const std::vector<uint8_t> file = SmfBytes(all, end);

  // Opened only after the score has compiled, so an error in the score leaves an existing output
  // file as it was.
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  if (!out) {
    std::fprintf(stderr, "musicc: cannot write %s\n", argv[2]);
    return 1;
  }
  // Bars are counted from 1: tick 1920 is the start of bar 5.
  for (const Marker& m : markers) {
    std::printf("  bar %4lld  tick %6lld  %7.2f s  %s\n",
                static_cast<long long>(m.tick / BarTicks + 1), static_cast<long long>(m.tick),
                Seconds(m.tick, tempos), m.text.c_str());
  }
  for (const auto& p : compiler.partEnds_) {
    std::printf("  part %-6s ends at tick %lld\n", p.first.c_str(),
                static_cast<long long>(p.second));
  }
  std::printf("  end: tick %lld, %.2f s, %zu events, %zu bytes\n", static_cast<long long>(end),
              Seconds(end, tempos), all.size(), file.size());
  return 0;
}
