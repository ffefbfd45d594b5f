// The set-up messages kept for a synthesizer that is not ready yet, and which of them replace
// one another.
#include "platform/PendingMidi.h"

namespace platform {

namespace {

constexpr int32_t Ordered = -1;  // kept in its place among the others, never replaced
constexpr int32_t Dropped = -2;  // not kept

// The value a channel message sets, when setting it again makes the earlier message needless;
// else Ordered or Dropped. An earlier message can go only when nothing between it and the new
// one reads its value: bank select is read by the program change after it and the parameter
// numbers by data entry, so those keep every step.
int32_t Kind(uint32_t message) {
  const uint32_t status = message & 0xFF;
  const uint32_t controller = (message >> 8) & 0x7F;
  switch (status & 0xF0) {
    case 0xB0:
      switch (controller) {
        case 0:  // bank select
        case 32:
        case 6:  // data entry, increment, decrement
        case 38:
        case 96:
        case 97:
        case 98:  // non-registered and registered parameter numbers
        case 99:
        case 100:
        case 101:
        case 121:  // reset all controllers, local control, omni and mono/poly modes
        case 122:
        case 124:
        case 125:
        case 126:
        case 127:
          return Ordered;
        case 120:  // all sound off, all notes off: nothing sounds yet
        case 123:
          return Dropped;
        default:
          return static_cast<int32_t>(controller);
      }
    case 0xC0:
      return 128;
    case 0xD0:
      return 129;
    case 0xE0:
      return 130;
    default:
      return Dropped;  // notes, key pressure and system messages
  }
}

}  // namespace

PendingMidi::PendingMidi() {
  entries_.reserve(MaxMessages);
  bytes_.reserve(MaxSysexBytes);
  Clear();
}

void PendingMidi::Short(uint32_t message) {
  const int32_t kind = Kind(message);
  if (kind == Dropped) return;
  const int32_t channel = static_cast<int32_t>(message & 0x0F);
  if (kind >= 0 && latest_[channel][kind] >= 0) {
    entries_[static_cast<size_t>(latest_[channel][kind])].live = false;
    latest_[channel][kind] = -1;
  }
  if (!Room()) {
    ++lost_;
    return;
  }
  if (kind >= 0) latest_[channel][kind] = static_cast<int32_t>(entries_.size());
  entries_.push_back(Entry{message & 0xFFFFFFu, 0, 0, true});
}

void PendingMidi::Long(const uint8_t* data, size_t size) {
  if (!data || size == 0) return;
  if (size > MaxSysexBytes - bytes_.size() || !Room()) {
    ++lost_;
    return;
  }
  entries_.push_back(
      Entry{0, static_cast<uint32_t>(bytes_.size()), static_cast<uint32_t>(size), true});
  bytes_.insert(bytes_.end(), data, data + size);
}

void PendingMidi::Clear() {
  entries_.clear();
  bytes_.clear();
  for (auto& channel : latest_) {
    for (int32_t& at : channel) at = -1;
  }
  lost_ = 0;
}

bool PendingMidi::Room() {
  if (entries_.size() < MaxMessages) return true;
  Compact();
  return entries_.size() < MaxMessages;
}

void PendingMidi::Compact() {
  for (auto& channel : latest_) {
    for (int32_t& at : channel) at = -1;
  }
  size_t kept = 0;
  for (const Entry& e : entries_) {
    if (!e.live) continue;
    if (!e.size) {
      const int32_t kind = Kind(e.message);
      if (kind >= 0) latest_[e.message & 0x0F][kind] = static_cast<int32_t>(kept);
    }
    entries_[kept++] = e;
  }
  entries_.resize(kept);
}

}  // namespace platform
