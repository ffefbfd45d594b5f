// The SDL2 and FluidSynth back end as the shell sees it: one host over the SDL window and
// event pump and the SDL audio device with its FluidSynth synthesizer.
#pragma once

#include <memory>

#include "platform/Host.h"

namespace platform {

std::unique_ptr<Host> StartSdlHost(const HostOptions& options);

}  // namespace platform
