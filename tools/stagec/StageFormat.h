// The stage script's byte format as the host tools see it: the event table, a decoder that
// walks data the way the game's runner does, the encoder and the one-line-per-event listing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "stage/StageEvents.h"

namespace stagec {

// The game's own codes, under the names the listing uses.
enum Code : uint8_t {
  EndFrame = StageEvents::EndFrame,
  PlayerPlace = StageEvents::PlayerPlace,
  PlayerMove = StageEvents::PlayerMove,
  PlayerControl = StageEvents::PlayerControl,
  EnemySpawn = StageEvents::EnemySpawn,
  ShowText = StageEvents::ShowText,
  BackgroundReset = StageEvents::BackgroundReset,
  StageEnd = StageEvents::StageEnd,
};

// The longest text the game's 256-byte buffer holds before its 0 byte.
constexpr size_t MaxTextBytes = 255;

struct EventKind {
  uint8_t code;
  const char* name;
  int32_t words;
  const char* operandNames[4];
  bool hasText;
};

// The kinds with operands or a meaning; EndFrame is not among them.
const EventKind* FindKind(uint8_t code);
const EventKind* FindKind(const std::string& name);
bool IsKnownCode(uint8_t code);

struct Event {
  int32_t frame = 0;  // EndFrame codes before the event
  uint8_t code = 0;   // a code of the table, or any unknown code (then no operands)
  std::vector<int32_t> operands;
  std::string text;   // ShowText only, without its 0 byte
  size_t offset = 0;  // of the code byte in the data
};

struct Decoded {
  std::vector<Event> events;
  int32_t frames = 0;      // EndFrame codes read
  size_t bytesRead = 0;    // bytes consumed by whole events
  bool truncated = false;  // the last event runs past the end of the data
  std::string truncation;  // what was cut, for the listing
};

// Decodes as the runner executes: a cut-off last event ends the data and is not an event.
Decoded Decode(const uint8_t* data, size_t size);

// Encodes events in list order, with EndFrame codes wherever the frame advances and up to
// `frames` at the end. Events must be in frame order and carry their operand counts.
std::vector<uint8_t> Encode(const std::vector<Event>& events, int32_t frames);

// Writes one line per event ("at FRAME Name name=value ... "text""), framed so that the listing
// compiles back into the same bytes (unless the data was cut short or has over-long texts).
std::string Dump(const uint8_t* data, size_t size);

// A text as it is written in a listing or a source: quoted, half-width katakana as UTF-8,
// line feeds as \n and every other byte outside the font as \xNN.
std::string QuoteText(const std::string& bytes);

}  // namespace stagec
