// The folder where every game played is kept as a replay: where it is, how its files are named,
// which of them stay, and the list --replays prints.
//
// A kept replay is named after its start, its seed and the best score of its run:
//   2026-12-18_21-40-05_seed-12345_score-004560.vrpl
// A second run started in the same second with the same seed is "21-40-05-2", and so on. While
// the game goes on the file is a ".vrpl.part", renamed as the best score grows; one left by a
// crash or a kill stays a .part, counts as a game and plays up to its last complete frame.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct KeptName {
  std::string when;  // "YYYY-MM-DD_hh-mm-ss", local time
  uint32_t run = 1;  // 2 and up for a later run of the same second and seed
  uint32_t seed = 0;
  int64_t score = 0;
  bool part = false;  // still being written, or cut short

  // Newest first: by start, then by run.
  bool NewerThan(const KeptName& other) const;
};

// How many kept replays stay besides the best-scoring one.
constexpr size_t KeptReplays = 20;

// $XDG_DATA_HOME/veldrane/replays, or $HOME/.local/share/veldrane/replays when XDG_DATA_HOME
// is unset, empty or relative. Empty when neither gives an absolute folder.
std::string KeptReplayFolder(const char* dataHome, const char* home);

std::string KeptFileName(const KeptName& name);
// False for any name the game did not make: such files are never touched.
bool ParseKeptName(const std::string& fileName, KeptName* out);

// Of the kept files among `fileNames`, the ones to remove: all but the `keep` newest and the
// best-scoring one (of equal best scores the newest). `writing` is never among them.
std::vector<std::string> KeptToRemove(const std::vector<std::string>& fileNames, size_t keep,
                                      const std::string& writing);

// Removes from `folder` what KeptToRemove names among its files. False with the first
// failure's reason; the others are still removed.
bool RotateKeptReplays(const std::string& folder, size_t keep, const std::string& writing,
                       std::string* why);

// The kept replays of `folder`, newest first: date, score, frames, seed, whether cut short, and
// which one is the best. False with the reason when the folder cannot be read (a folder not
// made yet holds none).
bool PrintKeptReplays(const std::string& folder, std::FILE* out, std::string* why);
