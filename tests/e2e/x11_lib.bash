# Helpers of the end-to-end scripts that run the game on an X server of its own (Xvfb) with
# SDL's X11 driver. Sourced after lib.sh. Every wait is on the game's own trace, never on the
# clock, so a loaded machine only makes a test take longer. The polls start no process: on a
# loaded machine a poll that starts tail and awk every 20 ms falls so far behind the game that a
# key meant for a few frames is held for a second, and acts twice.

# Seconds any one wait may take before the test gives up: only a hang should ever reach it.
patience=${REAL_WINDOW_PATIENCE:-120}
xpid=
wmpid=
gpid=
x_cleanup() {
  local p
  for p in "$gpid" "$wmpid" "$xpid"; do
    if [ -n "$p" ] && kill -0 "$p" 2> /dev/null; then kill "$p"; fi
  done
  # Only the two this shell started itself can be waited for.
  for p in "$wmpid" "$xpid"; do
    if [ -n "$p" ]; then wait "$p" 2> /dev/null || true; fi
  done
  gpid=
  wmpid=
  xpid=
}
trap x_cleanup EXIT

# True where the X tools are (those named, by default all that these helpers use); otherwise
# says what is missing.
x_tools_present() {
  local tool tools=("$@")
  [ $# -gt 0 ] || tools=(Xvfb xdotool import compare convert timeout)
  for tool in "${tools[@]}"; do
    if ! command -v "$tool" > /dev/null; then
      echo "SKIPPED: $tool is not installed (scripts/setup-debian.sh xvfb xdotool imagemagick jwm)"
      return 1
    fi
  done
}

# A pipe that never carries data: a read of it with a time limit is a sleep that starts no
# process.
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

# A server of WxH of its own (any one before it is stopped), with jwm on it when the third
# argument is "wm". The server picks a free display itself and writes its number to fd 3.
# This shell never waits for a child: it would wait for Xvfb too.
start_x() {
  x_cleanup
  screen_w=$1
  screen_h=$2
  rm -f display.txt
  Xvfb -displayfd 3 -screen 0 "${screen_w}x${screen_h}x24" -nolisten tcp -br \
    3> display.txt > xvfb.log 2>&1 &
  xpid=$!
  poll test -s display.txt || fail "Xvfb did not start: $(cat xvfb.log)"
  export DISPLAY=":$(head -n 1 display.txt)"
  export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
  [ "${3:-}" != wm ] || start_wm
}

# jwm on the running server, with nothing of its own on the screen: no tray, no start-up
# programs. It is ready once its own window is there.
start_wm() {
  echo '<?xml version="1.0"?><JWM></JWM>' > jwmrc
  local before
  before=$(xdotool search --name '.*' 2> /dev/null | wc -l)
  jwm -f "$WORK/jwmrc" > jwm.log 2>&1 &
  wmpid=$!
  jwm_ready() { [ "$(xdotool search --name '.*' 2> /dev/null | wc -l)" -gt "$before" ]; }
  poll jwm_ready || fail "jwm did not start: $(cat jwm.log)"
}

# The running game's trace, read as it grows: t and s are the frame and scene of its last whole
# line (-1 before the first). A line caught half written is passed over. Read in this shell
# only, never in $(...): what a subshell reads is gone for this one.
tracefd=
follow_trace() {
  [ -z "$tracefd" ] || exec {tracefd}<&-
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

# The running game's own window: another game may have one of the same name.
window_up() {
  wid=$(xdotool search --all --pid "$gpid" --name '^VELDRANE$' 2> /dev/null | head -n 1)
  [ -n "$wid" ]
}

# Starts the game as NAME with a trace and a record, waits for its window and gives it the
# focus.
start_game() {
  name="$1"
  shift
  rm -f "$name.rc" "$name.pid" "$name.trace" "$name.captures"
  ( "$GAME" --trace "$WORK/$name.trace" --record "$WORK/$name.rec" "$@" > "$name.log" 2>&1 &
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
}

# Waits for the running game's end and checks its exit code.
game_ended() {
  poll test -s "$name.rc" || fail "$name: the game did not end"
  [ "$(cat "$name.rc")" -eq 0 ] || fail "$name: exit $(cat "$name.rc"): $(cat "$name.log")"
  gpid=
}

# A key held, then released, each for 3 frames, so that frames surely see both states.
key() {
  xdotool keydown "$1"
  frames_pass 3
  xdotool keyup "$1"
  frames_pass 3
}

# The window's geometry as WxH+X+Y.
geometry() {
  local WIDTH HEIGHT X Y SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  echo "${WIDTH}x${HEIGHT}+${X}+${Y}"
}

# The screen (or with a fifth argument "window", the game window's client area alone, without
# what a window manager draws around it) as NAME-WHAT.png, to be the game's picture times SCALE
# at X, Y; notes which frames may be on it: from the one before the last traced when the capture
# began (the picture may trail its trace line) to the one after the last traced when it ended.
capture() {
  local what="$1" scale="$2" x="$3" y="$4" source=root before after size
  [ "${5:-}" = window ] && source=$wid
  read_trace
  before=$t
  import -window "$source" "$name-$what.png"
  read_trace
  after=$t
  size=$(identify -format '%w %h' "$name-$what.png")
  echo "$what $((before - 1)) $((after + 1)) $scale $x $y $size" >> "$name.captures"
}

# Differing pixels between two pictures (colours within 5 % count as the same).
differ() {
  { compare -metric AE -fuzz 5% "$1" "$2" null: 2>&1 || true; } | awk '{ printf "%d", $1 }'
}

# Which of the frames FIRST..LAST the capture WHAT shows, and by how many pixels the screen
# differs from that frame's picture in the game's own pictures (ref*.bmp) scaled by SCALE and
# put at X, Y on the black screen. The frame is picked on the capture brought back to the
# picture's own size; the whole screen is then compared.
closest() {
  local what="$1" first="$2" last="$3" scale="$4" x="$5" y="$6" w="$7" h="$8" f d best= pick=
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
  convert -size "${w}x${h}" xc:black \
    \( "ref$pick.bmp" -sample "$((320 * scale))x$((240 * scale))!" \) -geometry "+$x+$y" \
    -composite "$name-$what-expected.png"
  echo "$pick $(differ "$name-$what.png" "$name-$what-expected.png")"
}

# After the game ended: replays its record headless with the run's own options (which must
# verify: nothing the screen did may have changed a frame) and holds every capture to the
# game's own picture of one of its frames, scaled and placed as noted.
check_captures() {
  local shots=() what first last scale x y w h f mean best
  while read -r what first last scale x y w h; do
    for ((f = first; f <= last; ++f)); do shots+=(--screenshot "$f:$WORK/ref$f.bmp"); done
  done < "$name.captures"
  rm -f ref*.bmp
  "$GAME" --headless --no-wait --replay "$name.rec" "$@" "${shots[@]}" > "$name-replay.log" \
    2>&1 || fail "$name: the record does not replay: $(cat "$name-replay.log")"
  while read -r what first last scale x y w h; do
    mean=$(identify -format '%[fx:mean]' "$name-$what.png")
    awk -v m="$mean" 'BEGIN { exit !(m > 0.005) }' || fail "$name $what is (almost) black"
    best=$(closest "$what" "$first" "$last" "$scale" "$x" "$y" "$w" "$h")
    echo "$name $what: picture x$scale at +$x+$y on ${w}x$h; frame ${best% *}" \
      "of $first..$last differs in ${best#* } pixels, mean $mean"
    # The colour tolerance covers any rounding on the way to the screen. A picture misplaced,
    # mis-scaled, cut off or of another frame differs in thousands of pixels.
    [ "${best#* }" -le $((w * h / 10000)) ] ||
      fail "$name $what: the screen is not the game's picture x$scale at +$x+$y on black"
  done < "$name.captures"
}
