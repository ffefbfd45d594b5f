#!/usr/bin/env bash
# The game's own figures, each against its goal, measured in one run of the real executable
# (an optimised build of its own in build-figures):
#   - the CPU share of paced play over 20 s (goal at most 2 % of one core headless; the
#     original's busy wait takes a whole core, measured here the same way for comparison),
#   - the intervals between frames over 60 s of paced play, timed from the trace lines as the
#     game writes them (goal: 99 % within 26 +- 1 ms), on a quiet machine and with 4 cores kept
#     busy by other processes,
#   - the time from process start to the first presented frame, with the soundfont (goal at most
#     150 ms; the median of 10 starts),
#   - a whole stage's worth of frames headless without pacing (goal at most 3 s).
# Where Xvfb is installed the first two are also taken with a real X11 window (software
# OpenGL, so the share includes drawing that a graphics card would do; goal 10 %), presented in
# step with the refresh (the default) and with --no-vsync: waiting for the refresh must change
# neither the frame rate nor the share.
# Usage: bench/figures.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
# The benchmarks' build brings the interval timer; it needs pixman for the blend benchmark.
scripts/setup-debian.sh libpixman-1-dev
cmake -S . -B build-figures -DCMAKE_BUILD_TYPE=Release -DVELDRANE_TESTS=OFF -DVELDRANE_BENCH=ON \
  > /dev/null
cmake --build build-figures -j"$(nproc)" --target veldrane frame_intervals > /dev/null
game="$root/build-figures/veldrane"
work="$root/build-figures/figures"
rm -rf "$work"
mkdir -p "$work"
cd "$work"
# The games played here are kept, and their settings read, in the work folder only.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
tick=$(getconf CLK_TCK)
# Every figure here depends on what else runs on the machine.
load=$(cut -d ' ' -f 1-3 /proc/loadavg)

# Start at frame 20, then fire and weave left and right (Up and Down would move the title's
# cursor off Start when a lost game brings the title back; fire held starts the next game).
awk 'BEGIN { print "0 -"; for (f = 20; f < 20000; f += 60) { print f, "RZ"; print f + 30, "LZ" } }' \
  > play.txt

cpu_ticks() { awk '{ print $14 + $15 }' "$1/stat"; }
now_ns() { date +%s%N; }

# CPU time over wall time of process PID from FROM seconds after now for SPAN seconds, in %:
# of the whole process, then of its main thread alone (the game's frame loop).
cpu_share() {
  local pid="$1" from="$2" span="$3" c0 c1 m0 m1 t0 t1
  sleep "$from"
  c0=$(cpu_ticks "/proc/$pid")
  m0=$(cpu_ticks "/proc/$pid/task/$pid")
  t0=$(now_ns)
  sleep "$span"
  c1=$(cpu_ticks "/proc/$pid")
  m1=$(cpu_ticks "/proc/$pid/task/$pid")
  t1=$(now_ns)
  awk -v c=$((c1 - c0)) -v m=$((m1 - m0)) -v hz="$tick" -v ns=$((t1 - t0)) \
    'BEGIN { s = hz * ns / 1e9; printf "%.1f %.1f\n", 100 * c / s, 100 * m / s }'
}

# The median of the start-up reports of 10 starts, after one to warm the caches.
startup_ms() {
  # Bounded: a failure to open the music would wait for its message box to be closed.
  timeout 30 "$game" --frames 1 "$@" > /dev/null 2>&1
  for _ in $(seq 10); do
    timeout 30 "$game" --frames 1 --report-startup "$@" 2>&1 > /dev/null |
      sed -n 's/.*presented \([0-9.]*\) ms after process start.*/\1/p'
  done | sort -n | awk '{ v[NR] = $1 } END { print (v[5] + v[6]) / 2 }'
}

rows=()
notes=()
row() {  # figure, measured, unit, goal, and ">=" for a goal to reach (default: one to stay under)
  rows+=("$(awk -v f="$1" -v m="$2" -v u="$3" -v g="$4" -v r="${5:-<=}" \
    'BEGIN { printf "%-52s %9.2f %-3s %7s %-3s %6.2f", f, m, u, r " " g, u, m / g }')")
}

# The intervals between the frames of 60 s of paced play (2310 frames after the 100 left out
# at the start), as "key=value ..." from the interval timer reading the trace through a pipe.
# Headless unless other options are given.
frame_intervals() {
  rm -f trace.fifo
  mkfifo trace.fifo
  "$root/build-figures/bench/frame_intervals" trace.fifo 100 > intervals.txt &
  local reader=$!
  [ $# -gt 0 ] || set -- --headless
  "$game" "$@" --seed 1 --input play.txt --frames 2411 --trace trace.fifo
  wait "$reader"
  cat intervals.txt
}
field() { tr ' ' '\n' <<< "$1" | sed -n "s/^$2=//p"; }
interval_rows() {  # where, the timer's line
  row "frame intervals within 26 +- 1 ms over 60 s, $1" "$(field "$2" within)" "%" 99 ">="
  notes+=("intervals $1 (ms): mean $(field "$2" mean), min $(field "$2" min), 1 % $(field "$2" p1),\
 median $(field "$2" p50), 99 % $(field "$2" p99), max $(field "$2" max) of $(field "$2" intervals)")
}

# A busy wait, measured the way the game is.
bash -c 'while :; do :; done' &
pid=$!
read -r busy _ < <(cpu_share "$pid" 1 2)
kill "$pid"
wait "$pid" 2> /dev/null || true

# 20 s of paced play, 3 s after start so that start-up and the soundfont stay out of it.
"$game" --headless --seed 1 --input play.txt --frames 1000 &
pid=$!
read -r share main < <(cpu_share "$pid" 3 20)
kill "$pid" 2> /dev/null || true
wait "$pid" 2> /dev/null || true
row "CPU share of paced play, headless (busy wait: $busy %)" "$share" "%" 2
notes+=("of the $share % headless, the frame loop's thread took $main %; the rest is the audio\
 thread, which mixes for the dummy device and keeps the song's time (the song is not synthesized\
 for a device no one hears)")

interval_rows headless "$(frame_intervals)"
loads=()
for _ in 1 2 3 4; do
  bash -c 'while :; do :; done' &
  loads+=($!)
done
line=$(frame_intervals)
kill "${loads[@]}"
for pid in "${loads[@]}"; do wait "$pid" 2> /dev/null || true; done
interval_rows "headless, 4 cores busy" "$line"

row "start-up to the first presented frame, headless" "$(startup_ms --headless)" ms 150

# 11278 stage frames and the 21 before Start, as much of them in play as scripted input gets:
# weaving up and down at the left edge the first ship gets far into the stage; once it is lost
# and the title is back, the left-right weave starts a game after each loss (Up and Down on the
# title would move its cursor).
frames=11299
awk 'BEGIN { print "0 -"; print "20 Z"; for (f = 150; f < 20000; f += 120) { print f, "ULZ"; print f + 60, "DLZ" } }' \
  > stage-first.txt
"$game" --headless --no-wait --seed 1 --input stage-first.txt --frames "$frames" --trace first.txt
back=$(awk '{ s = $2 } prev == "scene=2" && s == "scene=0" { sub("t=", "", $1); print $1; exit } { prev = s }' first.txt)
{
  awk -v until="${back:-$frames}" '$1 < until' stage-first.txt
  [ -z "$back" ] || awk -v from="$back" '$1 >= from' play.txt | sed "1s/^[0-9]*/$back/"
} > stage.txt
"$game" --headless --no-wait --seed 1 --input stage.txt --frames "$frames" --trace trace.txt
read -r games play longest < <(awk '$2 == "scene=2" { p++; run++ } $2 != "scene=2" && run { if (run > l) l = run; run = 0; g++ }
  END { if (run) { g++; if (run > l) l = run } print g + 0, p + 0, l + 0 }' trace.txt)
t0=$(now_ns)
"$game" --headless --no-wait --seed 1 --input stage.txt --frames "$frames"
t1=$(now_ns)
row "$frames frames headless, no pacing ($play in play)" \
  "$(awk -v ns=$((t1 - t0)) 'BEGIN { print ns / 1e9 }')" s 3
stage_note="$games games; the longest was $longest frames in play, of the 11278 stage frames"

if command -v Xvfb > /dev/null; then
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> display.txt > xvfb.log 2>&1 &
  xpid=$!
  for _ in $(seq 100); do
    [ -s display.txt ] && break
    sleep 0.1
  done
  export DISPLAY=":$(head -n 1 display.txt)"
  export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
  for vsync in "" --no-vsync; do
    what=${vsync:-vsync}
    "$game" --window $vsync --seed 1 --input play.txt --frames 1000 &
    pid=$!
    read -r share _ < <(cpu_share "$pid" 3 20)
    kill "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
    row "CPU share of paced play, X11 window, $what" "$share" "%" 10
    line=$(frame_intervals --window $vsync)
    # With vsync a frame's trace line comes after the refresh its picture waited for, so the
    # lines land on the refresh (16.7 ms apart at 60 Hz) and their spacing spreads; the frames
    # themselves still run every 26 ms, which their mean shows.
    row "frames a second over 60 s, X11 window, $what" \
      "$(awk -v m="$(field "$line" mean)" 'BEGIN { print 1000 / m }')" "/s" 38.2 ">="
    interval_rows "X11 window, $what" "$line"
  done
  row "start-up to the first presented frame, X11 window" "$(startup_ms --window)" ms 150
  kill "$xpid"
  unset SDL_VIDEODRIVER SDL_AUDIODRIVER
fi

echo "load average before the figures: $load"
printf '%-52s %13s %11s %6s\n' figure measured goal ratio
printf '%s\n' "${rows[@]}"
echo "(whole stage: $stage_note)"
printf '(%s)\n' "${notes[@]}"
