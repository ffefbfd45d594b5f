#!/usr/bin/env bash
# CI: builds the libFuzzer targets with clang in build-fuzz and runs each for a short smoke
# (VELDRANE_FUZZ_SECONDS, default 20) from its seed corpus in fuzz/corpus; fails on any finding
# (crash, sanitizer report, leak, timeout, out of memory). Long runs: fuzz/README.md.
set -euo pipefail
cd "$(dirname "$0")/.."
# libFuzzer and clang's sanitizer runtimes are in libclang-rt-14-dev, which clang only
# recommends; llvm-14 has the symbolizer that turns a finding's stack into file:line.
scripts/setup-debian.sh clang libclang-rt-14-dev llvm-14
seconds=${VELDRANE_FUZZ_SECONDS:-20}
export VELDRANE_JOBS=${VELDRANE_JOBS:-$(nproc)}
if [ -x /usr/lib/llvm-14/bin/llvm-symbolizer ]; then
  export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer
fi

start=$SECONDS
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELDRANE_FUZZ=ON -DVELDRANE_TESTS=OFF >/dev/null
cmake --build build-fuzz -j"$VELDRANE_JOBS" --target fuzz
echo "fuzz build: $((SECONDS - start)) s"

failed=()
ran=0
for source in fuzz/*Fuzz.cpp; do
  target=$(basename "$source" .cpp)
  ran=$((ran + 1))
  fuzz/run.sh "$target" "$seconds" || failed+=("$target")
done
echo "fuzz build and smoke runs: $((SECONDS - start)) s"
echo "fuzz: $((ran - ${#failed[@]})) passed, ${#failed[@]} failed"
[ ${#failed[@]} -eq 0 ] || { echo "findings in: ${failed[*]}" >&2; exit 1; }
