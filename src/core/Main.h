// The program's shell: options, the window, the trigonometric tables, the random seed, the one
// game object and the loop that runs a frame whenever no event is waiting.
#pragma once

int VeldraneMain(int argc, char** argv);
