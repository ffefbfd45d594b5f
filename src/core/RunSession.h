// What one run of the program reads and writes around its frames: the input script, or the
// replay it plays back and checks; the replay it records, or else the one it keeps among the
// player's games; the trace; the screenshots. Inputs are read whole and bounded before play;
// outputs are checked before play and on every write after. A failed output is reported once
// and the game plays on without it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/Replay.h"
#include "core/ReplayFolder.h"
#include "platform/InputScript.h"
#include "platform/OutputFile.h"

class Game;
struct Options;

class RunSession {
 public:
  // How the frame loop ended.
  enum class End { Frames, GameQuit, PlayerQuit, Signal, Desync };

  // The exit codes besides 0 (also listed in the README). A signal that ends the run gives
  // 128 + its number once every output is finished.
  static constexpr int ExitBadStart = 2;      // the command line, or an input or output refused
  static constexpr int ExitDesync = 3;        // the replay no longer matches the game
  static constexpr int ExitOutputFailed = 4;  // a trace, screenshot or replay was not written

  // Larger input scripts and replays are refused (a replay of that size is days of play).
  static constexpr size_t MaxInputBytes = 16u << 20;
  // Frames between two flushes of a recording to the disk: a second of paced play.
  static constexpr int64_t RecordFlushFrames = 40;

  RunSession();
  ~RunSession();

  // Prints the games kept in the player's replay folder (--replays); returns the exit code.
  static int ListKept(std::FILE* out);

  // Reads the inputs and checks and opens the outputs. False when the run cannot start: the
  // message is printed and the exit code is ExitBadStart. A replay sets the seed and the frames.
  bool Open(Options* options);
  bool Replaying() const { return !replayPath_.empty(); }
  // The scripted buttons, or null when they come from the keyboard and gamepad.
  platform::InputScript* Script() { return scripted_ ? &script_ : nullptr; }
  // The settings the replay being played starts from; null when no replay is played, or when
  // it holds none (versions 1 and 2 play from the run's own, as they always did).
  const ReplaySettings* ReplayedSettings() const;
  // The game is made with its seed and its settings: the recording begins.
  void Start(uint32_t seed, const ReplaySettings& settings);

  // Whether the picture presented in frame `t` is wanted.
  bool WantsPicture(int64_t t) const;
  // After frame `t`. `buttons`: the bits of the buttons the frame read (0 when it read none).
  // `picture`: the BMP presented in the frame, or null when none was. False when the loop must
  // stop (the replay no longer matches).
  bool AfterFrame(int64_t t, const Game& game, uint8_t buttons,
                  const std::vector<uint8_t>* picture);
  // Finishes every output and says how the run went; returns the exit code. `signal` is the
  // number of the signal that ended the run (End::Signal).
  int Finish(int64_t frames, End end, int signal);

 private:
  struct Shot;
  bool OpenReplay(Options* options);
  bool OpenRecord(const std::string& path);
  bool CheckNoOverlap(const Options& options);
  void WriteTrace(int64_t t, const Game& game);
  void WriteRecord(bool sync);
  void ReportRecordFailure();
  void OpenKept(uint32_t seed);
  void RenameKept(bool finished);
  void ReportKeptFailure(const std::string& why);

  platform::InputScript script_;
  bool scripted_ = false;

  std::string replayPath_;
  Replay replay_;
  bool stopsEarly_ = false;  // --frames ends the run before the replay's last frame
  size_t checksumsMatched_ = 0;

  std::string recordPath_;      // as the player named it
  std::string recordWriting_;   // the file being written: the target, or a .part beside it
  std::string recordRenameTo_;  // where the .part goes at the end; empty when written in place
  platform::OutputFile record_;
  std::unique_ptr<ReplayEncoder> encoder_;
  bool recordReported_ = false;  // a write failed: the file holds the game only so far

  // Keeping the game among the player's replays: a recording of its own, named by the run.
  bool keep_ = false;
  std::string keptFolder_;
  KeptName keptName_;  // what the file is called now
  int64_t bestScore_ = 0;
  bool keptWarned_ = false;  // one line about the kept game at most

  std::string tracePath_;
  platform::OutputFile trace_;
  bool traceReported_ = false;

  std::vector<Shot> shots_;
  bool outputFailed_ = false;
};
