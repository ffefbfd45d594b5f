// The blend kernels: the word formulas on 16-byte vectors as the baseline, and the choice, made
// once, of the widest variant this processor runs.
#include "draw/Blend.h"

#define BLEND_TARGET
#include "draw/BlendKernels.h"

// Each public kernel passes its arguments on to the matching function of one shared table.
// ActiveBlendKernels picks that table on first use: the AVX2 set if Avx2BlendKernels returns one,
// otherwise the 16-byte set built here. Both sets come from the same templates.
const BlendKernelSet& BaselineBlendKernels() {
  static const BlendKernelSet set = KernelsOver<Lanes4>::Set("baseline");
  return set;
}

const BlendKernelSet& ActiveBlendKernels() {
  // The language initialises this once, even when threads arrive together, so later calls skip the
  // processor check.
  static const BlendKernelSet& set =
      Avx2BlendKernels() ? *Avx2BlendKernels() : BaselineBlendKernels();
  return set;
}

// Each channel loses its lowest bit before halving, so white over white gives 15 + 15 = 30, not
// 31.
void Half555(uint8_t* destination, int32_t destinationPitch, const uint8_t* source,
             int32_t sourcePitch, int32_t width, int32_t height) {
  ActiveBlendKernels().half555(destination, destinationPitch, source, sourcePitch, width, height);
}
void Half565(uint8_t* destination, int32_t destinationPitch, const uint8_t* source,
             int32_t sourcePitch, int32_t width, int32_t height) {
  ActiveBlendKernels().half565(destination, destinationPitch, source, sourcePitch, width, height);
}
// A carry bit is turned into a run of ones below it: blue 31 + 1 sums to 0x20, the run is 0x1F,
// and the result 0x3F holds blue at 31 with green's lowest bit set.
void AddSat555(uint8_t* destination, int32_t destinationPitch, const uint8_t* source,
               int32_t sourcePitch, int32_t width, int32_t height) {
  ActiveBlendKernels().addSat555(destination, destinationPitch, source, sourcePitch, width, height);
}
void AddSat565(uint8_t* destination, int32_t destinationPitch, const uint8_t* source,
               int32_t sourcePitch, int32_t width, int32_t height) {
  ActiveBlendKernels().addSat565(destination, destinationPitch, source, sourcePitch, width, height);
}
// The source pitch is passed on as 0 inside the kernel, so the same row is read again for every
// destination row.
void AddSatRow555(uint8_t* destination, int32_t destinationPitch, const uint8_t* source,
                  int32_t width, int32_t height) {
  ActiveBlendKernels().addSatRow555(destination, destinationPitch, source, width, height);
}
void AddSatRow565(uint8_t* destination, int32_t destinationPitch, const uint8_t* source,
                  int32_t width, int32_t height) {
  ActiveBlendKernels().addSatRow565(destination, destinationPitch, source, width, height);
}
// Only the level's top four bits count, choosing source or destination for the shares 1/2, 1/4,
// 1/8 and 1/16. These add up to 15/16, so even level 0 takes a channel of 31 down to 15 + 7 + 3 +
// 1 = 26.
void Mix555(uint8_t* destination, int32_t destinationPitch, const uint8_t* source,
            int32_t sourcePitch, int32_t width, int32_t height, uint8_t level) {
  ActiveBlendKernels().mix555(destination, destinationPitch, source, sourcePitch, width, height,
                              level);
}
void Mix565(uint8_t* destination, int32_t destinationPitch, const uint8_t* source,
            int32_t sourcePitch, int32_t width, int32_t height, uint8_t level) {
  ActiveBlendKernels().mix565(destination, destinationPitch, source, sourcePitch, width, height,
                              level);
}
// Clear level bits add nothing: level 0x50 adds 7 + 1 = 8 for a source channel of 31. A level
// below 16 still clears the lowest bit of the destination's red and green.
void AddScaled555(uint8_t* destination, int32_t destinationPitch, const uint8_t* source,
                  int32_t sourcePitch, int32_t width, int32_t height, uint8_t level) {
  ActiveBlendKernels().addScaled555(destination, destinationPitch, source, sourcePitch, width,
                                    height, level);
}
void AddScaled565(uint8_t* destination, int32_t destinationPitch, const uint8_t* source,
                  int32_t sourcePitch, int32_t width, int32_t height, uint8_t level) {
  ActiveBlendKernels().addScaled565(destination, destinationPitch, source, sourcePitch, width,
                                    height, level);
}
