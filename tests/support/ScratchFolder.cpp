// Scratch folders and whole files for the tests.
#include "support/ScratchFolder.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace testing_support {

// Wraps mkdtemp, the filesystem library and file streams so that making, removing and reading
// report failure through their result. mkdtemp writes its chosen letters over the six X's, so the
// pattern has to be a writable string.
std::string MakeScratchFolder(const std::string& prefix) {
  std::string pattern = prefix + "-XXXXXX";
  return mkdtemp(&pattern[0]) ? pattern : std::string();
}

bool RemoveScratchFolder(const std::string& folder) {
  std::error_code error;
  std::filesystem::remove_all(folder, error);
  // symlink_status does not follow links, so a dangling link left under this name still counts as
  // staying.
  return !error && !std::filesystem::exists(std::filesystem::symlink_status(folder));
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace testing_support
