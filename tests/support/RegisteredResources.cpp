// The registered resources: an overlay of the platform layer's look-up, installed while any are
// registered.
#include "support/RegisteredResources.h"

#include <strings.h>

#include <mutex>

#include "platform/Resources.h"

namespace platform {

namespace {

// Keeps named byte blocks in one process-wide registry that the platform look-up asks while it is
// installed as the overlay. Registering stores the entry first and then installs the registry;
// clearing takes the overlay out first and then empties it. A find hands out a pointer into the
// stored bytes, not a copy, and the lock covers just the search, so the pointer holds only until
// that entry is replaced or the registry is cleared.
struct Registered {
  std::string name;
  std::string type;
  std::vector<uint8_t> bytes;
};

bool SameName(const char* a, const char* b) {
  return strcasecmp(a, b) == 0;
}

// Music is loaded on a worker thread in some tests: every access holds the lock.
class Registry final : public ResourceOverlay {
 public:
  bool Find(const char* name, const char* type, const uint8_t** data, size_t* size) override {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Registered& r : entries_) {
      if (SameName(r.name.c_str(), name) && SameName(r.type.c_str(), type)) {
        *data = r.bytes.data();
        *size = r.bytes.size();
        return true;
      }
    }
    return false;
  }
  void Add(const std::string& name, const std::string& type, std::vector<uint8_t> bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Registered& r : entries_) {
      if (SameName(r.name.c_str(), name.c_str()) && SameName(r.type.c_str(), type.c_str())) {
        // Replacing in place keeps one entry per name and type, so the first match in Find is the
        // only one.
        r.bytes = std::move(bytes);
        return;
      }
    }
    // Growth moves the byte vectors, so pointers already handed out for other entries stay good.
    entries_.push_back(Registered{name, type, std::move(bytes)});
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
  }

 private:
  std::mutex mutex_;
  std::vector<Registered> entries_;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

void RegisterResource(const std::string& name, const std::string& type,
                      std::vector<uint8_t> bytes) {
  TheRegistry().Add(name, type, std::move(bytes));
  SetResourceOverlay(&TheRegistry());
}

void ClearRegisteredResources() {
  SetResourceOverlay(nullptr);
  TheRegistry().Clear();
}

}  // namespace platform
