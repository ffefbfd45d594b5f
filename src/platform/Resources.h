// Every asset travels inside the executable and is found by name and type ("BITMAP", "DAT",
// "MIDI", "WAVE"). A name that is not embedded falls back to a file of that name in the
// working directory, as the game always allowed for bitmaps, music and sounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct EmbeddedResource {
  const char* name;
  const char* type;
  const unsigned char* data;
  size_t size;
};

// The table the build generates from the assets (tools/embed).
const EmbeddedResource* EmbeddedResources(size_t* count);

// Looks a resource up by name and type, both compared without regard to letter case.
bool FindResource(const char* name, const char* type, const uint8_t** data, size_t* size);

// Reads a whole regular file. Anything that is not a plain file, or is larger than `maxBytes`,
// is refused, so a hostile file can neither block the game nor exhaust its memory. When `why`
// is given it gets the reason of a refusal ("is not a regular file", "is larger than 16 MiB",
// the system's text for a failed open or read).
bool ReadRegularFile(const char* path, size_t maxBytes, std::vector<uint8_t>* out,
                     std::string* why = nullptr);

// A file of that name from the working directory, read by ReadRegularFile.
bool ReadLooseFile(const char* name, std::vector<uint8_t>* out, size_t maxBytes = 64u << 20);

// The resource if there is one, else the loose file.
bool LoadNamed(const char* name, const char* type, std::vector<uint8_t>* out);

// Resources looked up before the embedded ones: the tests and fuzzers install one
// (tests/support/RegisteredResources.h) to hand the layers bytes of their own.
class ResourceOverlay {
 public:
  virtual ~ResourceOverlay() = default;
  virtual bool Find(const char* name, const char* type, const uint8_t** data, size_t* size) = 0;
};

// Not owned; null removes it.
void SetResourceOverlay(ResourceOverlay* overlay);

}  // namespace platform
