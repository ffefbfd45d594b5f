// How long this process has run, as the kernel counts it: start-up is measured from the moment
// the process was made, before the loader and the C++ run time had their turn.
#pragma once

namespace platform {

// Milliseconds since the kernel started this process, or -1 when it cannot be told. The kernel
// keeps the start in clock ticks since boot (10 ms), so the figure may be up to one tick high.
double MsSinceProcessStart();

}  // namespace platform
