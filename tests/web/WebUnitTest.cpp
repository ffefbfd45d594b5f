// The web back end's pure pieces, run under node: the sound conversion to the mixer's stereo
// floats, the gamepad axis scaling and the page's key codes. Exits non-zero on the first
// mismatch, naming it.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/InputDevice.h"
#include "platform/web/WebAudio.h"
#include "platform/web/WebHost.h"

namespace {

int checks = 0;

void Expect(bool ok, const char* what, int line) {
  ++checks;
  if (ok) return;
  std::printf("FAIL line %d: %s\n", line, what);
  std::exit(1);
}
#define EXPECT(x) Expect((x), #x, __LINE__)

void Conversion() {
  using platform::ConvertToStereo;
  std::vector<float> out;
  // 16-bit mono at half the rate: every source sample, then the midpoint to the next; the
  // last one is held, both channels the same.
  const int16_t mono[] = {0, 16384, -16384, 8192};
  EXPECT(ConvertToStereo(reinterpret_cast<const uint8_t*>(mono), sizeof mono, 1, 16, 22050, 44100,
                         &out));
  const float expected[] = {0.0f, 0.25f, 0.5f, 0.0f, -0.5f, -0.125f, 0.25f, 0.25f};
  EXPECT(out.size() == 16);
  for (int i = 0; i < 8 && out.size() == 16; ++i) {
    EXPECT(out[2 * i] == expected[i]);
    EXPECT(out[2 * i + 1] == expected[i]);
  }
  // 8-bit samples are unsigned around 128.
  const uint8_t bytes[] = {128, 255, 0};
  EXPECT(ConvertToStereo(bytes, sizeof bytes, 1, 8, 44100, 44100, &out));
  EXPECT(out.size() == 6 && out[0] == 0.0f && out[2] == 127.0f / 128.0f && out[4] == -1.0f);
  // Stereo keeps its channels apart; a partial frame at the end is dropped.
  const int16_t stereo[] = {32767, -32768, 0, 16384, 99};
  EXPECT(ConvertToStereo(reinterpret_cast<const uint8_t*>(stereo), sizeof stereo, 2, 16, 44100,
                         44100, &out));
  EXPECT(out.size() == 4 && out[0] == 32767.0f / 32768.0f && out[1] == -1.0f && out[2] == 0.0f &&
         out[3] == 0.5f);
  // A higher source rate keeps the length in time: 3 frames at 48 kHz are 2 at 44.1 kHz.
  const int16_t fast[] = {0, 0, 0};
  EXPECT(ConvertToStereo(reinterpret_cast<const uint8_t*>(fast), sizeof fast, 1, 16, 48000, 44100,
                         &out));
  EXPECT(out.size() == 4);
  // Formats it cannot read.
  EXPECT(!ConvertToStereo(bytes, sizeof bytes, 0, 8, 44100, 44100, &out));
  EXPECT(!ConvertToStereo(bytes, sizeof bytes, 1, 12, 44100, 44100, &out));
  EXPECT(!ConvertToStereo(bytes, sizeof bytes, 1, 8, 0, 44100, &out));
  EXPECT(ConvertToStereo(bytes, 0, 1, 8, 44100, 44100, &out) && out.empty());
}

void Axes() {
  const struct {
    double value;
    int32_t scaled;
  } cases[] = {{-1.0, -100}, {1.0, 100}, {0.0, 0},     {0.5, 50},
               {-0.5, -50},  {2.0, 100}, {-3.0, -100}, {std::nan(""), 0}};
  for (const auto& c : cases) EXPECT(platform::WebScaleAxis(c.value, -100, 100) == c.scaled);
}

void Keys() {
  const struct {
    const char* code;
    uint8_t key;
  } cases[] = {{"ArrowUp", platform::KeyUp},
               {"ArrowDown", platform::KeyDown},
               {"ArrowLeft", platform::KeyLeft},
               {"ArrowRight", platform::KeyRight},
               {"KeyZ", platform::KeyZ},
               {"KeyX", platform::KeyX},
               {"KeyC", platform::KeyC},
               {"Escape", platform::KeyEscape},
               {"KeyA", 0},
               {"", 0}};
  for (const auto& c : cases) EXPECT(platform::WebKeyIndex(c.code) == c.key);
}

}  // namespace

int main() {
  Conversion();
  Axes();
  Keys();
  std::printf("web back end: %d checks passed\n", checks);
  return 0;
}
