#!/usr/bin/env bash
# CI: the unit tests built with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan), and
# the music player's tests, threaded ones included, under ThreadSanitizer (build-tsan). Builds
# only the test programs each run needs; fails on any test failure or sanitizer report.
set -euo pipefail
cd "$(dirname "$0")/.."
# gcc's sanitizer runtimes; they normally come with g++ already.
scripts/setup-debian.sh libasan8 libubsan1 libtsan2
jobs=${VELDRANE_JOBS:-$(nproc)}

# Every test program the build defines (one per folder of tests/).
test_targets() {
  cmake --build "$1" --target help | sed -n -E 's/^(\.\.\. )?([a-z0-9_]+_tests)(: .*)?$/\2/p'
}

export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

start=$SECONDS
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELDRANE_SANITIZE=ON >/dev/null
mapfile -t targets < <(test_targets build-asan)
[ ${#targets[@]} -gt 0 ] || { echo "no test programs found in build-asan" >&2; exit 1; }
cmake --build build-asan -j"$jobs" --target "${targets[@]}"
# The end-to-end runs are left out: they time a real window, which ASan slows too much.
(cd build-asan && ctest --output-on-failure -j"$jobs" -LE e2e)
echo "ASan+UBSan unit tests: $((SECONDS - start)) s"

# The soak under LeakSanitizer: 50 games and 20 display re-creations in the real executable,
# which must end without a leak or a sanitizer report.
start=$SECONDS
cmake --build build-asan -j"$jobs" --target veldrane
# AddressSanitizer keeps freed blocks in quarantine, so resident memory grows without a leak:
# here LeakSanitizer is the check, and the flatness of memory is the plain build's soak's.
SOAK_RSS_SLACK_KB=4000000 bash tests/e2e/soak.sh "$PWD/build-asan/veldrane" "$PWD/build-asan/soak"
echo "ASan+UBSan soak: $((SECONDS - start)) s"

start=$SECONDS
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELDRANE_TSAN=ON >/dev/null
cmake --build build-tsan -j"$jobs" --target music_tests
(cd build-tsan && ctest --output-on-failure -j"$jobs" -L music)
echo "TSan music tests: $((SECONDS - start)) s"
