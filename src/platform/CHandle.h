// Ownership of an object made by a C library (SDL, FluidSynth): a unique_ptr whose deleter is
// the library's own release function, so that whoever holds the object releases it exactly once
// and nobody can copy it.
#pragma once

#include <memory>

namespace platform {

template <auto Release>
struct ReleaseWith {
  template <typename T>
  void operator()(T* object) const {
    Release(object);
  }
};

template <typename T, auto Release>
using CHandle = std::unique_ptr<T, ReleaseWith<Release>>;

}  // namespace platform
