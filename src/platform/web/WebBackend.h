// The browser back end as the shell sees it: the command line of the WebAssembly build (under
// node, or a replay checked inside the page) runs headless, with silent audio.
#pragma once

#include <memory>

#include "platform/Host.h"

namespace platform {

std::unique_ptr<Host> StartWebHost(const HostOptions& options);

}  // namespace platform
