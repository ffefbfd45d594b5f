#!/usr/bin/env bash
# Builds the benchmarks in an optimised build of their own (build-bench) and runs every one of
# them. Arguments go to each benchmark program (e.g. --benchmark_filter=kernel).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh libpixman-1-dev
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVELDRANE_BENCH=ON -DVELDRANE_TESTS=OFF \
  >/dev/null
cmake --build build-bench -j"$(nproc)"
status=0
for program in build-bench/bench/*Bench; do
  echo "== ${program##*/}"
  "$program" "$@" || status=1
done
exit $status
