// Fuzzes the replay reader. Each input is read three times: as it is, with its last four bytes
// replaced by the right CRC, and with every CRC of the layout of versions 2 and 3 made right, so
// that mutations reach the checks behind the CRCs too. Whatever is accepted must come back the
// same through the writer.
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
  const size_t blocks = replay.frames.size() / Replay::CheckInterval;
  if (replay.complete) {
    Check(replay.checksums.size() == blocks);
  } else {
    // Cut short: the last whole block may have lost its checksum.
    Check(replay.version >= 2 &&
          (replay.checksums.size() == blocks ||
           (blocks > 0 && replay.frames.size() % Replay::CheckInterval == 0 &&
            replay.checksums.size() == blocks - 1)));
  }
  for (uint8_t f : replay.frames) Check((f & 0x80) == 0);
  const std::vector<uint8_t> written = SerializeReplay(replay);
  if (replay.version == Replay::Version)
    Check(replay.complete ? written.size() == size : written.size() <= size);
  Replay again;
  Check(ParseReplay(written.data(), written.size(), &again, &error));
  // An older file holds no settings and is written with the designed ones, which it holds.
  Check(replay.hasSettings == (replay.version == 3));
  Check(again.seed == replay.seed && again.settings == replay.settings &&
        again.frames == replay.frames && again.checksums == replay.checksums &&
        again.complete == replay.complete);
}

void PutCrc(std::vector<uint8_t>* bytes, size_t at) {
  const uint32_t crc = Crc32(bytes->data(), at);
  for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<uint8_t>(crc >> (8 * i));
}

// Every CRC where the layout of versions 2 and 3 puts one, as far as the bytes reach.
void FixStreamCrcs(std::vector<uint8_t>* bytes) {
  const size_t size = bytes->size();
  if (size < 28) return;
  PutCrc(bytes, 24);
  size_t pos = 28;
  for (;;) {
    size_t n = 0;
    while (n < Replay::CheckInterval && pos < size && (*bytes)[pos] != Replay::EndMark) ++pos, ++n;
    if (pos >= size) return;
    if (n < Replay::CheckInterval) {
      if (size - pos >= 13) PutCrc(bytes, pos + 9);
      return;
    }
    if (size - pos < 8) return;
    PutCrc(bytes, pos + 4);
    pos += 8;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Read(data, size);
  if (size >= 4) {
    std::vector<uint8_t> fixed(data, data + size);
    PutCrc(&fixed, size - 4);
    Read(fixed.data(), fixed.size());
    fixed.assign(data, data + size);
    FixStreamCrcs(&fixed);
    Read(fixed.data(), fixed.size());
  }
  return 0;
}
