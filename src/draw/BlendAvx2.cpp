// The blend kernels on 32-byte vectors, for processors with AVX2; only this unit is compiled for
// them, and only when the processor says it has them is it called.
#include <cstdint>

#include "draw/BlendPaths.h"

#if defined(__x86_64__) || defined(__i386__)

#define BLEND_TARGET __attribute__((target("avx2")))
#define BLEND_AVX2
#include "draw/BlendKernels.h"

const BlendKernelSet* Avx2BlendKernels() {
  static const BlendKernelSet set = KernelsOver<Lanes8>::Set("avx2");
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? &set : nullptr;
}

#else

const BlendKernelSet* Avx2BlendKernels() {
  return nullptr;
}

#endif
