# A replay watched in a real window (Xvfb, SDL's X11 driver) pauses on P and goes on on Space,
# steps one frame on period or the right arrow while paused, and runs without pacing while Tab
# is held; it still verifies, with the very trace of the same replay played headless.
# Skipped, with a message, where Xvfb or xdotool are missing.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
source "$here/x11_lib.bash"
x_tools_present Xvfb xdotool timeout || exit 0
data="$here/data"

"$GAME" --headless --no-wait --seed 7 --frames 600 --input "$data/whole_game.txt" \
  --record game.rpl --trace recorded.txt

start_x 1024 768

frames() { grep -c "" watched.txt 2> /dev/null || echo 0; }
wait_for_frames() {
  local i
  for ((i = 0; i < 400; i++)); do
    [ "$(frames)" -ge "$1" ] && return 0
    kill -0 "$gpid" 2> /dev/null || fail "the replay ended before frame $1: $(cat watched.err)"
    sleep 0.05
  done
  fail "frame $1 never came ($(frames) frames)"
}
key() {  # pressed and released, shorter than the keyboard's repeat delay
  xdotool key --delay 100 "$1"
  sleep 0.3
}

# The window at 1:1: drawn in software under Xvfb, a frame costs a few milliseconds even on a
# busy machine, far from the 26 ms of a paced one.
# Without vsync: a present that waits for the refresh would hold the fast run to the display's
# rate, which is not what Tab is tested for here.
"$GAME" --window=1 --no-vsync --replay game.rpl --trace watched.txt > watched.out 2> watched.err &
gpid=$!
# SDL may make its window anew once the renderer is chosen; it stays once a frame is presented.
wait_for_frames 2
poll window_up || fail "no window appeared: $(cat watched.err)"
timeout "$patience" xdotool windowfocus --sync "$wid" || fail "the window could not be focused"
wait_for_frames 40

key p
sleep 0.5
paused=$(frames)
sleep 1
[ "$(frames)" -eq "$paused" ] || fail "P did not pause: $paused frames, then $(frames)"
[ "$paused" -lt 120 ] || fail "the pause came late, after $paused frames"
for k in period period Right; do key "$k"; done
sleep 0.5
[ "$(frames)" -eq $((paused + 3)) ] || fail "three steps gave $(($(frames) - paused)) frames"
sleep 0.5
[ "$(frames)" -eq $((paused + 3)) ] || fail "a step ran on: $(frames) frames"

key space
sleep 1
going=$(frames)
[ "$going" -gt $((paused + 3 + 10)) ] || fail "Space did not go on: $going frames"
[ "$going" -lt 400 ] || fail "the replay ran unpaced before Tab: $going frames after a second"

# The rest, paced, would take (600 - going) * 26 ms, over ten seconds.
started=$(date +%s%N)
xdotool keydown Tab
for ((i = 0; i < 400; i++)); do
  kill -0 "$gpid" 2> /dev/null || break
  sleep 0.05
done
xdotool keyup Tab
took_ms=$((($(date +%s%N) - started) / 1000000))
paced_ms=$(((600 - going) * 26))
echo "Tab held: $((600 - going)) frames in $took_ms ms (paced: $paced_ms ms)"
[ "$took_ms" -lt $((paced_ms * 2 / 3)) ] || fail "Tab did not run the replay fast: $took_ms ms"

set +e
wait "$gpid"
rc=$?
set -e
gpid=
[ "$rc" -eq 0 ] || fail "the watched replay: exit $rc: $(cat watched.err)"
grep -qx "replay verified: 600 frames, 10 checksums" watched.out ||
  fail "the watched replay did not verify: $(cat watched.out watched.err)"
cmp -s recorded.txt watched.txt || fail "pausing, stepping and running fast changed the game"
echo ok
