#!/usr/bin/env bash
# Sets everything up on a Debian machine, builds the game and every test, and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh xvfb xdotool imagemagick jwm
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
cd build
ctest --output-on-failure -j"$(nproc)"
