// The stage compiler: a readable stage source (named wave patterns with parameters, placed at
// frames) turned into the game's stage data.
//
// The source, line by line ('#' starts a comment outside quotes):
//
//   pattern Name param...      a wave or any group of events; ends with "end"
//   stage                      the timeline, once per source; ends with "end"
//     [at F] [repeat N every S [as i]] Action operand...
//     length F                 (stage only) EndFrame codes in all; default the last event's frame
//   end
//
// An Action is an event (EnemySpawn, ShowText, PlayerPlace, PlayerMove, PlayerControl,
// BackgroundReset, StageEnd, or "Unknown code=N" for a raw code byte) or a pattern, placed F
// frames after the start of the enclosing pattern and, with repeat, N times S frames apart with
// i counting 0..N-1. Operands are written without spaces, optionally labelled with their name
// ("y=40+20*i", "item=i==5"): integers, parameters and the repeat variable with + - * / % ( )
// and comparisons that give 0 or 1. A ShowText text is a quoted string in the font's one-byte
// characters: printable ASCII, half-width katakana (U+FF61..U+FF9F) and the escapes \n, \",
// \\ and \xNN.
//
// Events of one frame stand in source order: the order in which a depth-first walk of the
// timeline, its patterns and their repeats meets them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "StageFormat.h"

namespace stagec {

struct CompiledStage {
  std::vector<Event> events;  // in data order
  int32_t frames = 0;         // EndFrame codes in all
  std::vector<uint8_t> bytes;
};

// Compiles `source`; on failure returns false with "sourceName:line: message" in *error.
bool Compile(const std::string& source, const std::string& sourceName, CompiledStage* out,
             std::string* error);

}  // namespace stagec
