#!/usr/bin/env bash
# CI: builds the browser version and the native game it is compared with (scripts/web.sh), then
# runs the web tests: under node the WebAssembly build plays the committed whole-game replay
# and the title exactly as the native game does; in Debian's headless Chromium the page shows
# the native title pixel for pixel, keys and a gamepad start a game and fly the ship, the music
# is heard, and the replay verifies inside the page.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh chromium
VELDRANE_WEB_TESTS=1 scripts/web.sh
# The native game the tests compare with plays as designed, not with the developer's settings.
settings_home=$(mktemp -d)
trap 'rm -rf "$settings_home"' EXIT
export XDG_CONFIG_HOME="$settings_home/config" XDG_DATA_HOME="$settings_home/data"
# Chromium is driven through our own DevTools client, so every test runs wherever Debian's
# packages install; only the music needs the synthesizer from npm, and its test says why it
# skips on a page built without it.
node --test tests/web/
