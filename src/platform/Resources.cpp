// Resource look-up over an installed overlay, the embedded table and loose files.
#include "platform/Resources.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace platform {

namespace {

// Finds named data by asking the installed overlay first, then scanning the embedded table, and
// lastly, in LoadNamed, reading a file from disk. Lookups hand out pointers to data held
// elsewhere, while file reads and LoadNamed fill a vector of the caller's. The overlay pointer is
// the only state shared between calls.
std::atomic<ResourceOverlay*> installedOverlay{nullptr};

bool SameName(const char* a, const char* b) {
  return strcasecmp(a, b) == 0;
}

std::string SizeText(size_t bytes) {
  // 16777216 reads "16 MiB"; 1000000, no whole number of MiB, reads "1000000 bytes".
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

bool FindResource(const char* name, const char* type, const uint8_t** data, size_t* size) {
  if (!name || !type) return false;
  ResourceOverlay* overlay = installedOverlay.load();
  if (overlay && overlay->Find(name, type, data, size)) return true;
  size_t count = 0;
  const EmbeddedResource* table = EmbeddedResources(&count);
  for (size_t i = 0; i < count; ++i) {
    // Entries are tried in table order, so the first of two equal names wins.
    if (table[i].name && SameName(table[i].name, name) && SameName(table[i].type, type)) {
      *data = table[i].data;
      *size = table[i].size;
      return true;
    }
  }
  return false;
}

bool ReadRegularFile(const char* path, size_t maxBytes, std::vector<uint8_t>* out,
                     std::string* why) {
  std::string reason;
  if (!why) why = &reason;
  out->clear();
  if (!path || !*path) {
    *why = "has no name";
    return false;
  }
  // O_NONBLOCK: opening a FIFO planted under the name must not hang the game.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *why = std::strerror(errno);
    return false;
  }
  struct stat st;
  bool ok = false;
  // The checks use the open descriptor, not the path, so they hold for the very file that is read.
  if (fstat(fd, &st) != 0) {
    *why = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    *why = "is not a regular file";
  } else if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > maxBytes) {
    *why = "is larger than " + SizeText(maxBytes);
  } else {
    // The length is fixed here: bytes appended during the read are ignored, and an early end is a
    // failure.
    out->assign(static_cast<size_t>(st.st_size), 0);
    size_t done = 0;
    ok = true;
    while (done < out->size()) {
      const ssize_t n = read(fd, out->data() + done, out->size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        *why = n < 0 ? std::strerror(errno) : "became shorter while it was read";
        ok = false;
        break;
      }
      done += static_cast<size_t>(n);
    }
    if (!ok) out->clear();
  }
  close(fd);
  return ok;
}

bool ReadLooseFile(const char* name, std::vector<uint8_t>* out, size_t maxBytes) {
  return ReadRegularFile(name, maxBytes, out);
}

bool LoadNamed(const char* name, const char* type, std::vector<uint8_t>* out) {
  const uint8_t* data = nullptr;
  size_t size = 0;
  if (FindResource(name, type, &data, &size)) {
    out->assign(data, data + size);
    return true;
  }
  return ReadLooseFile(name, out);
}

// The atomic protects only the pointer: an overlay must outlive any lookup that has already loaded
// it.
void SetResourceOverlay(ResourceOverlay* overlay) {
  installedOverlay.store(overlay);
}

}  // namespace platform
