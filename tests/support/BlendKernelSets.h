// The ten blend kernels by name, as the kernel tests and the blend benchmark walk them: the
// dispatched set the game calls, the scalar reference, and one call that runs any kernel of any
// set on a rectangle.
#pragma once

#include <cstdint>

#include "draw/Blend.h"
#include "draw/BlendPaths.h"
#include "support/BlendReference.h"

namespace blend_testing {

enum class Kernel {
  Half555,
  Half565,
  AddSat555,
  AddSat565,
  AddSatRow555,
  AddSatRow565,
  Mix555,
  Mix565,
  AddScaled555,
  AddScaled565,
};

constexpr Kernel AllKernels[] = {Kernel::Half555,     Kernel::Half565,      Kernel::AddSat555,
                                 Kernel::AddSat565,   Kernel::AddSatRow555, Kernel::AddSatRow565,
                                 Kernel::Mix555,      Kernel::Mix565,       Kernel::AddScaled555,
                                 Kernel::AddScaled565};

inline const char* KernelName(Kernel k) {
  static const char* const names[] = {"Half555",      "Half565",      "AddSat555", "AddSat565",
                                      "AddSatRow555", "AddSatRow565", "Mix555",    "Mix565",
                                      "AddScaled555", "AddScaled565"};
  return names[static_cast<int>(k)];
}

inline bool IsRowKernel(Kernel k) {
  return k == Kernel::AddSatRow555 || k == Kernel::AddSatRow565;
}
inline bool IsWeighted(Kernel k) {
  return k == Kernel::Mix555 || k == Kernel::Mix565 || k == Kernel::AddScaled555 ||
         k == Kernel::AddScaled565;
}

// The kernels of Blend.h as the game calls them (whatever variant they picked).
inline const BlendKernelSet Dispatched{"dispatched", Half555,      Half565,      AddSat555,
                                       AddSat565,    AddSatRow555, AddSatRow565, Mix555,
                                       Mix565,       AddScaled555, AddScaled565};
inline const BlendKernelSet Reference{"reference",
                                      blend_reference::Half555,
                                      blend_reference::Half565,
                                      blend_reference::AddSat555,
                                      blend_reference::AddSat565,
                                      blend_reference::AddSatRow555,
                                      blend_reference::AddSatRow565,
                                      blend_reference::Mix555,
                                      blend_reference::Mix565,
                                      blend_reference::AddScaled555,
                                      blend_reference::AddScaled565};

// The row kernels take no source pitch; the level matters to the weighted ones only.
inline void RunKernel(const BlendKernelSet& set, Kernel k, uint8_t* d, int32_t dp, const uint8_t* s,
                      int32_t sp, int32_t w, int32_t h, uint8_t level) {
  switch (k) {
    case Kernel::Half555:
      return set.half555(d, dp, s, sp, w, h);
    case Kernel::Half565:
      return set.half565(d, dp, s, sp, w, h);
    case Kernel::AddSat555:
      return set.addSat555(d, dp, s, sp, w, h);
    case Kernel::AddSat565:
      return set.addSat565(d, dp, s, sp, w, h);
    case Kernel::AddSatRow555:
      return set.addSatRow555(d, dp, s, w, h);
    case Kernel::AddSatRow565:
      return set.addSatRow565(d, dp, s, w, h);
    case Kernel::Mix555:
      return set.mix555(d, dp, s, sp, w, h, level);
    case Kernel::Mix565:
      return set.mix565(d, dp, s, sp, w, h, level);
    case Kernel::AddScaled555:
      return set.addScaled555(d, dp, s, sp, w, h, level);
    case Kernel::AddScaled565:
      return set.addScaled565(d, dp, s, sp, w, h, level);
  }
}

}  // namespace blend_testing
