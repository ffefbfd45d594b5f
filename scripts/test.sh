#!/usr/bin/env bash
# Sets everything up on a Debian machine, builds the game and every test, and runs them: the
# unit and end-to-end tests, then the unit tests again under ASan+UBSan and the music player
# under ThreadSanitizer, then a short run of every fuzz target, then the browser version's
# build and its tests in node and headless Chromium.
# VELDRANE_QUICK=1 stops after the first part.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh xvfb xdotool imagemagick jwm
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
(cd build && ctest --output-on-failure -j"$(nproc)")
[ "${VELDRANE_QUICK:-0}" = 1 ] && exit 0
scripts/ci-sanitizers.sh
scripts/ci-fuzz.sh
scripts/ci-web.sh
