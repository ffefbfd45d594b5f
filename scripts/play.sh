#!/usr/bin/env bash
# Sets everything up on a Debian machine, builds the game and starts it. Options are passed on
# to the game (see README or --help), e.g. scripts/play.sh --window
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target veldrane
exec build/veldrane "$@"
