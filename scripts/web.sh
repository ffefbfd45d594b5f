#!/usr/bin/env bash
# Builds the browser version into build-web/ (WebAssembly, with emscripten from Debian and the
# synthesizer from npm), installing what is missing. With --serve it then serves the page on
# this machine: open the address it prints. Usage: scripts/web.sh [--serve [PORT]]
# VELDRANE_WEB_TESTS=1 also builds the native game the web tests compare with (scripts/ci-web.sh
# sets it).
set -euo pipefail
cd "$(dirname "$0")/.."
packages=(emscripten node-acorn timgm6mb-soundfont)
# A node from elsewhere may bring its own npm; Debian's would conflict with it.
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)
scripts/setup-debian.sh "${packages[@]}"
# Debian's emscripten runs its JavaScript tools with node, which must find Debian's acorn.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))
tests="${VELDRANE_WEB_TESTS:-0}"

npm_args=(--no-audit --no-fund --loglevel=error)
# A machine that cannot reach the npm registry at all (no route, no name server, or a proxy
# whose certificate it does not trust) still gets a page: one without the synthesizer, which
# plays without music. The reason is left in build-web/npm-unreachable, where the browser
# tests find why they cannot hear the music.
# Any other failure of npm, a package that is not the one in the lock file above all, stops.
unreachable='^npm (ERR!|error) code (ENOTFOUND|EAI_AGAIN|ECONNREFUSED|ECONNRESET|ETIMEDOUT|ENETUNREACH|EHOSTUNREACH|SELF_SIGNED_CERT_IN_CHAIN|DEPTH_ZERO_SELF_SIGNED_CERT|UNABLE_TO_GET_ISSUER_CERT_LOCALLY|UNABLE_TO_VERIFY_LEAF_SIGNATURE|CERT_[A-Z_]+)$'
mkdir -p build-web
rm -f build-web/npm-unreachable
npm_log=$(mktemp)
trap 'rm -f "$npm_log"' EXIT
synth=ON
if ! (cd web && npm ci "${npm_args[@]}") 2>"$npm_log"; then
  cat "$npm_log" >&2
  reason=$(grep -Eo "$unreachable" "$npm_log" | head -n 1 | sed -E 's/^npm (ERR!|error) code //') || true
  [ -n "$reason" ] || exit 1
  echo "$reason" > build-web/npm-unreachable
  echo "web.sh: the npm registry cannot be reached ($reason): the page is built without" \
    "its synthesizer and plays without music" >&2
  synth=OFF
fi

# The asset makers are host programs: a native build makes the assets, the web build embeds
# the same bytes.
native_targets=(veldrane_assets)
[ "$tests" = 1 ] && native_targets+=(veldrane)
cmake -S . -B build-web/host -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELDRANE_TESTS=OFF >/dev/null
cmake --build build-web/host -j"$jobs" --target "${native_targets[@]}"
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DVELDRANE_WEB_SYNTH=$synth \
  -DVELDRANE_HOST_ASSETS="$PWD/build-web/host/generated/EmbeddedResources.cpp" >/dev/null
cmake --build build-web -j"$jobs"
page=(index.html page.js veldrane.js veldrane.wasm soundfont.sf2)
[ "$synth" = ON ] && page+=(libfluidsynth.js js-synthesizer.min.js)
(cd build-web && du -cb "${page[@]}") | awk 'END { printf "The page loads %.1f MB.\n", $1 / 1e6 }'

if [ "${1:-}" = --serve ]; then
  exec node web/serve.mjs build-web "${2:-8000}"
fi
