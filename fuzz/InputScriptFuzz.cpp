// Fuzzes the scripted-buttons reader (--input FILE) and the per-frame look-up behind it, and
// plays the same bytes back as replay frames, which must come out exactly as they went in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/InputScript.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::InputScript script;
  std::string error;
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (script.Parse(text, &error)) {
    auto keyboard = script.CreateKeyboard();
    uint8_t keys[256];
    // Every frame a small script can name, and the far end of the range.
    const int32_t probes[] = {0, 1, 59, 60, 1000, 99999, 2147483646, 2147483647};
    for (int32_t frame : probes) {
      script.SetFrame(frame);
      Check((script.KeysNow() & 0x80) == 0);
      Check(keyboard->GetState(keys) == platform::DeviceResult::Ok);
    }
  } else {
    Check(!error.empty());
  }

  const std::vector<uint8_t> frames(data, data + size);
  script.SetFrames(frames);
  for (size_t t = 0; t < frames.size(); ++t) {
    script.SetFrame(static_cast<int32_t>(t));
    Check(script.KeysNow() == (frames[t] & 0x7F));
  }
  script.SetFrame(static_cast<int32_t>(frames.size()));
  Check(frames.empty() || script.KeysNow() == (frames.back() & 0x7F));
  return 0;
}
