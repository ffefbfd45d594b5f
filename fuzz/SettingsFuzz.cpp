// Fuzzes the settings file's parser (through inih). Whatever the bytes, every value that comes
// out is one the game can use, and the file the game writes from them reads back the same with
// no problem at all.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/Settings.h"

namespace {

// Ends the process on a broken rule, which the fuzzer records as a crash; unlike assert, it still
// works when NDEBUG is defined.
void Check(bool condition) {
  if (!condition) std::abort();
}

bool InRange(int32_t v, int32_t min, int32_t max) {
  return v >= min && v <= max;
}

// Holds for rejected input too, since the caller runs it without asking whether the parse met
// problems.
void CheckUsable(const Settings& s) {
  Check(InRange(s.option.difficulty, 0, 2));
  Check(InRange(s.option.screenMode, 0, 2));
  Check(s.option.soundOn <= 1 && s.option.musicOn <= 1 && s.option.effectsOn <= 1);
  // No input may change the frame wait: it has to be 1 after every parse.
  Check(s.option.frameWait == 1);
  Check(InRange(s.windowScale, Settings::MinWindowScale, Settings::MaxWindowScale));
  Check(s.fullScreenScaling == FullScreenScaling::Whole ||
        s.fullScreenScaling == FullScreenScaling::Fill);
  Check(InRange(s.soundVolume, 0, Settings::MaxVolume));
  Check(InRange(s.musicVolume, 0, Settings::MaxVolume));
  for (const std::string& key : s.keys) {
    Check(!key.empty() && key.size() <= 32);
    // Where char is signed, a byte such as 0xC3 is negative and fails the lower bound; where it is
    // unsigned, it fails the upper one.
    for (char c : key) Check(c >= 0x20 && c <= 0x7E);
  }
}

// Flattens the settings into one string so that two sets can be compared at once. frameWait is
// left out because CheckUsable already pins it to 1. A new setting has to be added here, or the
// round trip won't notice its loss.
std::string Describe(const Settings& s) {
  std::string d = std::to_string(s.option.difficulty) + " " + std::to_string(s.option.screenMode) +
                  " " + std::to_string(s.option.soundOn) + " " + std::to_string(s.option.musicOn) +
                  " " + std::to_string(s.option.effectsOn) + " " + std::to_string(s.windowScale) +
                  " " + std::to_string(static_cast<int>(s.fullScreenScaling)) + " " +
                  std::to_string(s.soundVolume) + " " + std::to_string(s.musicVolume);
  for (const std::string& key : s.keys) d += "|" + key;
  return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Settings settings;
  SettingsProblems problems;
  ParseSettings(reinterpret_cast<const char*>(data), size, &settings, &problems);
  CheckUsable(settings);
  Check(problems.messages.size() <= SettingsProblems::MaxKept);
  // count goes on past the cap while messages stops there: with MaxKept + 3 problems, MaxKept
  // messages are kept.
  Check(problems.messages.size() == std::min(problems.count, SettingsProblems::MaxKept));
  Check(problems.Summary().empty() == (problems.count == 0));
  Check(problems.Summary().find('\n') == std::string::npos);

  const std::string written = FormatSettings(settings);
  Settings back;
  SettingsProblems none;
  ParseSettings(written.data(), written.size(), &back, &none);
  // Needed beside the comparison below: a rejected value that happens to equal what a fresh
  // Settings holds would still compare equal.
  Check(none.count == 0);
  Check(Describe(back) == Describe(settings));
  return 0;
}
