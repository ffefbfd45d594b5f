# Pause: the game in a real window (Xvfb, SDL's X11 driver) driven by an input script and paused
# with P three times, in the title and in play. While paused no frame runs and a PAUSE line is
# shown over the last picture; resumed, the game goes on. The whole run must give the same
# trace, replay and screenshots as the same game never paused. Then, without a script, the
# window losing the focus pauses the game and taking it back resumes it.
#
# Skipped, with a message, where Xvfb, xdotool or ImageMagick are missing.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
source "$here/x11_lib.bash"
x_tools_present || exit 0

frames=520
printf '0 -\n60 Z\n64 -\n140 UZ\n200 DZ\n260 RZ\n320 LXZ\n380 -\n' > input.txt
common=(--seed 7 --window --frames "$frames" --input "$WORK/input.txt")
shots=()
for f in 100 250 450; do shots+=(--screenshot "$f:$WORK/NAME-$f.bmp"); done

# Waits until no frame has run for half a second (the press or the focus change reaches the
# game between two frames, a little later on a loaded machine), then holds that it stays so
# for a second more. Sets $held to the last frame run.
stays_paused() {
  local start=$SECONDS before
  read_trace
  held=$t
  until
    before=$held
    nap 0.5
    read_trace
    held=$t
    [ "$held" = "$before" ]
  do
    [ $((SECONDS - start)) -lt "$patience" ] || fail "$1: frames still run (at $held)"
  done
  nap 1
  read_trace
  [ "$t" = "$held" ] || fail "$1: frames ran while paused: $held, then $t"
}

start_x 1280 1024
start_game paused "${common[@]}" "${shots[@]//NAME/paused}"
pauses=0
for at in 40 180 330; do
  until_traced "t >= $at"
  xdotool key p
  stays_paused "P at $at"
  if [ "$pauses" -eq 0 ]; then
    import -window root paused-screen.png
    shown=$held
  fi
  xdotool key p
  until_traced "t >= $held + 10"
  pauses=$((pauses + 1))
done
game_ended
echo "paused $pauses times, at frames $(grep -c . paused.trace) of $frames traced"

# The same game never paused, headless.
"$GAME" --headless --trace "$WORK/plain.trace" --record "$WORK/plain.rec" "${common[@]}" \
  "${shots[@]//NAME/plain}" > plain.log 2>&1 || fail "the unpaused run failed: $(cat plain.log)"
cmp paused.trace plain.trace || fail "the paused game's trace differs from the unpaused one"
cmp paused.rec plain.rec || fail "the paused game's replay differs from the unpaused one"
for f in 100 250 450; do
  cmp "paused-$f.bmp" "plain-$f.bmp" || fail "the screenshot of frame $f differs"
done

# The line is on the screen, over the last picture, and only there: outside its band the screen
# is the picture of the last frame run, times 2 in the middle of the window.
"$GAME" --headless --no-wait --replay paused.rec --window \
  --screenshot "$shown:$WORK/shown.bmp" > shown.log 2>&1 || fail "no replay: $(cat shown.log)"
convert -size 1280x1024 xc:black \( shown.bmp -sample '640x480!' \) -geometry +320+272 \
  -composite shown-expected.png
band() { convert "$1" -crop 640x40+320+492 +repage "$2"; }
rest() { convert "$1" -fill black -draw 'rectangle 320,492 959,531' "$2"; }
band paused-screen.png band.png
band shown-expected.png band-expected.png
rest paused-screen.png rest.png
rest shown-expected.png rest-expected.png
outside=$(differ rest.png rest-expected.png)
inside=$(differ band.png band-expected.png)
echo "paused screen: $outside pixels differ outside the line's band, $inside inside it"
[ "$outside" -le 100 ] || fail "the paused screen is not the last picture outside the line"
[ "$inside" -ge 200 ] || fail "no PAUSE line on the paused screen"

# The focus: a second window taking it pauses the game; given back, the game goes on.
start_game other --seed 8 --window --frames 4000 --no-focus-pause
otherpid=$gpid
trap 'kill "$otherpid" 2> /dev/null; x_cleanup' EXIT
other=$wid
start_game focus --seed 7 --window --frames 4000
until_traced "t >= 20"
timeout "$patience" xdotool windowfocus --sync "$other" || fail "the other window took no focus"
stays_paused "the focus lost"
timeout "$patience" xdotool windowfocus --sync "$wid" || fail "no focus back"
until_traced "t >= $held + 10"
echo "the focus lost held the game at frame $held; given back, it went on"
xdotool key Escape
game_ended
kill "$otherpid"
echo ok
