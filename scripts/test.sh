#!/usr/bin/env bash
# Sets everything up on a Debian machine, builds the game and every test, and runs them: the
# unit and end-to-end tests, then the unit tests again under ASan+UBSan and the music player
# under ThreadSanitizer, then a short run of every fuzz target, then the browser version's
# build and its tests in node and headless Chromium.
# VELDRANE_QUICK=1 stops after the first part; VELDRANE_JOBS sets the parallel jobs (default:
# every core).
set -euo pipefail
cd "$(dirname "$0")/.."
# Beyond the build: the real-window test's X server, key injection, captures and window manager,
# and for the install test librsvg's renderer (ImageMagick without its recommended extras cannot
# draw SVG) and the checkers of XML and of desktop entries.
scripts/setup-debian.sh xvfb xdotool imagemagick jwm librsvg2-bin libxml2-utils \
  desktop-file-utils
export VELDRANE_JOBS=${VELDRANE_JOBS:-$(nproc)}
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$VELDRANE_JOBS"
(cd build && ctest --output-on-failure -j"$VELDRANE_JOBS")
[ "${VELDRANE_QUICK:-0}" = 1 ] && exit 0
scripts/ci-sanitizers.sh
scripts/ci-fuzz.sh
scripts/ci-web.sh
