// What a synthesizer that is still loading its soundfont must be told once it is ready: the
// messages that set a channel or the whole synthesizer up, in their order, so that the first
// notes it plays are on the right instruments with the right controllers. Notes are left out:
// one that began while nothing could sound would start off its beat, and the next note of
// each part comes on time anyway. A message that only sets a value again replaces the one
// before it, so a long load keeps what the song set last within a bounded store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

class PendingMidi {
 public:
  // Messages kept at most (a value set again takes no more room), and system-exclusive bytes.
  static constexpr size_t MaxMessages = 4096;
  static constexpr size_t MaxSysexBytes = 64 * 1024;

  PendingMidi();

  // status | data1 << 8 | data2 << 16.
  void Short(uint32_t message);
  // From the leading 0xF0 to the closing 0xF7.
  void Long(const uint8_t* data, size_t size);

  // Hands every message kept, in order, to `shortMessage(uint32_t)` and
  // `longMessage(const uint8_t*, size_t)`, and forgets them.
  template <typename ShortFn, typename LongFn>
  void Drain(ShortFn shortMessage, LongFn longMessage) {
    for (const Entry& e : entries_) {
      if (!e.live) continue;
      if (e.size) {
        longMessage(bytes_.data() + e.offset, static_cast<size_t>(e.size));
      } else {
        shortMessage(e.message);
      }
    }
    Clear();
  }
  // Messages that found the store full and were lost since the last Drain.
  size_t Lost() const { return lost_; }

 private:
  // The values a channel message may set again: 128 controllers, then the program, the
  // channel pressure and the pitch bend.
  static constexpr int32_t ValueKinds = 131;

  struct Entry {
    uint32_t message;
    uint32_t offset;  // system-exclusive: where its bytes start in bytes_
    uint32_t size;    // system-exclusive: its length; 0 for a channel message
    bool live;
  };

  void Clear();
  // Drops the entries replaced since and renumbers what points at the rest.
  void Compact();
  bool Room();

  std::vector<Entry> entries_;
  std::vector<uint8_t> bytes_;
  int32_t latest_[16][ValueKinds];  // the live entry that set each value, or -1
  size_t lost_ = 0;
};

}  // namespace platform
