// Resources the tests and fuzzers hand the layers by name and type: they are found before the
// embedded ones (and before loose files) until cleared. Named as the platform layer's look-up
// functions are, since the layers under test find them through it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Adds a resource, or replaces the one of the same name and type (letter case ignored).
void RegisterResource(const std::string& name, const std::string& type, std::vector<uint8_t> bytes);
// Removes every registered resource: the embedded ones are seen again.
void ClearRegisteredResources();

}  // namespace platform
