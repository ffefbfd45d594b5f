// The files a run writes (trace, screenshots, replays): every write and every close is checked,
// and a file that is replaced keeps its old content until the new one is whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace platform {

enum class PathKind { Missing, Regular, Directory, Other };

// What a path names, following symbolic links.
PathKind KindOf(const std::string& path);

// True when both paths name one existing regular file, through links of either kind.
bool SameRegularFile(const std::string& a, const std::string& b);

// The file a path ends at once its links are followed; the path itself when it names nothing.
std::string ResolvedPath(const std::string& path);

// The path with its folder made absolute and free of links and dots, the name itself kept: two
// names of one file yet to be made give the same text.
std::string NormalPath(const std::string& path);

// Whether a file could be written under `path` before anything is: it is no folder, and a file
// that does not exist yet can be made in its folder. False with the reason.
bool CheckWritable(const std::string& path, std::string* why);

// `bytes` become the whole content of `path`. A regular file, or one not there yet, is written
// to a temporary file beside it and renamed over it, so a failed write leaves the old content
// as it was and no half file; anything else (a device, a FIFO) is written directly.
bool WriteFileReplacing(const std::string& path, const std::vector<uint8_t>& bytes,
                        std::string* why);

// Renames `from` to `to` in one step, and asks that the rename reach the disk.
bool RenameFile(const std::string& from, const std::string& to, std::string* why);

// Makes the folder `path` names, and every missing folder above it, readable by the user alone
// (as the user's data folders are made). True when it is a folder at the end.
bool MakeFolders(const std::string& path, std::string* why);

// The names in a folder, "." and ".." left out, in no particular order.
bool ListFolder(const std::string& path, std::vector<std::string>* names, std::string* why);

bool RemoveFile(const std::string& path, std::string* why);

// A file written piece by piece. The first failure is kept with its reason and every write after
// it is dropped, so that the caller reports it once and the game goes on.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the file, or empties it; with `mustBeNew`, refuses one that is there already.
  bool Open(const std::string& path, std::string* why, bool mustBeNew = false);
  bool IsOpen() const { return file_ != nullptr; }
  bool Write(const void* data, size_t size);
  // Hands what is buffered to the system, and with `sync` on to the disk (regular files only).
  bool Flush(bool sync);
  // Flushes and closes; false when that, or any write before it, failed.
  bool Close();

  bool Failed() const { return !error_.empty(); }
  const std::string& Error() const { return error_; }

 private:
  bool Fail();

  std::FILE* file_ = nullptr;
  bool regular_ = false;
  std::string error_;
};

}  // namespace platform
