// Stage data: event table, decoding, encoding and the listing.
#include "StageFormat.h"

#include <cstdio>

namespace stagec {

namespace {

// Converts between stage bytes and lists of events, and prints such a list as stage source. Decode
// counts EndFrame codes to stamp each event with its frame, Encode turns those stamps back into
// EndFrame codes, and Dump formats what Decode returns. They share one constant table, reached
// through FindKind: its text flag steers reading, writing and printing, while its operand counts
// steer only reading and printing, since Encode writes whatever operands an event carries. No
// state is kept between calls.
constexpr int32_t Words(uint8_t code) {
  return StageEvents::OperandWords(code);
}

// Each row needs a non-null name for every operand word, in data order, because Dump indexes the
// names by word and appends them to a string.
const EventKind Kinds[] = {
    {PlayerPlace, "PlayerPlace", Words(PlayerPlace), {"x", "y", "spare1", "spare2"}, false},
    {PlayerMove, "PlayerMove", Words(PlayerMove), {"dx", "dy", nullptr, nullptr}, false},
    {PlayerControl,
     "PlayerControl",
     Words(PlayerControl),
     {"on", nullptr, nullptr, nullptr},
     false},
    {EnemySpawn, "EnemySpawn", Words(EnemySpawn), {"x", "y", "type", "item"}, false},
    {ShowText, "ShowText", Words(ShowText), {"x", "y", "speed", "delay"}, true},
    {BackgroundReset,
     "BackgroundReset",
     Words(BackgroundReset),
     {"number", nullptr, nullptr, nullptr},
     false},
    {StageEnd, "StageEnd", Words(StageEnd), {"value", nullptr, nullptr, nullptr}, false},
};

// Keeps the low 16 bits, low byte first: -2 becomes 0xFFFE and is stored as FE FF. Decode reads
// words back as signed, so 65535 would return as -1.
void PutWord(std::vector<uint8_t>* out, int32_t value) {
  const uint16_t word = static_cast<uint16_t>(value);
  out->push_back(static_cast<uint8_t>(word & 0xFF));
  out->push_back(static_cast<uint8_t>(word >> 8));
}

// Handles code points up to 0xFFFF, enough for QuoteText: U+FF61 becomes EF BD A1.
void AppendUtf8(std::string* out, uint32_t cp) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

// Returns a pointer into the constant table, or null for EndFrame and unknown codes. Callers treat
// null as an event without operands or text.
const EventKind* FindKind(uint8_t code) {
  for (const EventKind& k : Kinds) {
    if (k.code == code) return &k;
  }
  return nullptr;
}

const EventKind* FindKind(const std::string& name) {
  for (const EventKind& k : Kinds) {
    if (name == k.name) return &k;
  }
  return nullptr;
}

bool IsKnownCode(uint8_t code) {
  return code == EndFrame || FindKind(code) != nullptr;
}

// bytesRead moves only past an EndFrame or a whole event, so after a cut it still marks where the
// incomplete event starts.
Decoded Decode(const uint8_t* data, size_t size) {
  Decoded d;
  size_t at = 0;
  while (at < size) {
    const size_t start = at;
    const uint8_t code = data[at++];
    if (code == EndFrame) {
      ++d.frames;
      d.bytesRead = at;
      continue;
    }
    Event e;
    e.frame = d.frames;
    e.code = code;
    e.offset = start;
    const EventKind* kind = FindKind(code);
    if (kind) {
      const size_t wordBytes = 2 * static_cast<size_t>(kind->words);
      // Compares with the bytes left; at never exceeds size, so the unsigned subtraction cannot
      // wrap.
      if (size - at < wordBytes) {
        d.truncated = true;
        d.truncation = std::string(kind->name) + " at offset " + std::to_string(start) + ": " +
                       std::to_string(size - at) + " of " + std::to_string(wordBytes) +
                       " operand bytes";
        return d;
      }
      for (int32_t w = 0; w < kind->words; ++w) {
        const uint16_t word = static_cast<uint16_t>(data[at] | (data[at + 1] << 8));
        e.operands.push_back(static_cast<int16_t>(word));
        at += 2;
      }
      if (kind->hasText) {
        size_t end = at;
        while (end < size && data[end] != 0) ++end;
        // Reaching the end means no terminator was found; an empty text is valid and stops at once
        // on its 0 byte.
        if (end == size) {
          d.truncated = true;
          d.truncation = std::string(kind->name) + " at offset " + std::to_string(start) +
                         ": text of " + std::to_string(end - at) + " bytes without its 0 byte";
          return d;
        }
        e.text.assign(reinterpret_cast<const char*>(data + at), end - at);
        at = end + 1;
      }
    }
    d.events.push_back(e);
    d.bytesRead = at;
  }
  return d;
}

std::vector<uint8_t> Encode(const std::vector<Event>& events, int32_t frames) {
  std::vector<uint8_t> out;
  int32_t frame = 0;
  for (const Event& e : events) {
    // Events at frames 0 and 2 with frames = 3 give event, EndFrame, EndFrame, event, EndFrame. An
    // event with a frame lower than its predecessor's gets no EndFrame and would decode at the
    // later frame.
    for (; frame < e.frame; ++frame) out.push_back(EndFrame);
    out.push_back(e.code);
    for (int32_t v : e.operands) PutWord(&out, v);
    const EventKind* kind = FindKind(e.code);
    if (kind && kind->hasText) {
      out.insert(out.end(), e.text.begin(), e.text.end());
      out.push_back(0);
    }
  }
  for (; frame < frames; ++frame) out.push_back(EndFrame);
  return out;
}

std::string QuoteText(const std::string& bytes) {
  std::string out = "\"";
  for (char ch : bytes) {
    // Where char is signed, katakana bytes are negative, so the range tests need the unsigned
    // value.
    const uint8_t b = static_cast<uint8_t>(ch);
    if (b == '"' || b == '\\') {
      out.push_back('\\');
      out.push_back(ch);
    } else if (b >= 0x20 && b <= 0x7E) {
      out.push_back(ch);
    } else if (b == 0x0A) {
      out += "\\n";
    } else if (b >= 0xA1 && b <= 0xDF) {
      // Byte 0xB1 is 0x10 past the start of the range and becomes U+FF71.
      AppendUtf8(&out, 0xFF61u + (b - 0xA1u));  // the half-width katakana block
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    }
  }
  out.push_back('"');
  return out;
}

std::string Dump(const uint8_t* data, size_t size) {
  const Decoded d = Decode(data, size);
  std::string out = "# " + std::to_string(size) + " bytes: " + std::to_string(d.frames) +
                    " frames, " + std::to_string(d.events.size()) + " events\nstage\n";
  for (const Event& e : d.events) {
    out += "at " + std::to_string(e.frame) + " ";
    const EventKind* kind = FindKind(e.code);
    if (!kind) {
      out += "Unknown code=" + std::to_string(e.code) + "\n";
      continue;
    }
    out += kind->name;
    for (int32_t w = 0; w < kind->words; ++w) {
      out += std::string(" ") + kind->operandNames[w] + "=" + std::to_string(e.operands[w]);
    }
    if (kind->hasText) out += " " + QuoteText(e.text);
    if (e.text.size() > MaxTextBytes) {
      // The note follows a '#', so it stays a comment when the listing is compiled.
      out += "  # " + std::to_string(e.text.size()) + " bytes: the game shows the first " +
             std::to_string(MaxTextBytes);
    }
    out += "\n";
  }
  if (d.truncated) out += "# cut short: " + d.truncation + "\n";
  // The explicit length keeps EndFrame codes after the last event, which the default length would
  // drop.
  out += "length " + std::to_string(d.frames) + "\nend\n";
  return out;
}

}  // namespace stagec
