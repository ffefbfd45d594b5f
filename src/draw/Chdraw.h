// The drawing layer: the display in its three ways, the 320x240 canvas every frame is drawn
// into, the effect surface for snapshots, cross-fades and screen jitter, and up to 64 sprite
// sheets cut into cells. One instance, owned by the game object and handed to whatever draws.
#pragma once

#include <cstdint>
#include <memory>

#include "common/Random.h"
#include "platform/Rect.h"
#include "platform/Surface.h"
#include "platform/Window.h"

enum DrawMode : int32_t { Keyed = 0, Mix = 1, Add = 3 };

enum PixelFormat : int32_t { Indexed8 = 0, Rgb555 = 1, Rgb565 = 2, Rgb24 = 3, Rgb32 = 4 };

// Flags of Chdraw::PresentEffect: the low byte says how the effect surface starts, the second
// byte what is composed into it.
enum EffectFlags : int32_t {
  EffectKeep = 0x01,
  EffectClearBlack = 0x02,
  EffectClearWhite = 0x04,
  EffectPlain = 0x100,
  EffectJitter = 0x200,
  EffectMix = 0x400,
  EffectAdd = 0x800,
};

constexpr EffectFlags operator|(EffectFlags a, EffectFlags b) {
  return static_cast<EffectFlags>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}

struct SpriteSheet {
  int32_t cellWidth = 0;
  int32_t cellHeight = 0;
  int32_t columns = 0;
  int32_t cellCount = 0;
  std::unique_ptr<platform::Surface> surface;
};

// Sees every DrawSprite call as it is made (tests and tools only).
class DrawObserver {
 public:
  virtual ~DrawObserver() = default;
  virtual void OnDrawSprite(int32_t x, int32_t y, int32_t slot, int32_t cell, DrawMode mode,
                            int32_t level) = 0;
};

// The pixel format for a primary of this depth and green mask; an unknown layout keeps
// `previous`.
int32_t DetectPixelFormat(int32_t bitCount, uint32_t greenMask, int32_t previous);

// The layer's part of a saved game: the random table the jitter takes its offsets from, and
// the cursor into it.
struct DrawState {
  int32_t randomTable[256] = {};
  uint8_t randomIndex = 0;
};

// The two pictures the coming frames draw on: the canvas, and the effect surface that holds the
// snapshot the cross-fades and the jitter start from. Sized for the game's 320x240 canvas.
struct DrawPicture {
  static constexpr int32_t Width = 320;
  static constexpr int32_t Height = 240;
  uint8_t held = 0;  // 0: the layer had no canvas of this size to save
  uint32_t greenMask = 0;
  uint16_t canvas[Width * Height];
  uint16_t effect[Width * Height];
};

class Chdraw : public DrawState {
 public:
  static constexpr int32_t MaxSheets = 64;

  // The random table is filled from `random` at every Create.
  explicit Chdraw(Random& random);
  ~Chdraw();
  Chdraw(const Chdraw&) = delete;
  Chdraw& operator=(const Chdraw&) = delete;

  bool Create(platform::Window* window, int32_t width, int32_t height, bool fullScreen,
              int32_t bitsPerPixel);
  void Release();

  bool LoadSheet(const char* name, int32_t cellWidth, int32_t cellHeight);

  // A mode other than Keyed, Mix and Add draws nothing.
  bool DrawSprite(int32_t x, int32_t y, int32_t slot, int32_t cell, DrawMode mode, int32_t level);
  bool DrawStripe(int32_t x, int32_t y, int32_t width, int32_t height, int32_t line, int32_t slot,
                  int32_t cell, int32_t direction);
  bool DrawJitter(int32_t x, int32_t y, int32_t slot, int32_t cell, DrawMode mode, int32_t level,
                  int32_t amplitude);

  void Blend(uint8_t* destination, int32_t destinationPitch, const uint8_t* source,
             int32_t sourcePitch, int32_t width, int32_t height, DrawMode kind, int32_t level);
  void BlendFull(uint8_t* destination, int32_t destinationPitch, const uint8_t* source,
                 int32_t sourcePitch, int32_t width, int32_t height, DrawMode kind);

  bool Present();
  bool PresentEffect(int32_t level, EffectFlags effect);
  bool Snapshot();

  // False, and nothing copied, when there is no canvas of the picture's size and format.
  bool SavePicture(DrawPicture* picture) const;
  bool RestorePicture(const DrawPicture& picture);

  // Fields, in the layer's own order.
  int32_t sheetCount = 0;
  platform::Window* window = nullptr;
  platform::Rect savedWindowRect;
  int32_t pixelFormat = Rgb565;
  // The display object with its primary surface (the window's screen).
  std::unique_ptr<platform::Display> display;
  std::unique_ptr<platform::Surface> canvas;
  std::unique_ptr<platform::Surface> effectSurface;
  int32_t width = 0;
  int32_t height = 0;
  int32_t originX = 0;
  int32_t originY = 0;
  bool fullScreen = false;
  SpriteSheet sheets[MaxSheets];
  bool ready = false;
  // Written by the game object: in full screen, show the canvas stretched to twice its size.
  bool doubled = false;

  DrawObserver* observer = nullptr;

 private:
  bool Show(const platform::Surface& surface);

  Random& random;
};
