// The run's inputs and outputs around the frame loop.
#include "core/RunSession.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "actors/Bomb.h"
#include "actors/Enemy.h"
#include "actors/Eshot.h"
#include "actors/Item.h"
#include "actors/Player.h"
#include "actors/Pshot.h"
#include "core/Game.h"
#include "core/Options.h"
#include "input/Chinput.h"
#include "platform/Host.h"
#include "platform/Resources.h"
#include "stage/Telop.h"

// Sets up a run's inputs and outputs, wraps each frame of the game between two calls, and turns
// what went wrong into an exit code. Open comes first and fills the paths and flags that
// everything later reads; Start then begins the recording, BeforeFrame and AfterFrame surround
// each frame, and Finish closes the outputs. Replay, input script and pilot buttons all pass
// through script_, while a --record file and a kept game share record_, encoder_ and
// recordWriting_, with keep_ telling them apart. A failed trace, screenshot or --record write
// raises outputFailed_, which Finish reads; trouble with a kept game is only printed and leaves
// the exit code alone.
struct RunSession::Shot {
  int64_t frame;
  std::string path;
  // Set once the shot's frame has run, even if its file could not be written, so Finish only
  // reports the frames that were never reached.
  bool done;
};

namespace {

// Works on the record arrays of the actors and on the telop lines alike: it needs only a range
// whose elements have an active member.
template <typename Records>
int CountActive(const Records& records) {
  int n = 0;
  for (const auto& r : records) n += r.active ? 1 : 0;
  return n;
}

// Used in the messages of both Finish and ReportReplay; a signal outside these four still gives
// readable text.
const char* SignalName(int signal) {
  switch (signal) {
    case SIGHUP:
      return "SIGHUP";
    case SIGINT:
      return "SIGINT";
    case SIGQUIT:
      return "SIGQUIT";
    case SIGTERM:
      return "SIGTERM";
    default:
      return "a signal";
  }
}

// Packs the seven buttons into one byte for the recording, button i in bit i: buttons 0 and 4 held
// give 1 + 16 = 17. Bit 7 stays zero.
uint8_t ButtonBits(const ButtonState& b) {
  uint8_t bits = 0;
  for (int32_t i = 0; i < 7; ++i) bits |= static_cast<uint8_t>((b[i] ? 1u : 0u) << i);
  return bits;
}

// Prints the reason itself, so a caller has only to return false. The size limit is handed to the
// read, and `what` is just the noun for the message.
bool ReadInput(const char* what, const std::string& path, std::vector<uint8_t>* bytes) {
  std::string why;
  if (platform::ReadRegularFile(path.c_str(), RunSession::MaxInputBytes, bytes, &why)) {
    return true;
  }
  std::fprintf(stderr, "veldrane: cannot read the %s %s: %s\n", what, path.c_str(), why.c_str());
  return false;
}

}  // namespace

// Defined here and not in the header because shots_ is a vector of Shot, whose full definition
// exists only in this file; creating and destroying the vector need it.
RunSession::RunSession() = default;
RunSession::~RunSession() = default;

int RunSession::ListKept(std::FILE* out) {
  const std::string folder = KeptReplayFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  if (folder.empty()) {
    // Having no folder is an answer to the question, not a failure: it goes to `out` with the
    // list's other text and gives exit code 0.
    std::fprintf(out, "No games are kept: neither XDG_DATA_HOME nor HOME names a folder\n");
    return 0;
  }
  std::string why;
  if (!PrintKeptReplays(folder, out, &why)) {
    std::fprintf(stderr, "veldrane: cannot read the folder %s: %s\n", folder.c_str(), why.c_str());
    return ExitBadStart;
  }
  return 0;
}

bool RunSession::Open(Options* options) {
  // A reference, not a copy: the seed and frame count that OpenReplay writes through `options` are
  // seen by the checks below.
  const Options& o = *options;
  if (!CheckButtonSources(o)) return false;
  // Before CheckScreenshots, which compares each shot with o.frames: the replay's length must
  // already stand there.
  if (!o.replayFile.empty() && !OpenReplay(options)) return false;
  // The pilot's buttons come in as a script a frame long, set before each frame.
  if (o.autopilot) scripted_ = true;
  if (!o.inputFile.empty() && !OpenScript(o.inputFile)) return false;
  if (!CheckScreenshots(o)) return false;
  if (!o.recordFile.empty() && !PlanRecord(o.recordFile)) return false;
  // Needs shots_ and recordWriting_, which the two steps above fill; moved earlier it would
  // compare nothing.
  if (!CheckNoOverlap(o)) return false;
  // A replay recorded where the player asked for it, a replay played back and a headless run
  // are not the player's games to keep.
  // --defaults runs as designed: it reads and writes nothing of the player's, kept games too.
  keep_ = o.replayFile.empty() && o.recordFile.empty() && !o.headless && !o.defaults;
  return OpenOutputs(o.traceFile);
}

// A run's buttons come from one place: the replay, the input script, the pilot or the player.
bool RunSession::CheckButtonSources(const Options& o) {
  if (!o.replayFile.empty() && (!o.recordFile.empty() || !o.inputFile.empty())) {
    std::fprintf(stderr,
                 "veldrane: --replay plays its own buttons: no --record or --input with it\n");
    return false;
  }
  // --record is not refused here: the pilot's game can be recorded like a player's.
  if (o.autopilot && (!o.replayFile.empty() || !o.inputFile.empty())) {
    std::fprintf(stderr,
                 "veldrane: --autopilot plays its own buttons: no --replay or --input with it\n");
    return false;
  }
  return true;
}

bool RunSession::OpenScript(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (!ReadInput("input script", path, &bytes)) return false;
  std::string error;
  if (!script_.Parse(std::string(bytes.begin(), bytes.end()), &error)) {
    std::fprintf(stderr, "veldrane: %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  // Only after a good parse: this flag is what makes Script() return the script and BeforeFrame
  // move it on.
  scripted_ = true;
  return true;
}

// Each screenshot's frame comes before the run ends, and its file can be written.
bool RunSession::CheckScreenshots(const Options& o) {
  for (const Screenshot& s : o.screenshots) {
    // A negative frame count means no limit. Frames count from 0, so with 100 frames the last is
    // 99 and a shot at 100 is refused.
    if (o.frames >= 0 && s.frame >= o.frames) {
      // o.frames may hold the replay's length or the player's own --frames; stopsEarly_, set by
      // OpenReplay, tells which one the message must name.
      const bool byReplay = !replayPath_.empty() && !stopsEarly_;
      std::fprintf(stderr,
                   "veldrane: --screenshot %lld:%s: frame %lld never comes, the run ends with "
                   "frame %lld (%s %lld frames)\n",
                   static_cast<long long>(s.frame), s.path.c_str(), static_cast<long long>(s.frame),
                   static_cast<long long>(o.frames - 1),
                   byReplay ? "the replay holds" : "--frames runs",
                   static_cast<long long>(o.frames));
      return false;
    }
    std::string why;
    if (!platform::CheckWritable(s.path, &why)) {
      std::fprintf(stderr, "veldrane: cannot write the screenshot %s: %s\n", s.path.c_str(),
                   why.c_str());
      return false;
    }
    shots_.push_back(Shot{s.frame, s.path, false});
  }
  return true;
}

// Where the replay asked for goes: into the file itself, or beside an old one first.
bool RunSession::PlanRecord(const std::string& path) {
  std::string why;
  recordPath_ = path;
  const platform::PathKind kind = platform::KindOf(recordPath_);
  // A path of kind Other skips this check; if it cannot be opened, OpenOutputs reports it.
  if (kind != platform::PathKind::Other && !platform::CheckWritable(recordPath_, &why)) {
    std::fprintf(stderr, "veldrane: cannot write the replay %s: %s\n", recordPath_.c_str(),
                 why.c_str());
    return false;
  }
  // Written in place by default. recordRenameTo_ then stays empty, which is how FinishRecord knows
  // there is nothing to move at the end.
  recordWriting_ = recordPath_;
  if (kind == platform::PathKind::Regular) {
    // The old replay stays whole until the new one is: the new one goes beside it first.
    recordRenameTo_ = platform::ResolvedPath(recordPath_);
    // For a target resolved to /games/a.vrpl the frames go to /games/a.vrpl.part, in the same
    // folder, and FinishRecord renames that over the old file.
    recordWriting_ = recordRenameTo_ + ".part";
  }
  return true;
}

// Only once every check has passed.
bool RunSession::OpenOutputs(const std::string& tracePath) {
  if (!tracePath.empty()) {
    tracePath_ = tracePath;
    std::string why;
    if (!trace_.Open(tracePath_, &why)) {
      std::fprintf(stderr, "veldrane: cannot write the trace %s: %s\n", tracePath_.c_str(),
                   why.c_str());
      return false;
    }
  }
  // Empty for a kept game too: its file name needs the seed, so OpenKept opens it from Start.
  if (!recordPath_.empty()) {
    std::string why;
    if (!record_.Open(recordWriting_, &why)) {
      std::fprintf(stderr, "veldrane: cannot write the replay %s: %s\n", recordWriting_.c_str(),
                   why.c_str());
      return false;
    }
  }
  return true;
}

// Turns the replay into the run's script and writes its seed and length into the options, so that
// the game starts and ends as the recording did.
bool RunSession::OpenReplay(Options* options) {
  replayPath_ = options->replayFile;
  std::vector<uint8_t> bytes;
  if (!ReadInput("replay", replayPath_, &bytes)) return false;
  std::string error;
  if (!ParseReplay(bytes.data(), bytes.size(), &replay_, &error)) {
    std::fprintf(stderr, "veldrane: %s: %s\n", replayPath_.c_str(), error.c_str());
    return false;
  }
  script_.SetFrames(replay_.frames);
  scripted_ = true;
  options->seedGiven = true;
  options->seed = replay_.seed;
  const int64_t length = static_cast<int64_t>(replay_.frames.size());
  // Worked out before options->frames is overwritten below. For a replay of 1200 frames, --frames
  // 500 stops early and stays 500; 5000, or a negative count for no limit, becomes 1200.
  stopsEarly_ = options->frames >= 0 && options->frames < length;
  // Past its last frame a replay holds no buttons to play.
  if (!stopsEarly_) options->frames = length;
  // A replay cut short is still played: this is a notice, not a refusal.
  if (!replay_.complete) {
    std::fprintf(stderr,
                 "veldrane: %s was cut short (its recording did not end cleanly): it plays up to "
                 "its last complete frame, %lld frames\n",
                 replayPath_.c_str(), static_cast<long long>(length));
  }
  return true;
}

// Compares every output with every input, then the outputs with one another. Inputs may share a
// file, since they are only read.
bool RunSession::CheckNoOverlap(const Options& o) {
  struct Named {
    const char* option;
    std::string path;
  };
  std::vector<Named> inputs, outputs;
  if (!o.inputFile.empty()) inputs.push_back({"--input", o.inputFile});
  if (!o.replayFile.empty()) inputs.push_back({"--replay", o.replayFile});
  if (!o.soundFont.empty()) inputs.push_back({"--soundfont", o.soundFont});
  if (!o.traceFile.empty()) outputs.push_back({"--trace", o.traceFile});
  if (!recordPath_.empty()) outputs.push_back({"--record", recordPath_});
  // When an old replay is to be replaced, two files are at stake, the target and its .part, and
  // both must be clear of the others. Without --record both paths are empty and nothing is added.
  if (recordWriting_ != recordPath_) outputs.push_back({"--record", recordWriting_});
  for (const Shot& s : shots_) outputs.push_back({"--screenshot", s.path});

  // Returns false so that the checks below can print and refuse in one statement.
  auto refuse = [](const Named& out, const Named& other) {
    std::fprintf(stderr, "veldrane: %s %s names the same file as %s %s: refusing to overwrite it\n",
                 out.option, out.path.c_str(), other.option, other.path.c_str());
    return false;
  };
  for (size_t i = 0; i < outputs.size(); ++i) {
    const Named& out = outputs[i];
    for (const Named& in : inputs) {
      if (platform::SameRegularFile(out.path, in.path)) return refuse(out, in);
    }
    // Two outputs into one file spoil each other; devices such as /dev/null may be shared, and
    // a later screenshot into the file of an earlier one just replaces it.
    if (platform::KindOf(out.path) == platform::PathKind::Other) continue;
    // Starting at i + 1 looks at each pair once and never compares an output with itself.
    for (size_t j = i + 1; j < outputs.size(); ++j) {
      const Named& other = outputs[j];
      if (platform::KindOf(other.path) == platform::PathKind::Other) continue;
      if (std::string(out.option) == "--screenshot" &&
          std::string(other.option) == "--screenshot") {
        continue;
      }
      // Either test is enough: two paths that reach one regular file, or two that are equal once
      // normalised.
      if (platform::SameRegularFile(out.path, other.path) ||
          platform::NormalPath(out.path) == platform::NormalPath(other.path)) {
        return refuse(other, out);
      }
    }
  }
  return true;
}

// The pointer leads into replay_, so it is good only as long as this session lives.
const ReplaySettings* RunSession::ReplayedSettings() const {
  return !replayPath_.empty() && replay_.hasSettings ? &replay_.settings : nullptr;
}

void RunSession::Start(uint32_t seed, const ReplaySettings& settings) {
  // Before the IsOpen test, because this is what opens record_ for a kept game. The --record file
  // was already opened by OpenOutputs, so one test serves both.
  if (keep_) OpenKept(seed);
  // Without a file encoder_ stays null, and RecordFrame and Finish take that to mean that nothing
  // is recorded.
  if (!record_.IsOpen()) return;
  encoder_ = std::make_unique<ReplayEncoder>(seed, settings);
  // The header at once: a run killed in its first second still leaves a replay of no frames.
  WriteRecord(true);
  // Only a kept game makes room in the folder; with --record keep_ is false and the player's kept
  // games are left alone.
  if (keep_) {
    // The file just begun is the newest: the rotation never takes it.
    std::string why;
    if (!RotateKeptReplays(keptFolder_, KeptReplays, KeptFileName(keptName_), &why)) {
      ReportKeptFailure("cannot make room in " + keptFolder_ + ": " + why);
    }
  }
}

// Picks a free name and opens the file under it. Each failure prints one message and clears keep_,
// leaving record_ unopened, so Start returns and the game runs unrecorded.
void RunSession::OpenKept(uint32_t seed) {
  keptFolder_ = KeptReplayFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  if (keptFolder_.empty()) {
    keep_ = false;
    std::fprintf(stderr,
                 "veldrane: this game is not kept: neither XDG_DATA_HOME nor HOME names a "
                 "folder\n");
    return;
  }
  std::string why;
  std::vector<std::string> names;
  // The folder is made before it is listed, so a first game finds an empty folder and not an
  // error.
  if (!platform::MakeFolders(keptFolder_, &why) ||
      !platform::ListFolder(keptFolder_, &names, &why)) {
    keep_ = false;
    std::fprintf(stderr, "veldrane: this game is not kept in %s: %s (the game plays on)\n",
                 keptFolder_.c_str(), why.c_str());
    return;
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // Stands if the local time cannot be had: it has the same form as a real start, so the file name
  // keeps its shape.
  char when[32] = "1970-01-01_00-00-00";
  if (localtime_r(&now, &local)) std::strftime(when, sizeof when, "%Y-%m-%d_%H-%M-%S", &local);
  keptName_ = KeptName();
  keptName_.when = when;
  keptName_.seed = seed;
  keptName_.part = true;
  // Another game of this second and seed keeps its name; this one takes the next run number.
  for (const std::string& name : names) {
    KeptName other;
    // Ends one above the highest run found, in whatever order the names come: with runs 3 and 1
    // present, 3 raises it to 4 and 1 is then passed over. The score is left out, since games of
    // one start and seed may differ in it.
    if (ParseKeptName(name, &other) && other.when == keptName_.when && other.seed == seed &&
        other.run >= keptName_.run) {
      keptName_.run = other.run + 1;
    }
  }
  recordWriting_ = keptFolder_ + "/" + KeptFileName(keptName_);
  if (!record_.Open(recordWriting_, &why, true)) {
    keep_ = false;
    std::fprintf(stderr,
                 "veldrane: this game is not kept: cannot write %s: %s (the game plays on)\n",
                 recordWriting_.c_str(), why.c_str());
  }
}

// The file's name follows the best score, so that a file cut short by a kill still says it.
void RunSession::RenameKept(bool finished) {
  // The new name is built in a copy, and keptName_ and recordWriting_ change only after the rename
  // has worked. They therefore always name the file as it is on disk, and after a failure the next
  // call tries again from there.
  KeptName next = keptName_;
  next.score = bestScore_;
  next.part = !finished;
  // Most flushes find the same best score and rename nothing. At the end `part` turns false, so
  // the file is renamed even if the score never moved.
  if (next.score == keptName_.score && next.part == keptName_.part) return;
  const std::string to = keptFolder_ + "/" + KeptFileName(next);
  std::string why;
  if (!platform::RenameFile(recordWriting_, to, &why)) {
    ReportKeptFailure("cannot rename " + recordWriting_ + " to " + to + ": " + why);
    return;
  }
  keptName_ = next;
  recordWriting_ = to;
}

// Leaves outputFailed_ alone: the player did not ask for this file, so losing it does not change
// the exit code.
void RunSession::ReportKeptFailure(const std::string& why) {
  if (keptWarned_) return;
  std::fprintf(stderr, "veldrane: this game's replay: %s (the game plays on)\n", why.c_str());
  keptWarned_ = true;
}

// Several shots may want the same frame; one captured picture then serves them all.
bool RunSession::WantsPicture(int64_t t) const {
  for (const Shot& s : shots_) {
    if (s.frame == t) return true;
  }
  return false;
}

// Replaces the whole script by a single frame. pilotFrame_ is created with one element and keeps
// that size, so index 0 always exists.
void RunSession::SetPilotButtons(uint8_t buttons) {
  pilotFrame_[0] = buttons;
  script_.SetFrames(pilotFrame_);
}

void RunSession::BeforeFrame(int64_t t, const Game& game, platform::Host* host) {
  if (scripted_) script_.SetFrame(t);
  // Asked for before the frame runs, since the picture is taken as the frame is presented.
  if (WantsPicture(t)) host->CaptureNextPresent();
  // AfterFrame compares this with the count after the frame to learn whether the game read its
  // buttons.
  readsBefore_ = game.chinput->readCount;
}

bool RunSession::AfterFrame(int64_t t, const Game& game, platform::Host* host) {
  // The host is asked only on frames with a shot. A null picture tells WriteShots that the frame
  // presented nothing.
  const bool presented = WantsPicture(t) && host->TakeCapture(&picture_);
  WriteShots(t, presented ? &picture_ : nullptr);
  // A frame that read no buttons records none.
  const Chinput& input = *game.chinput;
  // lastButtons still holds the buttons of an earlier read when this frame made none. With the
  // count at 7 before and after, 0 is recorded; at 8, the buttons just read.
  RecordFrame(t, game, input.readCount != readsBefore_ ? ButtonBits(input.lastButtons) : 0);
  // After the replay's flush: a frame in the trace is a frame the replay on disk holds, to the
  // last whole second.
  if (trace_.IsOpen()) WriteTrace(t, game);
  // Last, so that the frame where the replay stops matching is itself already in the trace.
  return CheckReplay(t, game);
}

void RunSession::WriteShots(int64_t t, const std::vector<uint8_t>* picture) {
  for (Shot& s : shots_) {
    if (s.frame != t) continue;
    // Set before the write is tried: a failure is reported here, and Finish must not report it
    // again as a frame that never came.
    s.done = true;
    if (!picture) {
      std::fprintf(stderr, "veldrane: no picture was presented in frame %lld for %s\n",
                   static_cast<long long>(t), s.path.c_str());
      continue;
    }
    std::string why;
    if (!platform::WriteFileReplacing(s.path, *picture, &why)) {
      std::fprintf(stderr, "veldrane: cannot write the screenshot %s: %s\n", s.path.c_str(),
                   why.c_str());
      outputFailed_ = true;
    }
  }
}

// Adds one byte of buttons per frame, so it must be called for every frame, including those that
// read none; a skipped one would shift all later frames of the replay.
void RunSession::RecordFrame(int64_t t, const Game& game, uint8_t buttons) {
  if (!encoder_) return;
  encoder_->AddFrame(buttons);
  // Frames count from 0, so t + 1 is the number completed. CheckReplay uses the same test, and the
  // two must stay alike or the checksums would be compared at the wrong frames.
  if ((t + 1) % Replay::CheckInterval == 0) encoder_->AddChecksum(GameChecksum(game));
  // Keeps the highest score seen, so the file's name never goes back to a lower one.
  if (game.score > bestScore_) bestScore_ = game.score;
  // True at frames 39, 79, 119 and so on. The rename comes after the write, so a new score enters
  // the name only once the frames that earned it are written.
  if ((t + 1) % RecordFlushFrames == 0) {
    WriteRecord(true);
    // After a failed write the name is left as it is: the file may not hold the frames behind a
    // newer score.
    if (keep_ && !recordReported_) RenameKept(false);
  }
}

bool RunSession::CheckReplay(int64_t t, const Game& game) {
  if (replayPath_.empty() || (t + 1) % Replay::CheckInterval != 0) return true;
  // Turns the frame into the checksum's index: with an interval of N, frame N - 1 checks entry 0
  // and frame 2N - 1 entry 1.
  const size_t k = static_cast<size_t>((t + 1) / Replay::CheckInterval - 1);
  // Past the last recorded checksum there is nothing to compare: the frame passes but is not
  // counted as matched.
  if (k >= replay_.checksums.size()) return true;
  const uint32_t now = GameChecksum(game);
  if (now != replay_.checksums[k]) {
    std::fprintf(stderr,
                 "veldrane: replay desync at frame %lld: state checksum %08x, recorded %08x\n",
                 static_cast<long long>(t), now, replay_.checksums[k]);
    return false;
  }
  ++checksumsMatched_;
  return true;
}

void RunSession::WriteTrace(int64_t t, const Game& game) {
  const Player& p = *game.player;
  // Room to spare: even with every number at its widest the line stays well under 400 characters.
  // Keep it so when adding fields, because snprintf returns the full length wanted, and that
  // length is passed to Write.
  char line[400];
  const int n = std::snprintf(
      line, sizeof line,
      "t=%lld scene=%d n=%d score=%d hp=%d px=%d py=%d player=%d enemies=%d pshots=%d eshots=%d "
      "items=%d bombs=%d telops=%d\n",
      static_cast<long long>(t), game.scene, game.frameCount, game.score, p.hp, p.trailX[0],
      p.trailY[0], p.active ? 1 : 0, CountActive(game.enemies->records),
      CountActive(game.playerShots->records), CountActive(game.enemyShots->records),
      CountActive(game.items->records), CountActive(game.bombs->records),
      CountActive(game.telops->lines));
  // Each line goes out whole at once, so that whoever follows the trace sees every frame as it
  // ends.
  if (n > 0 && trace_.Write(line, static_cast<size_t>(n)) && trace_.Flush(false)) return;
  // Later frames still try to write, but only the first failure is printed. The flag also keeps
  // Finish from repeating it when the file is closed.
  if (!traceReported_) {
    std::fprintf(stderr, "veldrane: cannot write the trace %s: %s (the game plays on)\n",
                 tracePath_.c_str(), trace_.Error().c_str());
    traceReported_ = true;
    outputFailed_ = true;
  }
}

void RunSession::WriteRecord(bool sync) {
  // A reference to the encoder's own buffer, so that clearing it below empties the encoder too.
  std::vector<uint8_t>& pending = encoder_->Pending();
  const bool ok = record_.Write(pending.data(), pending.size()) && record_.Flush(sync);
  // Cleared even after a failure: the bytes are not tried again, and the buffer does not grow for
  // the rest of the game.
  pending.clear();
  if (!ok) ReportRecordFailure();
}

void RunSession::ReportRecordFailure() {
  if (keep_) {
    // For a kept game this flag stops any further renaming, so the file keeps its .part name to
    // the end.
    recordReported_ = true;
    ReportKeptFailure("cannot write " + recordWriting_ + ": " + record_.Error());
    return;
  }
  if (recordReported_) return;
  std::fprintf(stderr, "veldrane: cannot write the replay %s: %s\n", recordWriting_.c_str(),
               record_.Error().c_str());
  recordReported_ = true;
  outputFailed_ = true;
}

// Finishes the outputs first and judges the run after, since closing them can still raise
// outputFailed_.
int RunSession::Finish(int64_t frames, End end, int signal) {
  if (end == End::Signal) {
    std::fprintf(stderr, "veldrane: stopped by %s after %lld frames\n", SignalName(signal),
                 static_cast<long long>(frames));
  }
  if (encoder_) FinishRecord();
  // Close runs even if an earlier failure was reported; traceReported_ only silences a second
  // message.
  if (trace_.IsOpen() && !trace_.Close() && !traceReported_) {
    std::fprintf(stderr, "veldrane: cannot write the trace %s: %s\n", tracePath_.c_str(),
                 trace_.Error().c_str());
    outputFailed_ = true;
  }
  for (const Shot& s : shots_) {
    if (s.done) continue;
    std::fprintf(stderr,
                 "veldrane: no screenshot %s: the run ended after %lld frames, before frame %lld\n",
                 s.path.c_str(), static_cast<long long>(frames), static_cast<long long>(s.frame));
    outputFailed_ = true;
  }
  // ReportReplay is called only for a replay that has not already failed a checksum, so it never
  // says "verified" after a desync.
  const bool desync =
      end == End::Desync || (!replayPath_.empty() && !ReportReplay(frames, end, signal));
  // The gravest result wins: a desync hides a failed output, and a failed output hides the signal.
  // A clean stop by SIGINT, number 2, gives 130.
  if (desync) return ExitDesync;
  if (outputFailed_) return ExitOutputFailed;
  if (end == End::Signal) return 128 + signal;
  return 0;
}

// The replay's last bytes, and the file moved to its name or left where it says what it holds.
void RunSession::FinishRecord() {
  // Leaves its closing bytes in the encoder's pending buffer, so the write must follow it and the
  // close must follow the write.
  encoder_->Finish();
  WriteRecord(true);
  // Closing can bring up an error the writes did not show, so recordReported_ is final only after
  // this line.
  if (!record_.Close()) ReportRecordFailure();
  if (keep_) {
    // A file that could not be written whole stays a .part: it is cut short.
    if (!recordReported_) RenameKept(true);
  } else if (recordReported_) {
    // The rename is skipped after a failed write, so that an incomplete recording does not replace
    // the whole one already there.
    if (!recordRenameTo_.empty()) {
      std::fprintf(stderr,
                   "veldrane: %s is left as it was; %s holds the game as far as it could be "
                   "written\n",
                   recordRenameTo_.c_str(), recordWriting_.c_str());
    } else {
      std::fprintf(stderr, "veldrane: %s holds the game as far as it could be written\n",
                   recordWriting_.c_str());
    }
  } else if (!recordRenameTo_.empty()) {
    std::string why;
    if (!platform::RenameFile(recordWriting_, recordRenameTo_, &why)) {
      std::fprintf(stderr, "veldrane: cannot replace the replay %s by %s: %s\n",
                   recordRenameTo_.c_str(), recordWriting_.c_str(), why.c_str());
      outputFailed_ = true;
    }
  }
}

// How far the replay played back verified, after a run that did not desync. False when the game
// ended before the replay did: that is a desync too.
bool RunSession::ReportReplay(int64_t frames, End end, int signal) const {
  const int64_t length = static_cast<int64_t>(replay_.frames.size());
  const char* cut = replay_.complete ? "" : " (the file was cut short)";
  // The whole replay was played, so it counts as verified however the loop ended.
  if (frames >= length) {
    std::printf("replay verified: %lld frames, %zu checksums%s\n", static_cast<long long>(frames),
                checksumsMatched_, cut);
  } else if (end == End::GameQuit) {
    std::fprintf(stderr,
                 "veldrane: the game ended in frame %lld, before the replay's %lld frames\n",
                 static_cast<long long>(frames), static_cast<long long>(length));
    return false;
  } else {
    // Only three ends are left here: GameQuit was handled above, and Finish does not call this
    // after Desync. The last case is therefore a signal.
    const char* by = end == End::Frames       ? "--frames"
                     : end == End::PlayerQuit ? "the player"
                                              : SignalName(signal);
    std::printf(
        "replay verified for its first %lld of %lld frames, %zu checksums (stopped by %s)%s\n",
        static_cast<long long>(frames), static_cast<long long>(length), checksumsMatched_, by, cut);
  }
  return true;
}
