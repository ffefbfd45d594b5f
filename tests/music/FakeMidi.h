// A recording MIDI back end for the music player's tests, and a builder for Standard MIDI
// Files: tracks written event by event with their delta times.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/MidiOutput.h"
#include "platform/MidiTimer.h"

namespace midi_test {

using Bytes = std::vector<uint8_t>;

inline std::string Hex(const uint8_t* p, size_t n) {
  std::string s;
  char buf[4];
  for (size_t i = 0; i < n; ++i) {
    // The first byte goes in without a space, so 90 3C 64 becomes "90 3C 64" with no trailing
    // blank. Four chars hold the longest piece: a space, two digits and the terminator.
    std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", p[i]);
    s += buf;
  }
  return s;
}

// What the player sent, in order: "90 3C 64" for a short message (always three bytes),
// "sysex F0 ... F7", "reset".
struct MidiLog {
  // Guards messages in Add, Take and Count, and the timer fields while an output starts or stops
  // its timer.
  std::mutex mutex;
  std::vector<std::string> messages;
  std::vector<std::string> errors;
  int32_t timerStarts = 0;
  int32_t timerPeriod = 0;
  bool timerRunning = false;
  // Makes StartTimer return false, though the attempt is still counted and its period recorded.
  bool failTimer = false;
  bool noOutput = false;
  bool realTimer = false;  // a thread fires the callback every millisecond
  int32_t liveOutputs = 0;

  void Add(std::string m) {
    std::lock_guard<std::mutex> guard(mutex);
    messages.push_back(std::move(m));
  }
  // Swapping under the lock empties the log in one step, so a message added from another thread
  // lands in this result or in the next, never in both.
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> guard(mutex);
    std::vector<std::string> out;
    out.swap(messages);
    return out;
  }
  size_t Count() {
    std::lock_guard<std::mutex> guard(mutex);
    return messages.size();
  }
};

class FakeOutput : public platform::MidiOutput {
 public:
  // realTimer is read here and passed to the timer, so a test has to set it before the output is
  // opened.
  explicit FakeOutput(MidiLog* log) : log_(log), timer_(log->realTimer) { ++log_->liveOutputs; }
  ~FakeOutput() override {
    timer_.Stop();
    --log_->liveOutputs;
  }
  void ShortMessage(uint32_t m) override {
    // The status byte is the lowest: 0x643C90 is logged as "90 3C 64".
    const uint8_t b[3] = {static_cast<uint8_t>(m), static_cast<uint8_t>(m >> 8),
                          static_cast<uint8_t>(m >> 16)};
    log_->Add(Hex(b, 3));
  }
  void LongMessage(const uint8_t* data, size_t size) override {
    log_->Add("sysex " + Hex(data, size));
  }
  void Reset() override { log_->Add("reset"); }
  bool StartTimer(int32_t periodMs, platform::TimerCallback callback, void* user) override {
    {
      // The lock ends with this block, before the timer starts, because a tick logs through Add,
      // which takes the same mutex.
      std::lock_guard<std::mutex> guard(log_->mutex);
      ++log_->timerStarts;
      log_->timerPeriod = periodMs;
      if (log_->failTimer) return false;
      log_->timerRunning = true;
    }
    return timer_.Start(log_->realTimer ? 1 : periodMs, callback, user);
  }
  void StopTimer() override {
    // Stopped before the lock is taken, so a tick still running can finish its Add.
    timer_.Stop();
    std::lock_guard<std::mutex> guard(log_->mutex);
    log_->timerRunning = false;
  }
  // One timer period, as the audio callback would fire it.
  void Fire() { timer_.Fire(); }

 private:
  MidiLog* log_;
  platform::MidiTimer timer_;
};

class FakeBackend : public platform::MidiBackend {
 public:
  std::unique_ptr<platform::MidiOutput> OpenOutput() override {
    if (log.noOutput) return nullptr;
    auto output = std::make_unique<FakeOutput>(&log);
    // Borrowed: the caller owns the output, and this pointer dangles once that output is
    // destroyed.
    last = output.get();
    return output;
  }
  void ShowError(const char* text) override { log.errors.push_back(text); }

  MidiLog log;
  FakeOutput* last = nullptr;
};

// A track's events, each after its delta time.
class Track {
 public:
  // Writes seven bits per byte, highest group first, with the top bit set on all but the last.
  // 1000000 splits into 3D, 04, 40 and is written BD 84 40; 0 still gives one byte, 00.
  Track& Delta(uint32_t ticks) {
    uint8_t groups[5];
    int n = 0;
    do {
      groups[n++] = static_cast<uint8_t>(ticks & 0x7F);
      ticks >>= 7;
    } while (ticks);
    while (n > 1) bytes.push_back(static_cast<uint8_t>(groups[--n] | 0x80));
    bytes.push_back(groups[0]);
    return *this;
  }
  // The data goes in unchecked, so tests can leave out a status byte or cut an event short.
  Track& Event(uint32_t delta, std::initializer_list<uint8_t> data) {
    Delta(delta);
    bytes.insert(bytes.end(), data);
    return *this;
  }
  Track& Meta(uint32_t delta, uint8_t type, const std::string& data) {
    Delta(delta);
    bytes.push_back(0xFF);
    bytes.push_back(type);
    // One length byte is enough up to 127 bytes of data; from 128 its top bit would mark a longer
    // length.
    bytes.push_back(static_cast<uint8_t>(data.size()));
    bytes.insert(bytes.end(), data.begin(), data.end());
    return *this;
  }
  Track& Cue(uint32_t delta, const std::string& text) { return Meta(delta, 0x07, text); }
  Track& Tempo(uint32_t delta, uint32_t microseconds) {
    // High byte first: 500000 is 0x07A120, written 07 A1 20. Zero bytes are kept, as the string is
    // built from a list.
    const std::string d = {static_cast<char>(microseconds >> 16),
                           static_cast<char>(microseconds >> 8), static_cast<char>(microseconds)};
    return Meta(delta, 0x51, d);
  }
  Track& End(uint32_t delta) { return Meta(delta, 0x2F, ""); }

  Bytes bytes;
};

// Appends the low n bytes of v, highest first: 480 in two bytes is 01 E0.
inline void Put(Bytes* b, uint32_t v, int n) {
  for (int i = n - 1; i >= 0; --i) b->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// MThd (length 6) with the format, track count (the real one unless given) and division, then
// one MTrk chunk per track.
inline Bytes Smf(uint32_t format, uint32_t division, const std::vector<Track>& tracks,
                 int32_t declaredTracks = -1) {
  Bytes out = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
  Put(&out, format, 2);
  // A declared count of 0 or more is written as given, even if it disagrees with the chunks that
  // follow.
  Put(&out,
      declaredTracks >= 0 ? static_cast<uint32_t>(declaredTracks)
                          : static_cast<uint32_t>(tracks.size()),
      2);
  Put(&out, division, 2);
  for (const Track& t : tracks) {
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    // The length is the real byte count, even when the track's last event is incomplete.
    Put(&out, static_cast<uint32_t>(t.bytes.size()), 4);
    out.insert(out.end(), t.bytes.begin(), t.bytes.end());
  }
  return out;
}

}  // namespace midi_test
