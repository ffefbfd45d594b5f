// veldrane_stagec: compiles a stage source into the game's stage data, and lists any stage data
// as one line per event with its frame (the listing compiles back into the same bytes).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "StageCompiler.h"
#include "StageFormat.h"

namespace {

// Runs one of two commands, reading the input whole into memory first. The compile command passes
// source text to stagec::Compile and writes the resulting bytes, while dump passes raw bytes to
// stagec::Dump and prints its listing. Files are opened in binary mode, so no byte of stage data
// is altered by line-ending translation. Exit status is 0 on success, 1 when a command fails and 2
// when the command line is wrong.
bool ReadAll(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

int Usage(const char* program) {
  std::fprintf(stderr,
               "usage: %s compile SOURCE OUTPUT   compile a stage source into stage data\n"
               "       %s dump FILE               list stage data, one event a line\n",
               program, program);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage(argv[0]);
  const std::string verb = argv[1];
  // The argument count is part of the match, so a known verb with too few or too many arguments
  // falls through to the usage text.
  if (verb == "compile" && argc == 4) {
    std::string source;
    if (!ReadAll(argv[2], &source)) {
      std::fprintf(stderr, "veldrane_stagec: cannot read %s\n", argv[2]);
      return 1;
    }
    stagec::CompiledStage stage;
    std::string error;
    if (!stagec::Compile(source, argv[2], &stage, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    // Opened only after compiling has succeeded, because truncation would otherwise destroy the
    // previous output on a mere source error.
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(stage.bytes.data()),
              static_cast<std::streamsize>(stage.bytes.size()));
    // Closing flushes the buffer, so a full disk may show only here; the stream must be tested
    // after this call.
    out.close();
    if (!out) {
      std::fprintf(stderr, "veldrane_stagec: cannot write %s\n", argv[3]);
      std::remove(argv[3]);
      return 1;
    }
    return 0;
  }
  if (verb == "dump" && argc == 3) {
    std::string bytes;
    if (!ReadAll(argv[2], &bytes)) {
      std::fprintf(stderr, "veldrane_stagec: cannot read %s\n", argv[2]);
      return 1;
    }
    const std::string listing =
        stagec::Dump(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    std::fwrite(listing.data(), 1, listing.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  return Usage(argv[0]);
}
