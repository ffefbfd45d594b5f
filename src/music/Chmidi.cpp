// The music player: SMF loading, the 10 ms sequencer tick, running status, system-exclusive and
// meta events, and the loop over "repeat"/"end" cue points or the whole song.
#include "music/Chmidi.h"

#include <strings.h>

#include <cstring>
#include <system_error>

#include "platform/Clock.h"
#include "platform/Resources.h"

namespace {

uint32_t Read16(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 8 | p[1];
}
uint32_t Read32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// A variable-length number at `pos`, not reading past `length`. False when it runs off the end
// (or is longer than the four bytes the format allows).
bool ReadVarLen(const MidiTrack& track, int32_t pos, uint32_t* value, int32_t* next) {
  uint32_t v = 0;
  for (int32_t i = 0; i < 4; ++i) {
    if (pos >= track.length) return false;
    const uint8_t b = track.data[static_cast<size_t>(pos)];
    ++pos;
    v = v << 7 | (b & 0x7Fu);
    if (!(b & 0x80)) {
      *value = v;
      *next = pos;
      return true;
    }
  }
  return false;
}

// The bytes from `pos` on hold at least `count` more.
bool Holds(const MidiTrack& track, int32_t pos, uint32_t count) {
  return pos >= 0 && pos <= track.length && count <= static_cast<uint32_t>(track.length - pos);
}

}  // namespace

bool Chmidi::Open(bool threadMode, platform::Clock& clock) {
  Close();
  useThread = threadMode;
  workerClock = &clock;
  std::unique_ptr<platform::MidiOutput> output = platform::OpenMidiOutput();
  if (!output) {
    platform::ShowMidiError(OpenFailedText);
    return false;
  }
  {
    std::lock_guard<std::mutex> guard(lock);
    device = std::move(output);
  }
  if (useThread) {
    try {
      thread = std::thread(&Chmidi::Worker, this);
    } catch (const std::system_error&) {
      std::lock_guard<std::mutex> guard(lock);
      useThread = false;
      return false;
    }
  }
  std::lock_guard<std::mutex> guard(lock);
  opened = true;
  return true;
}

void Chmidi::Close() {
  if (thread.joinable()) {
    {
      std::lock_guard<std::mutex> guard(lock);
      useThread = false;
    }
    thread.join();
  }
  if (device) Stop();
  std::unique_ptr<platform::MidiOutput> closing;
  {
    std::lock_guard<std::mutex> guard(lock);
    closing = std::move(device);
    ClearTracks();
    loaded = false;
    opened = false;
  }
  // Outside the lock: the back end may wait for its own audio thread here.
  closing.reset();
}

bool Chmidi::Load(const char* name) {
  if (!opened) return false;
  Stop();
  {
    std::lock_guard<std::mutex> guard(lock);
    loaded = false;
  }
  if (!name) return false;
  const uint8_t* bytes = nullptr;
  size_t size = 0;
  std::vector<uint8_t> file;
  if (!platform::FindResource(name, "MIDI", &bytes, &size)) {
    if (!platform::ReadLooseFile(name, &file)) return false;
    bytes = file.data();
    size = file.size();
  }
  std::lock_guard<std::mutex> guard(lock);
  if (!Parse(bytes, size)) return false;
  tempoBpm = 120;
  loaded = true;
  return true;
}

bool Chmidi::Parse(const uint8_t* bytes, size_t size) {
  if (!bytes || size < 14 || std::memcmp(bytes, "MThd", 4) != 0) return false;
  format = static_cast<int32_t>(Read16(bytes + 8));
  trackCount = static_cast<int32_t>(Read16(bytes + 10));
  division = static_cast<int32_t>(Read16(bytes + 12));
  if (format != 0 && format != 1) return false;
  if (trackCount > MaxTracks) trackCount = MaxTracks;
  ClearTracks();
  size_t pos = 14;
  for (int32_t i = 0; i < trackCount; ++i) {
    // A truncated file, or a track longer than what remains, is refused.
    if (size - pos < 8 || std::memcmp(bytes + pos, "MTrk", 4) != 0) return false;
    const uint32_t length = Read32(bytes + pos + 4);
    pos += 8;
    if (length > size - pos || length > 0x7FFFFFFFu) return false;
    MidiTrack& track = tracks[i];
    track.active = true;
    track.length = static_cast<int32_t>(length);
    track.data.assign(bytes + pos, bytes + pos + length);
    pos += length;
  }
  return true;
}

bool Chmidi::Play(const char* name, bool loopFlag) {
  if (!opened) return false;
  if (!Load(name)) return false;
  return Start(loopFlag);
}

bool Chmidi::Start(bool loopFlag) {
  std::lock_guard<std::mutex> guard(lock);
  if (!opened || !loaded) return false;
  if (playing) return true;
  tickRemainder = 0;
  loop = loopFlag;
  if (!useThread && !device->StartTimer(periodMs, &Chmidi::TimerTick, this)) return false;
  playing = true;
  return true;
}

bool Chmidi::Stop() {
  if (!opened) return false;
  // The timer goes first, outside the lock, so that a tick on its way finishes and no new one
  // starts; only then is anything else changed.
  device->StopTimer();
  std::lock_guard<std::mutex> guard(lock);
  StopLocked();
  return true;
}

void Chmidi::StopLocked() {
  // Inside a tick this returns at once; the tick then sends nothing more.
  if (device && !useThread) device->StopTimer();
  playing = false;
  if (device) device->Reset();
  tickDone = true;
}

void Chmidi::TimerTick(void* user) {
  Chmidi* self = static_cast<Chmidi*>(user);
  std::lock_guard<std::mutex> guard(self->lock);
  self->Tick();
}

void Chmidi::Worker() {
  platform::Clock& clock = *workerClock;
  int32_t t = clock.NowMs();
  for (;;) {
    int32_t sleepMs = 0;
    {
      // The worker takes the player's lock as the timer does, so that Stop and Load never race
      // a tick.
      std::lock_guard<std::mutex> guard(lock);
      if (!useThread) break;
      if (playing) {
        periodMs = clock.NowMs() - t;
        Tick();
      }
      sleepMs = resolutionMs;
    }
    t = clock.NowMs();
    clock.SleepMs(sleepMs);
  }
}

void Chmidi::ClearTracks() {
  for (MidiTrack& track : tracks) track = MidiTrack();
  dividedTrack = -1;
}

void Chmidi::Tick() {
  tickDone = false;
  restartsThisTick = 0;
  const int32_t beatMs = 60000 / tempoBpm;
  tickRemainder += division * periodMs;
  const int32_t ticks = tickRemainder / beatMs;
  tickRemainder = tickRemainder % beatMs;
  if (ticks <= 0) return;
  for (int32_t i = 0; i < trackCount && !tickDone; ++i) {
    MidiTrack& track = tracks[i];
    if (!track.active || track.ended) continue;
    track.pendingTicks += static_cast<uint32_t>(ticks);
    while (!tickDone && !track.ended && track.position <= track.length) {
      uint32_t delta = 0;
      int32_t next = 0;
      if (!ReadVarLen(track, track.position, &delta, &next)) {
        // Nothing more can be read: the track is at its end, with or without an end event.
        if (dividedTrack == i) SendDivided();
        track.position = track.length;
        track.ended = true;
        CheckEnd();
        break;
      }
      if (delta > track.pendingTicks) break;
      track.position = next;
      track.pendingTicks -= delta;
      HandleEvent(track);
      if (!track.ended && track.position >= track.length) {
        track.ended = true;
        CheckEnd();
      }
    }
  }
}

void Chmidi::HandleEvent(MidiTrack& track) {
  const int32_t index = static_cast<int32_t>(&track - tracks);
  const bool any = Holds(track, track.position, 1);
  const uint8_t first = any ? track.data[static_cast<size_t>(track.position)] : 0;
  // A message divided into packets ends with its last packet; any other event of its track, or
  // its end, means there is no more of it, and it goes out as it stands.
  if (dividedTrack == index && first != 0xF7) SendDivided();
  if (!any) {
    track.position = track.length;
    return;
  }
  if (first == 0xF0 || first == 0xF7) {
    uint32_t n = 0;
    int32_t next = 0;
    if (!ReadVarLen(track, track.position + 1, &n, &next) || !Holds(track, next, n)) {
      if (dividedTrack == index) SendDivided();
      track.position = track.length;
      return;
    }
    const uint8_t* bytes = track.data.data() + next;
    track.position = next + static_cast<int32_t>(n);
    // An empty F0 event is sent at once, as a message on its own.
    const bool closed = n == 0 ? first == 0xF0 : bytes[n - 1] == 0xF7;
    if (first == 0xF7 && dividedTrack != index) {
      SendEscaped(bytes, n);
      return;
    }
    if (first == 0xF0) {
      sysexBuffer.assign(1, 0xF0);
      dividedTrack = index;
    }
    sysexBuffer.insert(sysexBuffer.end(), bytes, bytes + n);
    if (closed) SendDivided();
    return;
  }
  if (first == 0xFF) {
    HandleMeta(track);
    return;
  }
  uint8_t status = track.runningStatus;
  if (first >= 0x80) {
    status = first;
    track.runningStatus = first;
    ++track.position;
  }
  const bool oneByte = status >= 0xC0 && status <= 0xDF;
  if (!Holds(track, track.position, oneByte ? 1 : 2)) {
    track.position = track.length;
    return;
  }
  const uint8_t* p = track.data.data() + track.position;
  Send(status, p[0], oneByte ? 0 : p[1]);
  track.position += oneByte ? 1 : 2;
}

void Chmidi::HandleMeta(MidiTrack& track) {
  uint32_t n = 0;
  int32_t dataPos = 0;
  if (!Holds(track, track.position, 2) || !ReadVarLen(track, track.position + 2, &n, &dataPos) ||
      !Holds(track, dataPos, n)) {
    track.position = track.length;
    return;
  }
  const uint8_t type = track.data[static_cast<size_t>(track.position) + 1];
  track.position = dataPos;
  const uint8_t* d = track.data.data() + dataPos;
  const int32_t length = static_cast<int32_t>(n);
  if (type == 0x51 && n >= 3) {
    const int32_t microseconds = static_cast<int32_t>(d[0] << 16 | d[1] << 8 | d[2]);
    // Under 1000 microseconds a beat would last 0 ms: such a tempo runs at the fastest one
    // the tick can count.
    tempoBpm = microseconds < 1000 ? 60000 : 60000000 / microseconds;
  } else if (type == 0x2F) {
    track.ended = true;
    CheckEnd();
  } else if (type == 0x07) {
    if (n >= 6 && strncasecmp(reinterpret_cast<const char*>(d), "repeat", 6) == 0) {
      for (MidiTrack& t : tracks) {
        t.loopPosition = t.position;
        t.loopPendingTicks = static_cast<int32_t>(t.pendingTicks);
      }
      track.loopPosition = track.position + length;
    } else if (n >= 3 && strncasecmp(reinterpret_cast<const char*>(d), "end", 3) == 0) {
      if (loop) {
        for (int32_t i = 0; i < trackCount; ++i) {
          MidiTrack& t = tracks[i];
          if (!t.active) continue;
          t.ended = false;
          t.position = t.loopPosition;
          t.pendingTicks = static_cast<uint32_t>(t.loopPendingTicks);
        }
        track.position -= length;
        tickRemainder = 0;
        Restart();
      } else {
        StopLocked();
      }
    }
  }
  track.position += length;
}

void Chmidi::CheckEnd() {
  for (int32_t i = 0; i < trackCount; ++i) {
    if (tracks[i].active && !tracks[i].ended) return;
  }
  if (!loop) {
    StopLocked();
    return;
  }
  for (int32_t i = 0; i < trackCount; ++i) {
    MidiTrack& t = tracks[i];
    if (!t.active) continue;
    t.ended = false;
    t.position = t.loopPosition;
    t.pendingTicks = 0;
    t.runningStatus = 0;
  }
  Restart();
}

void Chmidi::Restart() {
  // Going back to the loop point twice in one tick means the loop takes no time at all and
  // would go round forever: the rest waits for the next tick.
  if (++restartsThisTick > 1) tickDone = true;
}

void Chmidi::SendDivided() {
  dividedTrack = -1;
  if (opened) device->LongMessage(sysexBuffer.data(), sysexBuffer.size());
}

void Chmidi::SendEscaped(const uint8_t* bytes, uint32_t n) {
  uint32_t i = 0;
  while (i < n) {
    const uint8_t status = bytes[i];
    if (status == 0xF0) {
      uint32_t end = i + 1;
      while (end < n && bytes[end] != 0xF7) ++end;
      end = end < n ? end + 1 : n;
      if (opened) device->LongMessage(bytes + i, end - i);
      i = end;
      continue;
    }
    // A data byte without a status of its own, or a stray end of a system-exclusive message.
    if (status < 0x80 || status == 0xF7) {
      ++i;
      continue;
    }
    uint32_t count = 0;
    if (status < 0xF0) {
      count = status >= 0xC0 && status <= 0xDF ? 1 : 2;
    } else if (status == 0xF1 || status == 0xF3) {
      count = 1;
    } else if (status == 0xF2) {
      count = 2;
    }
    uint8_t data[2] = {0, 0};
    uint32_t k = 0;
    while (k < count && i + 1 + k < n && bytes[i + 1 + k] < 0x80) {
      data[k] = bytes[i + 1 + k];
      ++k;
    }
    if (k == count) Send(status, data[0], data[1]);
    i += 1 + k;
  }
}

void Chmidi::Send(uint8_t status, uint8_t data1, uint8_t data2) {
  if (!opened) return;
  device->ShortMessage(static_cast<uint32_t>(status) | static_cast<uint32_t>(data1) << 8 |
                       static_cast<uint32_t>(data2) << 16);
}
