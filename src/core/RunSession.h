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
namespace platform {
class Host;
}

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

  // The pilot's buttons for the coming frame: the script plays them (--autopilot).
  void SetPilotButtons(uint8_t buttons);
  // Before frame `t`: the script moves to it, and the host is asked for the frame's picture when
  // a screenshot wants it.
  void BeforeFrame(int64_t t, const Game& game, platform::Host* host);
  // After frame `t`: its screenshots, the buttons it read into the recording, its trace line and
  // the replay's check. False when the loop must stop (the replay no longer matches).
  bool AfterFrame(int64_t t, const Game& game, platform::Host* host);
  // Finishes every output and says how the run went; returns the exit code. `signal` is the
  // number of the signal that ended the run (End::Signal).
  int Finish(int64_t frames, End end, int signal);

 private:
  struct Shot;
  bool CheckButtonSources(const Options& options);
  bool OpenReplay(Options* options);
  bool OpenScript(const std::string& path);
  bool CheckScreenshots(const Options& options);
  bool PlanRecord(const std::string& path);
  bool CheckNoOverlap(const Options& options);
  bool OpenOutputs(const std::string& tracePath);
  bool WantsPicture(int64_t t) const;
  void WriteShots(int64_t t, const std::vector<uint8_t>* picture);
  void RecordFrame(int64_t t, const Game& game, uint8_t buttons);
  bool CheckReplay(int64_t t, const Game& game);
  void WriteTrace(int64_t t, const Game& game);
  void WriteRecord(bool sync);
  void ReportRecordFailure();
  void OpenKept(uint32_t seed);
  void RenameKept(bool finished);
  void ReportKeptFailure(const std::string& why);
  void FinishRecord();
  bool ReportReplay(int64_t frames, End end, int signal) const;

  platform::InputScript script_;
  bool scripted_ = false;
  std::vector<uint8_t> pilotFrame_ = std::vector<uint8_t>(1, 0);
  int32_t readsBefore_ = 0;  // the input layer's reads before the frame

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
  std::vector<uint8_t> picture_;  // the last picture captured, its buffer kept for the next
  bool outputFailed_ = false;
};
