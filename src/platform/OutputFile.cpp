// Checked output files: streams, whole-file replacement through a temporary file, and the
// questions asked of a path before play.
#include "platform/OutputFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// Replaces whole files by filling a temporary file in the folder of the link-resolved target and
// renaming it over that target, writes devices directly, and keeps a stdio stream for output that
// grows piece by piece. A path is first sorted by kind, then split into folder and name for the
// temporary file and the folder sync. Reasons for failure travel in errno, so it is read or saved
// before another call can overwrite it. The stream stores its first reason as text, and that text
// being non-empty is what marks it failed.
std::string ErrorText(int error) {
  return error != 0 ? std::strerror(error) : "the write failed";
}

// "a/b.txt" gives "a" and "b.txt", "/b.txt" gives "/" and "b.txt", and a bare "b.txt" gets "." as
// its folder. A trailing slash leaves the name empty.
void SplitPath(const std::string& path, std::string* dir, std::string* name) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    *dir = ".";
    *name = path;
  } else {
    *dir = slash == 0 ? "/" : path.substr(0, slash);
    *name = path.substr(slash + 1);
  }
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of 0 bytes sets no errno, and the callers build their reason from it.
      if (n == 0) errno = ENOSPC;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// A rename only lasts a crash once the folder holding it is on the disk too; failing that costs
// nothing worse than before, so it goes unreported.
void SyncFolderOf(const std::string& path) {
  std::string dir, name;
  SplitPath(path, &dir, &name);
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

bool WriteDevice(const std::string& path, const std::vector<uint8_t>& bytes, std::string* why) {
  // O_NONBLOCK: a FIFO without a reader is refused at once instead of hanging the game.
  const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *why = ErrorText(errno);
    return false;
  }
  // With the flag left on, a full pipe would fail with EAGAIN, which WriteAll takes for an error
  // instead of waiting.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  const bool written = WriteAll(fd, bytes.data(), bytes.size());
  // Saved because close may overwrite it.
  const int writeError = errno;
  const bool closed = close(fd) == 0;
  if (!written || !closed) {
    *why = ErrorText(!written ? writeError : errno);
    return false;
  }
  return true;
}

}  // namespace

std::string ResolvedPath(const std::string& path) {
  char buffer[PATH_MAX];
  return realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

PathKind KindOf(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return PathKind::Missing;
  if (S_ISREG(st.st_mode)) return PathKind::Regular;
  if (S_ISDIR(st.st_mode)) return PathKind::Directory;
  return PathKind::Other;
}

bool SameRegularFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && S_ISREG(sa.st_mode) &&
         S_ISREG(sb.st_mode) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string NormalPath(const std::string& path) {
  std::string dir, name;
  SplitPath(path, &dir, &name);
  const std::string folder = ResolvedPath(dir);
  // The root already ends in a slash; joining it like the others would give "//name".
  return folder == "/" ? "/" + name : folder + "/" + name;
}

bool CheckWritable(const std::string& path, std::string* why) {
  switch (KindOf(path)) {
    case PathKind::Directory:
      *why = "is a folder";
      return false;
    case PathKind::Other:
      if (access(path.c_str(), W_OK) == 0) return true;
      *why = ErrorText(errno);
      return false;
    case PathKind::Regular:
    case PathKind::Missing:
      break;
  }
  // A new file, or the temporary one that replaces the old, is made in the folder.
  std::string dir, name;
  // Links are followed first, because the temporary file goes into the folder of the real file,
  // not that of the link.
  SplitPath(ResolvedPath(path), &dir, &name);
  if (name.empty()) {
    *why = "names no file";
    return false;
  }
  if (KindOf(dir) != PathKind::Directory) {
    *why = "its folder " + dir + " does not exist";
    return false;
  }
  if (access(dir.c_str(), W_OK | X_OK) != 0) {
    *why = "its folder " + dir + " cannot be written: " + ErrorText(errno);
    return false;
  }
  return true;
}

bool WriteFileReplacing(const std::string& path, const std::vector<uint8_t>& bytes,
                        std::string* why) {
  const PathKind kind = KindOf(path);
  if (kind == PathKind::Directory) {
    *why = "is a folder";
    return false;
  }
  if (kind == PathKind::Other) return WriteDevice(path, bytes, why);

  // rename replaces a link itself, not what it points at, so the link is resolved to survive.
  const std::string target = ResolvedPath(path);
  std::string dir, name;
  SplitPath(target, &dir, &name);
  static std::atomic<unsigned> counter{0};
  // Process id and counter keep names apart between processes and threads: the first call in
  // process 41 for "/d/a.bmp" uses "/d/.a.bmp.41.0.tmp". O_EXCL refuses a name that exists.
  const std::string temp = dir + "/." + name + "." + std::to_string(getpid()) + "." +
                           std::to_string(counter.fetch_add(1)) + ".tmp";
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    *why = ErrorText(errno);
    return false;
  }
  struct stat old;
  if (kind == PathKind::Regular && stat(target.c_str(), &old) == 0) {
    // The new file takes over the old one's permission bits, since the rename would otherwise
    // change them to the defaults.
    fchmod(fd, old.st_mode & 07777);
  }
  // The content must be on the disk before the rename, or a crash could leave the name on an
  // incomplete file.
  bool ok = WriteAll(fd, bytes.data(), bytes.size()) && fsync(fd) == 0;
  int error = ok ? 0 : errno;
  // An earlier error is the cause, so a failing close counts only when all went well before it.
  if (close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    unlink(temp.c_str());
    *why = ErrorText(error);
    return false;
  }
  SyncFolderOf(target);
  return true;
}

bool RenameFile(const std::string& from, const std::string& to, std::string* why) {
  if (rename(from.c_str(), to.c_str()) != 0) {
    *why = ErrorText(errno);
    return false;
  }
  SyncFolderOf(to);
  return true;
}

bool MakeFolders(const std::string& path, std::string* why) {
  if (path.empty()) {
    *why = "names no folder";
    return false;
  }
  // Each folder from the top down; one made meanwhile by someone else is as good.
  for (size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
    // "/a/b" gives "/a", then the whole path once no slash is left. The search starts at 1 so that
    // the leading slash yields no empty name.
    const std::string folder = path.substr(0, at);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
      *why = "cannot make the folder " + folder + ": " + ErrorText(errno);
      return false;
    }
    if (at == std::string::npos) break;
  }
  // EEXIST also comes for a plain file of that name, so the end result is checked.
  if (KindOf(path) != PathKind::Directory) {
    *why = "is no folder";
    return false;
  }
  return true;
}

bool ListFolder(const std::string& path, std::vector<std::string>* names, std::string* why) {
  DIR* dir = opendir(path.c_str());
  if (!dir) {
    *why = ErrorText(errno);
    return false;
  }
  names->clear();
  // readdir returns null both at the end and on an error; only an errno cleared before each call
  // tells them apart.
  errno = 0;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names->push_back(name);
    errno = 0;
  }
  const int error = errno;
  closedir(dir);
  if (error != 0) {
    *why = ErrorText(error);
    return false;
  }
  return true;
}

bool RemoveFile(const std::string& path, std::string* why) {
  if (unlink(path.c_str()) != 0) {
    *why = ErrorText(errno);
    return false;
  }
  return true;
}

OutputFile::~OutputFile() {
  if (file_) std::fclose(file_);
}

bool OutputFile::Open(const std::string& path, std::string* why, bool mustBeNew) {
  if (file_) std::fclose(file_);
  error_.clear();
  file_ = std::fopen(path.c_str(), mustBeNew ? "wbxe" : "wbe");
  if (!file_) {
    *why = ErrorText(errno);
    return false;
  }
  struct stat st;
  // Pipes and terminals do not support fdatasync, so Flush skips it for them.
  regular_ = fstat(fileno(file_), &st) == 0 && S_ISREG(st.st_mode);
  return true;
}

bool OutputFile::Fail() {
  // Later failures keep the first reason. With errno at 0 ErrorText still gives a text, so
  // Failed() turns true.
  if (error_.empty()) error_ = ErrorText(errno);
  return false;
}

bool OutputFile::Write(const void* data, size_t size) {
  if (!file_ || Failed()) return false;
  errno = 0;
  if (std::fwrite(data, 1, size, file_) != size) return Fail();
  return true;
}

bool OutputFile::Flush(bool sync) {
  if (!file_ || Failed()) return false;
  errno = 0;
  if (std::fflush(file_) != 0) return Fail();
  if (sync && regular_ && fdatasync(fileno(file_)) != 0) return Fail();
  return true;
}

// After a failure the flush is skipped but the stream is still released. A second call only
// repeats the verdict.
bool OutputFile::Close() {
  if (!file_) return !Failed();
  errno = 0;
  if (!Failed() && std::fflush(file_) != 0) Fail();
  if (std::fclose(file_) != 0) Fail();
  file_ = nullptr;
  return !Failed();
}

}  // namespace platform
