// The instruction-set variants behind the kernels of Blend.h. The kernels pick the widest one the
// processor runs, once; the tests hold every variant against the scalar reference.
#pragma once

#include <cstdint>

using BlendRectKernel = void (*)(uint8_t* destination, int32_t destinationPitch,
                                 const uint8_t* source, int32_t sourcePitch, int32_t width,
                                 int32_t height);
using BlendRowKernel = void (*)(uint8_t* destination, int32_t destinationPitch,
                                const uint8_t* source, int32_t width, int32_t height);
using BlendLevelKernel = void (*)(uint8_t* destination, int32_t destinationPitch,
                                  const uint8_t* source, int32_t sourcePitch, int32_t width,
                                  int32_t height, uint8_t level);

struct BlendKernelSet {
  const char* name;
  BlendRectKernel half555;
  BlendRectKernel half565;
  BlendRectKernel addSat555;
  BlendRectKernel addSat565;
  BlendRowKernel addSatRow555;
  BlendRowKernel addSatRow565;
  BlendLevelKernel mix555;
  BlendLevelKernel mix565;
  BlendLevelKernel addScaled555;
  BlendLevelKernel addScaled565;
};

// 16-byte vectors (SSE2 on x86-64): runs everywhere.
const BlendKernelSet& BaselineBlendKernels();
// 32-byte vectors (AVX2); null when this processor or build has none.
const BlendKernelSet* Avx2BlendKernels();
// The set the kernels of Blend.h use.
const BlendKernelSet& ActiveBlendKernels();
