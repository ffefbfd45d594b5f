// The program's shell: options, the window, the random seed, the one game object and the loop
// that runs a frame whenever no event is waiting.
#pragma once

#include "core/Autopilot.h"
#include "platform/Host.h"

// `startHost` makes the back end the game runs on (main() chooses it); `startPilot` the player
// of --autopilot, where the program has one.
int VeldraneMain(int argc, char** argv, platform::StartHost startHost,
                 StartAutopilot startPilot = nullptr);
