#!/usr/bin/env bash
# Runs one fuzz target for a while: fuzz/run.sh TARGET SECONDS [WORKERS] [libFuzzer flags...]
# Builds the clang build in build-fuzz first if needed. The corpus grows in
# build-fuzz/fuzz-corpus/TARGET, seeded from fuzz/corpus/TARGET (never written to); a finding is
# saved in build-fuzz/fuzz-findings/TARGET/ and makes the script fail. WORKERS > 1 runs that
# many fuzzer processes side by side on the same corpus; the executions of all are added up.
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

# Per-target limits: a stage script runs frame by frame, so its inputs are kept shorter; a WAVE
# may be long enough to be cut to the longest sound a device keeps (5 s of 8-bit mono at 1 kHz).
# A stage input runs up to a second or two of CPU; at nice 19 on a busy machine that has taken
# more than ten times as long, so its time limit leaves more room.
case $target in
  StageFuzz) limits=(-max_len=1024 -timeout=30) ;;
  WaveFuzz) limits=(-max_len=8192 -timeout=10) ;;
  *) limits=(-max_len=4096 -timeout=10) ;;
esac

corpus=$build/fuzz-corpus/$target
findings=$build/fuzz-findings/$target
logs=$build/fuzz-logs/$target
mkdir -p "$corpus" "$findings" "$logs"
rm -f "$logs"/*.log

echo "== $target: $seconds s, $workers worker(s)"
pids=()
for ((w = 1; w <= workers; ++w)); do
  "$build/fuzz/$target" "${limits[@]}" -max_total_time="$seconds" -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$@" "$corpus" "fuzz/corpus/$target" \
    >"$logs/$w.log" 2>&1 &
  pids+=($!)
done
failed=()
for ((w = 1; w <= workers; ++w)); do
  wait "${pids[w - 1]}" || failed+=("$w")
done

executions=0
for ((w = 1; w <= workers; ++w)); do
  n=$(sed -n 's/^stat::number_of_executed_units: *//p' "$logs/$w.log" | tail -n 1)
  executions=$((executions + ${n:-0}))
done
# The last progress line of the first worker: coverage, corpus, speed.
grep -E '^#[0-9]+' "$logs/1.log" | tail -n 1 || true
if [ ${#failed[@]} -gt 0 ]; then
  for w in "${failed[@]}"; do
    grep -E -A 30 'ERROR|runtime error|WARNING: .*Sanitizer|timeout|out-of-memory' \
      "$logs/$w.log" | head -n 60 || true
    echo "$target FAILED in worker $w; its log is $logs/$w.log, the input in $findings/" >&2
  done
  exit 1
fi
echo "$target: $executions executions, no finding"
