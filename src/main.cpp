// VELDRANE: the executable is the game library on one back end: SDL2 and FluidSynth on the
// desktop, the page's own (html5.h and Web Audio) in the WebAssembly build.
#include "core/Main.h"

#if defined(__EMSCRIPTEN__)
#include "platform/web/WebBackend.h"
#else
#include "pilot/Pilot.h"
#include "platform/sdl/SdlBackend.h"
#endif

int main(int argc, char** argv) {
#if defined(__EMSCRIPTEN__)
  return VeldraneMain(argc, argv, platform::StartWebHost);
#else
  return VeldraneMain(argc, argv, platform::StartSdlHost, pilot::StartPilot);
#endif
}
