// Resource look-up over an installed overlay, the embedded table and loose files.
#include "platform/Resources.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

namespace platform {

namespace {

std::atomic<ResourceOverlay*> installedOverlay{nullptr};

bool SameName(const char* a, const char* b) {
  return strcasecmp(a, b) == 0;
}

}  // namespace

bool FindResource(const char* name, const char* type, const uint8_t** data, size_t* size) {
  if (!name || !type) return false;
  ResourceOverlay* overlay = installedOverlay.load();
  if (overlay && overlay->Find(name, type, data, size)) return true;
  size_t count = 0;
  const EmbeddedResource* table = EmbeddedResources(&count);
  for (size_t i = 0; i < count; ++i) {
    if (table[i].name && SameName(table[i].name, name) && SameName(table[i].type, type)) {
      *data = table[i].data;
      *size = table[i].size;
      return true;
    }
  }
  return false;
}

bool ReadLooseFile(const char* name, std::vector<uint8_t>* out, size_t maxBytes) {
  if (!name || !*name) return false;
  // O_NONBLOCK: opening a FIFO planted under an asset's name must not hang the game.
  const int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
      static_cast<uint64_t>(st.st_size) > maxBytes) {
    close(fd);
    return false;
  }
  out->assign(static_cast<size_t>(st.st_size), 0);
  size_t done = 0;
  while (done < out->size()) {
    const ssize_t n = read(fd, out->data() + done, out->size() - done);
    if (n <= 0) {
      close(fd);
      out->clear();
      return false;
    }
    done += static_cast<size_t>(n);
  }
  close(fd);
  return true;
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

void SetResourceOverlay(ResourceOverlay* overlay) {
  installedOverlay.store(overlay);
}

}  // namespace platform
