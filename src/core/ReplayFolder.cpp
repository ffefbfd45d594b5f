// The kept replays' folder: names, rotation and the listing.
#include "core/ReplayFolder.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>

#include "core/Replay.h"
#include "platform/OutputFile.h"
#include "platform/Resources.h"

namespace {

// Names, lists and prunes the kept replays, using the file name as the index: time, run, seed and
// score are read from it, not from the contents. KeptFileName writes such a name and ParseKeptName
// takes it apart again, so the two must change together. KeptAmong drops the names that do not
// parse and sorts the rest, and both the rotation and the listing build on that order. Nothing is
// remembered between calls; the folder is read anew each time.
constexpr const char* Extension = ".vrpl";
constexpr const char* PartExtension = ".vrpl.part";

bool EndsWith(const std::string& s, const std::string& end) {
  // The length test comes first, since the subtraction would wrap for a name shorter than the
  // ending.
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Digits at `*at` (at most `most` of them, at least one), read into `*value`.
bool ReadNumber(const std::string& s, size_t* at, size_t most, uint64_t* value) {
  // The limit on digits keeps `v` from overflowing; the callers ask for 18 at most.
  size_t i = *at;
  uint64_t v = 0;
  while (i < s.size() && i - *at < most && std::isdigit(static_cast<unsigned char>(s[i]))) {
    v = v * 10 + static_cast<uint64_t>(s[i] - '0');
    ++i;
  }
  // A number with more digits than allowed fails as a whole instead of being split. On failure
  // `*at` and `*value` stay untouched.
  if (i == *at || (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))) return false;
  *at = i;
  *value = v;
  return true;
}

// Moves `*at` past the text only on a match, so a failed try can be followed by another at the
// same place.
bool Literal(const std::string& s, size_t* at, const char* text) {
  const std::string t = text;
  if (s.compare(*at, t.size(), t) != 0) return false;
  *at += t.size();
  return true;
}

struct Kept {
  std::string file;
  KeptName name;
};

// The game's own files among `fileNames`, newest first.
std::vector<Kept> KeptAmong(const std::vector<std::string>& fileNames) {
  std::vector<Kept> kept;
  for (const std::string& f : fileNames) {
    Kept k{f, {}};
    // Names of any other form are dropped here, which also keeps the rotation from ever removing
    // such files.
    if (ParseKeptName(f, &k.name)) kept.push_back(k);
  }
  std::sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
    if (a.name.NewerThan(b.name)) return true;
    if (b.name.NewerThan(a.name)) return false;
    // The file name breaks ties of time and run, so the order does not depend on how the folder
    // was listed.
    return a.file < b.file;
  });
  return kept;
}

// The index of the best-scoring one in a newest-first list: of equal scores the newest.
size_t Best(const std::vector<Kept>& kept) {
  // An empty list gives 0 as well, which is no valid index, so callers test for that first.
  size_t best = 0;
  for (size_t i = 1; i < kept.size(); ++i) {
    if (kept[i].name.score > kept[best].name.score) best = i;
  }
  return best;
}

}  // namespace

bool KeptName::NewerThan(const KeptName& other) const {
  // The time has a fixed width with the largest unit first, so comparing text compares time. The
  // run is compared as a number, which puts 10 after 9.
  if (when != other.when) return when > other.when;
  return run > other.run;
}

// Only absolute paths are taken; a relative or empty `dataHome` falls through to `home`. An empty
// result means that there is no folder to use.
std::string KeptReplayFolder(const char* dataHome, const char* home) {
  if (dataHome && dataHome[0] == '/') return std::string(dataHome) + "/veldrane/replays";
  if (home && home[0] == '/') return std::string(home) + "/.local/share/veldrane/replays";
  return std::string();
}

std::string KeptFileName(const KeptName& name) {
  char score[32];
  std::snprintf(score, sizeof score, "%06" PRId64, name.score);
  std::string s = name.when;
  // Run 1 is left out. Run 2, seed 7 and score 1234 add "-2_seed-7_score-001234" to the time.
  if (name.run > 1) s += "-" + std::to_string(name.run);
  s += "_seed-" + std::to_string(name.seed) + "_score-" + score;
  return s + (name.part ? PartExtension : Extension);
}

bool ParseKeptName(const std::string& fileName, KeptName* out) {
  KeptName n;
  n.part = EndsWith(fileName, PartExtension);
  // A name ending in ".vrpl.part" does not end in ".vrpl", so the two kinds cannot be confused.
  if (!n.part && !EndsWith(fileName, Extension)) return false;
  const std::string s =
      fileName.substr(0, fileName.size() - std::string(n.part ? PartExtension : Extension).size());
  // YYYY-MM-DD_hh-mm-ss
  static const char Shape[] = "0000-00-00_00-00-00";
  if (s.size() < sizeof Shape - 1) return false;
  for (size_t i = 0; i + 1 < sizeof Shape; ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(s[i])) != 0;
    // A '0' in the shape stands for any digit, other characters for themselves. Only the form is
    // checked, not whether the month or hour exists.
    if (Shape[i] == '0' ? !digit : s[i] != Shape[i]) return false;
  }
  n.when = s.substr(0, sizeof Shape - 1);
  size_t at = sizeof Shape - 1;
  uint64_t v = 0;
  if (Literal(s, &at, "-")) {
    // A written 0 or 1 is refused, as KeptFileName never writes one. Nine digits always fit the
    // 32-bit run.
    if (!ReadNumber(s, &at, 9, &v) || v < 2) return false;
    n.run = static_cast<uint32_t>(v);
  }
  // Ten digits can exceed 32 bits, hence the comparison before the cast.
  if (!Literal(s, &at, "_seed-") || !ReadNumber(s, &at, 10, &v) || v > UINT32_MAX) return false;
  n.seed = static_cast<uint32_t>(v);
  // Eighteen digits fit a signed 64-bit score, and nothing may follow them.
  if (!Literal(s, &at, "_score-") || !ReadNumber(s, &at, 18, &v) || at != s.size()) return false;
  n.score = static_cast<int64_t>(v);
  *out = n;
  return true;
}

std::vector<std::string> KeptToRemove(const std::vector<std::string>& fileNames, size_t keep,
                                      const std::string& writing) {
  const std::vector<Kept> kept = KeptAmong(fileNames);
  std::vector<std::string> remove;
  if (kept.empty()) return remove;
  const size_t best = Best(kept);
  // Skips the `keep` newest, then spares the best score and the file being written. With `keep` 3
  // and five files, indexes 3 and 4 are candidates; if 4 is the best, only 3 goes. The folder can
  // thus hold up to two more than `keep`.
  for (size_t i = keep; i < kept.size(); ++i) {
    if (i != best && kept[i].file != writing) remove.push_back(kept[i].file);
  }
  return remove;
}

bool RotateKeptReplays(const std::string& folder, size_t keep, const std::string& writing,
                       std::string* why) {
  std::vector<std::string> names;
  if (!platform::ListFolder(folder, &names, why)) return false;
  // Only files count: a folder of such a name is none of the game's.
  names.erase(std::remove_if(names.begin(), names.end(),
                             [&](const std::string& name) {
                               return platform::KindOf(folder + "/" + name) !=
                                      platform::PathKind::Regular;
                             }),
              names.end());
  bool ok = true;
  for (const std::string& name : KeptToRemove(names, keep, writing)) {
    std::string error;
    // A failure does not stop the loop: the other files are still removed, and `*why` keeps the
    // first error.
    if (!platform::RemoveFile(folder + "/" + name, &error) && ok) {
      *why = "cannot remove " + name + ": " + error;
      ok = false;
    }
  }
  return ok;
}

bool PrintKeptReplays(const std::string& folder, std::FILE* out, std::string* why) {
  std::vector<std::string> names;
  // A folder not there yet counts as an empty list, not as a failure.
  if (platform::KindOf(folder) == platform::PathKind::Missing) {
    std::fprintf(out, "No games kept yet in %s\n", folder.c_str());
    return true;
  }
  if (!platform::ListFolder(folder, &names, why)) return false;
  const std::vector<Kept> kept = KeptAmong(names);
  if (kept.empty()) {
    std::fprintf(out, "No games kept yet in %s\n", folder.c_str());
    return true;
  }
  std::fprintf(out, "%zu game%s kept in %s, newest first (play one with --replay FOLDER/FILE):\n",
               kept.size(), kept.size() == 1 ? "" : "s", folder.c_str());
  std::fprintf(out, "%-19s  %8s  %8s  %-10s  %-9s  %s\n", "date", "score", "frames", "seed",
               "state", "file");
  const size_t best = Best(kept);
  for (size_t i = 0; i < kept.size(); ++i) {
    const Kept& k = kept[i];
    std::string date = k.name.when;
    // ParseKeptName has fixed these positions: 10 holds the underscore, 13 and 16 the dashes of
    // the time.
    date[10] = ' ';
    date[13] = date[16] = ':';
    std::vector<uint8_t> bytes;
    std::string error;
    Replay replay;
    std::string frames = "?";
    std::string state;
    // A file that cannot be read or parsed still gets its row, with "?" for the frames and the
    // error as its state. Its date, score and seed come from the name.
    if (!platform::ReadRegularFile((folder + "/" + k.file).c_str(), 16u << 20, &bytes, &error) ||
        !ParseReplay(bytes.data(), bytes.size(), &replay, &error)) {
      state = "unreadable (" + error + ")";
    } else {
      frames = std::to_string(replay.frames.size());
      state = replay.complete ? "whole" : "cut short";
    }
    std::fprintf(out, "%-19s  %8" PRId64 "  %8s  %-10u  %-9s  %s%s\n", date.c_str(), k.name.score,
                 frames.c_str(), k.name.seed, state.c_str(), k.file.c_str(),
                 i == best ? "  (best)" : "");
  }
  return true;
}
