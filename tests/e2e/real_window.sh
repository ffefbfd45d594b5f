# The real window: the executable on an X server of its own (Xvfb) with SDL's X11 driver, driven
# by injected key presses from the title into play, in every screen mode: the window, and full
# screen doubled and unscaled, both on the bare server and under a window manager (jwm) as on a
# desktop. Every step waits on the game's own trace (its frame and scene), never on the clock, so
# a slow or loaded machine only makes the test take longer.
#
# Each run is recorded. Each screen capture, of the title and of a play frame, must be the game's
# own picture of a frame presented while it was taken (from a headless replay of the record),
# scaled by the mode's whole factor with nothing between the pixels and centred on black. On the
# 1280x1024 screen: the window is the picture times 2 in the middle; full screen is the picture
# times 4 (the largest whole factor that fits) at +0+32, and the unscaled one pixel for pixel in
# the middle.
#
# Skipped, with a message, where Xvfb, xdotool or ImageMagick are missing; the runs under the
# window manager alone where jwm is.
source "$(dirname "$0")/lib.sh"
for tool in Xvfb xdotool import compare convert timeout; do
  if ! command -v "$tool" > /dev/null; then
    echo "SKIPPED: $tool is not installed (scripts/setup-debian.sh xvfb xdotool imagemagick jwm)"
    exit 0
  fi
done

screen_w=1280
screen_h=1024
# Seconds any one wait may take before the test gives up: generous, since only a hang should
# ever reach it.
patience=${REAL_WINDOW_PATIENCE:-120}
xpid=
wmpid=
gpid=
cleanup() {
  local p
  for p in "$gpid" "$wmpid" "$xpid"; do
    if [ -n "$p" ] && kill -0 "$p" 2> /dev/null; then kill "$p"; fi
  done
  # Only the two this shell started itself can be waited for.
  for p in "$wmpid" "$xpid"; do
    if [ -n "$p" ]; then wait "$p" 2> /dev/null || true; fi
  done
}
trap cleanup EXIT

# A pipe that never carries data: a read of it with a time limit is a sleep that starts no
# process. The polls below start none either, so that on a loaded machine they still follow the
# game closely: a key held for many frames too long would act twice.
mkfifo nap.fifo
exec {napfd}<> nap.fifo
nap() { read -r -t "$1" -u "$napfd" _ || true; }

# Runs the command given every 20 ms until it succeeds; false once $patience seconds have gone.
poll() {
  local start=$SECONDS
  until "$@"; do
    [ $((SECONDS - start)) -lt "$patience" ] || return 1
    nap 0.02
  done
}

# The server picks a free display itself and writes its number to fd 3. This shell never
# waits for a child: it would wait for Xvfb too.
Xvfb -displayfd 3 -screen 0 "${screen_w}x${screen_h}x24" -nolisten tcp -br \
  3> display.txt > xvfb.log 2>&1 &
xpid=$!
poll test -s display.txt || fail "Xvfb did not start: $(cat xvfb.log)"
export DISPLAY=":$(head -n 1 display.txt)"
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy

# The running game's trace, read as it grows: t and s are the frame and scene of its last whole
# line (-1 before the first). A line caught half written is passed over.
follow_trace() {
  exec {tracefd}< "$name.trace"
  t=-1
  s=-1
}
read_trace() {
  local line
  while IFS= read -r -u "$tracefd" line; do
    if [[ $line =~ ^t=([0-9]+)\ scene=(-?[0-9]+)\  ]]; then
      t=${BASH_REMATCH[1]}
      s=${BASH_REMATCH[2]}
    fi
  done
}
traced_meets() {
  [ ! -s "$name.rc" ] || fail "$name: the game ended while waiting (frame $t): $(cat "$name.log")"
  read_trace
  ((t >= 0 && ($1)))
}
# Waits until the last traced frame t and scene s meet CONDITION (shell arithmetic).
until_traced() {
  poll traced_meets "$1" || fail "$name: not $1 after $patience s (frame $t, scene $s)"
}
# Waits until the game has run N more frames than it has traced now.
frames_pass() {
  read_trace
  until_traced "t >= $((t + $1))"
}

window_up() {
  wid=$(xdotool search --name '^VELDRANE$' 2> /dev/null | head -n 1)
  [ -n "$wid" ]
}

# A key held, then released, each for 2 frames: xdotool returns once the server has passed the
# event on, and the frame after the next one surely reads it.
key() {
  xdotool keydown "$1"
  frames_pass 2
  xdotool keyup "$1"
  frames_pass 2
}

# The screen as NAME-WHAT.png; notes which frames may be on it: from the one before the last
# traced when the capture began (the picture may trail its trace line) to the one after the
# last traced when it ended.
capture() {
  local before
  read_trace
  before=$t
  import -window root "$name-$1.png"
  read_trace
  echo "$1 $((before - 1)) $((t + 1))" >> "$name.captures"
}

# Differing pixels between two pictures (colours within 5 % count as the same).
differ() {
  { compare -metric AE -fuzz 5% "$1" "$2" null: 2>&1 || true; } | awk '{ printf "%d", $1 }'
}

# Which of the frames FIRST..LAST the capture WHAT shows, and by how many pixels the screen
# differs from that frame's picture in the game's own pictures (a headless replay of the
# record) scaled by SCALE and put at X, Y on the black screen. The frame is picked on the
# capture brought back to the picture's own size; the whole screen is then compared.
closest() {
  local what="$1" first="$2" last="$3" scale="$4" x="$5" y="$6" f d best= pick=
  convert "$name-$what.png" -crop "$((320 * scale))x$((240 * scale))+$x+$y" +repage \
    -sample '320x240!' "$name-$what-small.png"
  for ((f = first; f <= last; ++f)); do
    [ -f "ref$f.bmp" ] || continue  # no picture was presented in that frame
    d=$(differ "$name-$what-small.png" "ref$f.bmp")
    if [ -z "$best" ] || [ "$d" -lt "$best" ]; then
      best=$d
      pick=$f
    fi
  done
  [ -n "$pick" ] || fail "$name $what: no picture of the game in frames $first..$last"
  convert -size "${screen_w}x${screen_h}" xc:black \
    \( "ref$pick.bmp" -sample "$((320 * scale))x$((240 * scale))!" \) -geometry "+$x+$y" \
    -composite "$name-$what-expected.png"
  echo "$pick $(differ "$name-$what.png" "$name-$what-expected.png")"
}

# NAME, the keys from the title to the mode's title ("" for none; "wait" lets a cross-fade of
# 16 frames pass), the window's geometry, the picture's scale and top-left corner on the screen,
# then the game's options.
run_mode() {
  name="$1"
  local keys="$2" window="$3" scale="$4" x="$5" y="$6"
  shift 6
  rm -rf "$name.rc" "$name.pid" "$name.trace" "$name.captures" "$name.config"
  # Each run from no settings: the screen mode one run leaves in the file is no other run's.
  ( XDG_CONFIG_HOME="$WORK/$name.config" "$GAME" --seed 2 --trace "$WORK/$name.trace" --record "$WORK/$name.rec" "$@" \
      > "$name.log" 2>&1 &
    echo $! > "$name.pid"
    wait $!
    echo $? > "$name.rc" ) &
  poll test -s "$name.pid" || fail "$name: the game did not start"
  gpid=$(cat "$name.pid")
  poll test -e "$name.trace" || fail "$name: the game wrote no trace: $(cat "$name.log")"
  follow_trace
  # The window is there for good once a frame is presented: SDL may make it anew for OpenGL.
  until_traced "t >= 2"
  wid=
  poll window_up || fail "$name: no window appeared: $(cat "$name.log")"
  timeout "$patience" xdotool windowfocus --sync "$wid" ||
    fail "$name: the window never took the focus"
  local k
  for k in $keys; do
    if [ "$k" = wait ]; then frames_pass 20; else key "$k"; fi
  done
  # On the title, past the fade-in.
  until_traced "s == 0"
  frames_pass 20
  ((s == 0)) || fail "$name: the game left the title again (scene $s): a key held too long?"
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  [ "${WIDTH}x${HEIGHT}+${X}+${Y}" = "$window" ] ||
    fail "$name: the window is ${WIDTH}x${HEIGHT}+${X}+${Y}, expected $window"
  capture title
  [ -n "$keys" ] && key Up  # back on Start after the trip to the option screen
  key z
  until_traced "s == 2"
  frames_pass 40
  capture play
  xdotool key Escape
  poll test -s "$name.rc" || fail "$name: Escape did not end the game"
  [ "$(cat "$name.rc")" -eq 0 ] || fail "$name: exit $(cat "$name.rc"): $(cat "$name.log")"
  gpid=
  exec {tracefd}<&-

  local shots=() what first last f
  while read -r what first last; do
    for ((f = first; f <= last; ++f)); do shots+=(--screenshot "$f:$WORK/ref$f.bmp"); done
  done < "$name.captures"
  rm -f ref*.bmp
  # With the run's own options: the screen mode it started in is part of the game's state.
  "$GAME" --headless --no-wait --replay "$name.rec" "$@" "${shots[@]}" > "$name-replay.log" \
    2>&1 || fail "$name: the record does not replay: $(cat "$name-replay.log")"
  local mean best
  while read -r what first last; do
    mean=$(identify -format '%[fx:mean]' "$name-$what.png")
    awk -v m="$mean" 'BEGIN { exit !(m > 0.005) }' || fail "$name $what is (almost) black"
    best=$(closest "$what" "$first" "$last" "$scale" "$x" "$y")
    echo "$name $what: window $window, picture x$scale at +$x+$y; frame ${best% *} of" \
      "$first..$last differs in ${best#* } pixels, mean $mean"
    # The colour tolerance covers any rounding on the way to the screen. A picture misplaced,
    # mis-scaled, cut off or of another frame differs in thousands of pixels.
    [ "${best#* }" -le $((screen_w * screen_h / 10000)) ] ||
      fail "$name $what: the screen is not the game's picture x$scale at +$x+$y on black"
  done < "$name.captures"
}

# The unscaled mode: Option on the title; on the option screen Screen one step (FullScreen(small)
# on a 24-bit desktop), then Return.
to_unscaled="Down z wait Down z Down Down Down Down z wait"
full="${screen_w}x${screen_h}+0+0"

run_mode window "" "640x480+320+272" 2 320 272 --window
# With no window manager nobody resizes the full-screen window but the game itself.
run_mode fullscreen-doubled "" "$full" 4 0 32
run_mode fullscreen-unscaled "$to_unscaled" "$full" 1 480 392

if ! command -v jwm > /dev/null; then
  echo "SKIPPED full screen under a window manager: jwm is not installed" \
    "(scripts/setup-debian.sh jwm)"
  echo ok
  exit 0
fi
# jwm with nothing of its own on the screen: no tray, no start-up programs.
# It is ready once its own window is there.
echo '<?xml version="1.0"?><JWM></JWM>' > jwmrc
windows() { xdotool search --name '.*' 2> /dev/null | wc -l; }
before=$(windows)
jwm -f "$WORK/jwmrc" > jwm.log 2>&1 &
wmpid=$!
jwm_ready() { [ "$(windows)" -gt "$before" ]; }
poll jwm_ready || fail "jwm did not start: $(cat jwm.log)"
run_mode wm-fullscreen-doubled "" "$full" 4 0 32
run_mode wm-fullscreen-unscaled "$to_unscaled" "$full" 1 480 392
echo ok
