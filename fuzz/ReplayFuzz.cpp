// Fuzzes the replay reader. Each input is read twice: as it is, and with its last four bytes
// replaced by the right CRC, so that mutations reach the checks behind the CRC too. Whatever is
// accepted must come back the same through the writer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Replay.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void Read(const uint8_t* data, size_t size) {
  Replay replay;
  std::string error;
  if (!ParseReplay(data, size, &replay, &error)) {
    Check(!error.empty());
    return;
  }
  Check(replay.checksums.size() == replay.frames.size() / Replay::CheckInterval);
  for (uint8_t f : replay.frames) Check((f & 0x80) == 0);
  const std::vector<uint8_t> written = SerializeReplay(replay);
  Check(written.size() == size);
  Replay again;
  Check(ParseReplay(written.data(), written.size(), &again, &error));
  Check(again.seed == replay.seed && again.frames == replay.frames &&
        again.checksums == replay.checksums);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Read(data, size);
  if (size >= 4) {
    std::vector<uint8_t> fixed(data, data + size);
    const uint32_t crc = Crc32(fixed.data(), size - 4);
    for (int i = 0; i < 4; ++i) fixed[size - 4 + i] = static_cast<uint8_t>(crc >> (8 * i));
    Read(fixed.data(), fixed.size());
  }
  return 0;
}
