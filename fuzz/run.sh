#!/usr/bin/env bash
# Runs one fuzz target for a while: fuzz/run.sh TARGET SECONDS [WORKERS] [libFuzzer flags...]
# Builds the clang build in build-fuzz first if needed. The corpus grows in
# build-fuzz/fuzz-corpus/TARGET, seeded from fuzz/corpus/TARGET (never written to); a finding is
# saved in build-fuzz/fuzz-findings/TARGET/ and makes the script fail. WORKERS > 1 fuzzes in that
# many processes at once (libFuzzer's fork mode).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 2 ]; then
  echo "usage: fuzz/run.sh TARGET SECONDS [WORKERS] [libFuzzer flags...]" >&2
  exit 2
fi
target=$1
seconds=$2
workers=${3:-1}
shift $(($# < 3 ? $# : 3))
build=${VELDRANE_FUZZ_BUILD:-build-fuzz}

if [ ! -d "fuzz/corpus/$target" ]; then
  echo "no seed corpus fuzz/corpus/$target: not a fuzz target" >&2
  exit 2
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELDRANE_FUZZ=ON -DVELDRANE_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j"${VELDRANE_JOBS:-4}" --target "$target" >/dev/null

# Per-target limits: a stage script runs frame by frame, so its inputs are kept shorter.
case $target in
  StageFuzz) limits=(-max_len=1024) ;;
  *) limits=(-max_len=4096) ;;
esac

corpus=$build/fuzz-corpus/$target
findings=$build/fuzz-findings/$target
mkdir -p "$corpus" "$findings"
parallel=()
[ "$workers" -gt 1 ] && parallel=(-fork="$workers")

echo "== $target: ${seconds} s, $workers worker(s)"
set +e
"$build/fuzz/$target" "${limits[@]}" "${parallel[@]}" -max_total_time="$seconds" -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/" "$@" \
  "$corpus" "fuzz/corpus/$target" >"$build/fuzz-$target.log" 2>&1
status=$?
set -e
# The last progress line: the executions so far (all workers together), coverage, speed.
grep -E '^#[0-9]+' "$build/fuzz-$target.log" | tail -n 1 || true
grep -E '^stat::(number_of_executed_units|average_exec_per_sec)' "$build/fuzz-$target.log" || true
if [ $status -ne 0 ]; then
  grep -E -A 30 'ERROR|runtime error|WARNING: .*Sanitizer|timeout|out-of-memory' \
    "$build/fuzz-$target.log" | head -n 60 || true
  echo "$target FAILED (exit $status); the log is $build/fuzz-$target.log, the input in $findings/" >&2
  exit 1
fi
echo "$target: no finding"
