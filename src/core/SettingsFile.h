// Where the player's settings are kept and how they get there: the folder
// $XDG_CONFIG_HOME/veldrane (or ~/.config/veldrane) holds settings.ini and the player's own
// gamepad mappings, gamecontrollerdb.txt. The file is read once at start-up and replaced whole
// (a temporary file beside it, synced, renamed over it) whenever what the game would write
// differs from what it holds, so a crash or a full disk never leaves half a file. Every failure
// is one line on stderr, each kind said once; the game never stops for one.
#pragma once

#include <string>

#include "core/Settings.h"

// The settings folder for these values of XDG_CONFIG_HOME and HOME (either may be null). A
// relative XDG_CONFIG_HOME does not count, as the XDG rules say. Empty, with the reason, when
// neither gives a folder.
std::string SettingsFolder(const char* xdgConfigHome, const char* home, std::string* why);

class SettingsFile {
 public:
  static constexpr const char* FileName = "settings.ini";
  static constexpr const char* PadMappingsName = "gamecontrollerdb.txt";
  // A larger file is no settings file: refused, and the designed settings stand.
  static constexpr size_t MaxBytes = 64u << 10;

  // Finds the folder from the environment; false, with the warning printed, when there is none.
  bool Locate();
  // The folder to use instead of the environment's (tests).
  void SetFolder(const std::string& folder) { folder_ = folder; }

  const std::string& Folder() const { return folder_; }
  std::string Path() const { return folder_ + "/" + FileName; }
  std::string PadMappingsPath() const { return folder_ + "/" + PadMappingsName; }

  // Reads the file over `settings`: the designed values stand for whatever it does not give.
  // A file that cannot be read, or parts of it that cannot, are one line on stderr.
  void Load(Settings* settings);
  // Writes `settings` unless the file already holds exactly that text. False when the write
  // failed (said on stderr the first time only).
  bool Save(const Settings& settings);

 private:
  std::string folder_;
  std::string onDisk_;  // the file's text as last read or written
  bool knownOnDisk_ = false;
  bool wasMissing_ = false;
  bool saveReported_ = false;
};
