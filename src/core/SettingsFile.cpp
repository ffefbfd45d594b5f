// The settings file on disk: found through the XDG variables, read bounded, replaced whole.
#include "core/SettingsFile.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/OutputFile.h"
#include "platform/Resources.h"

// Settings go from disk to the game in Load and back in Save, and the folder must be set by Locate
// or SetFolder before either, since Path builds on it. Load keeps the exact text it read in
// onDisk_, and Save compares its new text with that, so unchanged settings cost no write. Failures
// are printed and reported by return value or left as the values already in place.
std::string SettingsFolder(const char* xdgConfigHome, const char* home, std::string* why) {
  if (xdgConfigHome && xdgConfigHome[0] == '/') return std::string(xdgConfigHome) + "/veldrane";
  if (home && home[0] != '\0') {
    std::string folder = home;
    // A HOME of "/" gives "/.config/veldrane", without a doubled slash.
    if (folder.back() != '/') folder += '/';
    return folder + ".config/veldrane";
  }
  *why = xdgConfigHome && xdgConfigHome[0] != '\0'
             ? "XDG_CONFIG_HOME is no absolute path and HOME is not set"
             : "neither XDG_CONFIG_HOME nor HOME is set";
  return std::string();
}

bool SettingsFile::Locate() {
  std::string why;
  folder_ = SettingsFolder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"), &why);
  if (folder_.empty()) {
    std::fprintf(stderr, "veldrane: no settings are read or kept: %s\n", why.c_str());
    return false;
  }
  return true;
}

void SettingsFile::Load(Settings* settings) {
  const std::string path = Path();
  // Cleared before reading, so after a failed read Save cannot skip its write by comparing with
  // older text.
  knownOnDisk_ = false;
  wasMissing_ = false;
  // A folder that is no folder makes the file missing too; the first write then says why.
  if (platform::KindOf(path) == platform::PathKind::Missing) {
    wasMissing_ = true;
    return;
  }
  std::vector<uint8_t> bytes;
  std::string why;
  if (!platform::ReadRegularFile(path.c_str(), MaxBytes, &bytes, &why)) {
    std::fprintf(stderr, "veldrane: cannot read the settings %s: %s; the designed settings stand\n",
                 path.c_str(), why.c_str());
    return;
  }
  // The raw text is kept, not the parsed values: a hand-edited file whose values match but whose
  // layout differs is still rewritten by the next Save.
  onDisk_.assign(bytes.begin(), bytes.end());
  knownOnDisk_ = true;
  SettingsProblems problems;
  ParseSettings(onDisk_.data(), onDisk_.size(), settings, &problems);
  if (problems.count > 0) {
    std::fprintf(stderr, "veldrane: %s: %s; the designed value stands for each\n", path.c_str(),
                 problems.Summary().c_str());
  }
}

bool SettingsFile::Save(const Settings& settings) {
  const std::string text = FormatSettings(settings);
  if (knownOnDisk_ && text == onDisk_) return true;
  const std::string path = Path();
  std::string why;
  if (!platform::MakeFolders(folder_, &why)) {
    why = "the folder " + folder_ + " cannot be made: " + why;
  } else if (platform::WriteFileReplacing(path, std::vector<uint8_t>(text.begin(), text.end()),
                                          &why)) {
    // Remembered only once the write succeeded; after a failure the next Save tries again.
    onDisk_ = text;
    knownOnDisk_ = true;
    if (wasMissing_) {
      std::fprintf(stderr, "veldrane: there were no settings yet; they are kept in %s\n",
                   path.c_str());
      wasMissing_ = false;
    }
    return true;
  }
  // Never reset, so later failures show only in the return value, even when their cause differs.
  if (!saveReported_) {
    std::fprintf(stderr, "veldrane: cannot keep the settings in %s: %s (the game plays on)\n",
                 path.c_str(), why.c_str());
    saveReported_ = true;
  }
  return false;
}
