// The music player: Standard MIDI Files cut into tracks, and a sequencer that a periodic 10 ms
// tick drives, with "repeat" and "end" cue points for looping a section.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/MidiOutput.h"

struct MidiTrack {
  bool active = false;  // in use by the song now loaded
  bool ended = false;
  int32_t position = 0;  // index in data where reading resumes
  int32_t loopPosition = 0;
  uint8_t runningStatus = 0;
  uint32_t pendingTicks = 0;  // ticks elapsed since the track's last event
  int32_t loopPendingTicks = 0;
  int32_t length = 0;
  std::vector<uint8_t> data;  // the track chunk's contents
};

class Chmidi {
 public:
  static constexpr int32_t MaxTracks = 64;
  // Shown when no output can be opened ("could not open the MIDI mapper").
  static constexpr const char* OpenFailedText = "MIDIマッパーを開けませんでした。";

  Chmidi() = default;
  ~Chmidi() { Close(); }
  Chmidi(const Chmidi&) = delete;
  Chmidi& operator=(const Chmidi&) = delete;

  // useThread: a worker thread of the player's own drives the tick instead of the output's
  // timer, timing its sleeps and the music's progress on `clock`.
  bool Open(bool useThread, platform::Clock& clock = platform::SystemClock());
  void Close();
  bool Load(const char* name);
  bool Parse(const uint8_t* bytes, size_t size);
  bool Play(const char* name, bool loop);
  bool Start(bool loop);
  bool Stop();
  // The sequencer step. Called by the timer with the lock held; tests call it directly.
  void Tick();
  void CheckEnd();

  bool opened = false;
  bool loaded = false;
  bool playing = false;
  bool useThread = false;
  bool loop = false;
  int32_t trackCount = 0;
  int32_t format = 0;
  int32_t division = 0;
  int32_t tempoBpm = 120;
  int32_t tickRemainder = 0;
  int32_t periodMs = 10;
  int32_t resolutionMs = 10;
  MidiTrack tracks[MaxTracks];

 private:
  static void TimerTick(void* user);
  void Worker();
  void StopLocked();
  void ClearTracks();
  void HandleEvent(MidiTrack& track);
  void HandleMeta(MidiTrack& track);
  void Send(uint8_t status, uint8_t data1, uint8_t data2);
  // The system-exclusive message gathered in sysexBuffer, as one long message.
  void SendDivided();
  // The bytes of an F7 escape that continues nothing: a system-exclusive message among them
  // goes out whole, every other message as a short one.
  void SendEscaped(const uint8_t* bytes, uint32_t n);
  void Restart();

  std::unique_ptr<platform::MidiOutput> device;
  std::thread thread;
  platform::Clock* workerClock = nullptr;
  std::mutex lock;  // the player's lock: every tick runs inside it
  std::vector<uint8_t> sysexBuffer;
  // The track whose system-exclusive message in sysexBuffer waits for its next packet (an F0
  // event without its closing F7, then F7 events up to the one that closes it); -1 for none.
  int32_t dividedTrack = -1;
  bool tickDone = false;  // the running tick sends nothing more
  int32_t restartsThisTick = 0;
};
