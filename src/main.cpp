// VELDRANE: the executable is this and the game library.
#include "core/Main.h"

int main(int argc, char** argv) {
  return VeldraneMain(argc, argv);
}
