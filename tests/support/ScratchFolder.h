// A folder of a test's own, made fresh in the working folder and removed with all it holds, and
// whole files read and written for what a test puts there or checks.
#pragma once

#include <string>

namespace testing_support {

// Makes PREFIX-XXXXXX in the working folder and returns its name; empty when it cannot.
std::string MakeScratchFolder(const std::string& prefix);
// Removes the folder and everything below it; false when anything stays.
bool RemoveScratchFolder(const std::string& folder);

// The file's bytes; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);
// Replaces the file with `bytes`.
void WriteWholeFile(const std::string& path, const std::string& bytes);

}  // namespace testing_support
