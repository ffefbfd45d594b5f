// VELDRANE: the executable is the game library on the SDL2 and FluidSynth back end.
#include "core/Main.h"

#include "platform/sdl/SdlBackend.h"

int main(int argc, char** argv) {
  return VeldraneMain(argc, argv, platform::StartSdlHost);
}
