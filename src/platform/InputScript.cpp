// Parsing and playing back scripted buttons.
#include "platform/InputScript.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace platform {

namespace {

// Keeps a timeline of held keys as entries in rising frame order, filled from text by Parse or
// from one byte per frame by SetFrames, each replacing what was there. KeysNow searches it for the
// current frame, and the scripted keyboard turns the resulting bits into a key state on each read.
// A letter's position here is both its bit number and its index in KeyCodes, so the two tables
// must keep the same order.
constexpr const char* KeyLetters = "UDLRZXC";
constexpr uint8_t KeyCodes[7] = {KeyUp, KeyDown, KeyLeft, KeyRight, KeyZ, KeyX, KeyC};

// Borrows the script, which must outlive it, and reads it afresh on each call, so a SetFrame shows
// at the next GetState.
class ScriptedKeyboard : public KeyboardDevice {
 public:
  explicit ScriptedKeyboard(const InputScript* script) : script_(script) {}
  bool Acquire() override { return true; }
  DeviceResult GetState(uint8_t keys[256]) override {
    std::memset(keys, 0, 256);
    const uint8_t held = script_->KeysNow();
    for (int i = 0; i < 7; ++i) {
      if (held & (1u << i)) keys[KeyCodes[i]] = 0x80;
    }
    return DeviceResult::Ok;
  }

 private:
  const InputScript* script_;
};

}  // namespace

// On failure, the entries of the lines before the bad one remain.
bool InputScript::Parse(const std::string& text, std::string* error) {
  entries_.clear();
  std::istringstream in(text);
  std::string line;
  int lineNumber = 0;
  // Starts below zero so that frame 0 is accepted on the first line.
  int64_t lastFrame = -1;
  while (std::getline(in, line)) {
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The number parsing below would stop at a NUL and take what comes before it as the line.
    if (line.find('\0') != std::string::npos) {
      *error = "line " + std::to_string(lineNumber) + ": holds a NUL byte";
      return false;
    }
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    std::istringstream fields(line);
    std::string frameText, keysText, extra;
    fields >> frameText >> keysText;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success.
    errno = 0;
    const long long frame = std::strtoll(frameText.c_str(), &end, 10);
    if (frameText.empty() || *end != 0 || errno == ERANGE || frame < 0 || keysText.empty() ||
        (fields >> extra)) {
      *error = "line " + std::to_string(lineNumber) + ": expected \"FRAME KEYS\"";
      return false;
    }
    if (frame <= lastFrame) {
      *error = "line " + std::to_string(lineNumber) + ": frames must increase";
      return false;
    }
    uint8_t keys = 0;
    if (keysText != "-") {
      for (char c : keysText) {
        const char* at = std::strchr(KeyLetters, c);
        // strchr also matches the terminator, so a zero character needs its own test.
        if (!at || c == 0) {
          *error = "line " + std::to_string(lineNumber) + ": unknown key '" + std::string(1, c) +
                   "' (use UDLRZXC or -)";
          return false;
        }
        keys |= static_cast<uint8_t>(1u << (at - KeyLetters));
      }
    }
    entries_.push_back(Entry{static_cast<int64_t>(frame), keys});
    lastFrame = static_cast<int64_t>(frame);
  }
  return true;
}

// Stores only changes: frames 1, 1, 0 become entries at 0 and 2. The last state holds past the
// end.
void InputScript::SetFrames(const std::vector<uint8_t>& frames) {
  entries_.clear();
  for (size_t t = 0; t < frames.size(); ++t) {
    const uint8_t keys = frames[t] & 0x7F;
    if (entries_.empty() || entries_.back().keys != keys) {
      entries_.push_back(Entry{static_cast<int64_t>(t), keys});
    }
  }
}

// With entries at 0, 10 and 20 and frame 15, lo ends at 2 and entry 1 answers. Before the first
// entry, no key is held.
uint8_t InputScript::KeysNow() const {
  // The last entry at or before the current frame.
  size_t lo = 0, hi = entries_.size();
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (entries_[mid].frame <= frame_) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo == 0 ? 0 : entries_[lo - 1].keys;
}

std::unique_ptr<KeyboardDevice> InputScript::CreateKeyboard() {
  return std::make_unique<ScriptedKeyboard>(this);
}

}  // namespace platform
