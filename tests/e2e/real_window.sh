# The real window: the executable on an X server of its own (Xvfb) with SDL's X11 driver, driven
# by injected key presses from the title into play, in each of the three screen modes. The
# screen captures must show the title and a play frame, not black, where and as large as the
# mode puts them, and the title must look like the game's own picture of it (compared small, so
# that the orbiting glows and the jitter do not count).
#
# --window runs on the bare server: a 640x480 window in the middle. The full-screen modes run
# under a window manager (jwm), as on a desktop: without one SDL takes the window for the whole
# screen while it keeps its 640x480, and draws a quarter of the picture into it. Under the
# manager the window covers the 1280x1024 screen and the 640x480 logical screen is scaled by 2:
# the doubled picture is 1280x960 in the middle, the unscaled one 640x480.
#
# Skipped, with a message, where Xvfb, xdotool or ImageMagick are missing; the full-screen
# modes alone where jwm is.
source "$(dirname "$0")/lib.sh"
for tool in Xvfb xdotool import identify compare convert timeout; do
  if ! command -v "$tool" > /dev/null; then
    echo "SKIPPED: $tool is not installed (scripts/setup-debian.sh xvfb xdotool imagemagick jwm)"
    exit 0
  fi
done

screen_w=1280
screen_h=1024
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

# The server picks a free display itself and writes its number to fd 3. This shell never
# waits for a child: it would wait for Xvfb too.
Xvfb -displayfd 3 -screen 0 "${screen_w}x${screen_h}x24" -nolisten tcp -br \
  3> display.txt > xvfb.log 2>&1 &
xpid=$!
for _ in $(seq 100); do
  [ -s display.txt ] && break
  sleep 0.1
done
[ -s display.txt ] || fail "Xvfb did not start: $(cat xvfb.log)"
export DISPLAY=":$(head -n 1 display.txt)"
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy

# The game's own title pictures, headless, shrunk to 80x60 like the captures below.
refs=()
for f in $(seq 0 6 150); do refs+=(--screenshot "$f:$WORK/ref$f.bmp"); done
"$GAME" --headless --seed 2 --frames 151 --no-wait "${refs[@]}"
for f in $(seq 0 6 150); do convert "ref$f.bmp" -resize '80x60!' "ref$f.png"; done

key() {  # held, then released, long enough for frames (26 ms each) to see both, under load too
  xdotool keydown "$1"
  sleep 0.2
  xdotool keyup "$1"
  sleep 0.2
}

# "W H X Y" of a geometry "WxH+X+Y".
split_geometry() { echo "$1" | tr 'x+' '  '; }

# NAME, the keys from the title to the mode's title ("" for none), the window's and the picture's
# expected geometry on the screen, then the game's options.
run_mode() {
  local name="$1" keys="$2" window="$3" picture="$4"
  shift 4
  rm -f "$name.rc" "$name.pid"
  ( "$GAME" --seed 2 --trace "$WORK/$name.trace" "$@" > "$name.log" 2>&1 &
    echo $! > "$name.pid"
    wait $!
    echo $? > "$name.rc" ) &
  for _ in $(seq 50); do
    [ -s "$name.pid" ] && break
    sleep 0.1
  done
  gpid=$(cat "$name.pid")
  local wid
  wid=$(timeout 20 xdotool search --sync --name '^VELDRANE$' | head -n 1) ||
    fail "$name: no window appeared: $(cat "$name.log")"
  sleep 1
  xdotool windowfocus --sync "$wid"
  local k
  for k in $keys; do
    if [ "$k" = wait ]; then sleep 1.2; else key "$k"; fi  # a cross-fade is 16 frames
  done
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  [ "${WIDTH}x${HEIGHT}+${X}+${Y}" = "$window" ] ||
    fail "$name: the window is ${WIDTH}x${HEIGHT}+${X}+${Y}, expected $window"
  import -window root "$name-title.png"
  [ -n "$keys" ] && key Up  # back on Start after the trip to the option screen
  key z
  sleep 1.5
  import -window root "$name-play.png"
  key Escape
  for _ in $(seq 100); do
    [ -s "$name.rc" ] && break
    sleep 0.1
  done
  [ -s "$name.rc" ] || fail "$name: Escape did not end the game"
  [ "$(cat "$name.rc")" -eq 0 ] || fail "$name: exit $(cat "$name.rc"): $(cat "$name.log")"
  gpid=
  grep -q "scene=2" "$name.trace" || fail "$name: the game never reached play"

  local pw ph px py w h x y shot mean
  read -r pw ph px py < <(split_geometry "$picture")
  for shot in title play; do
    read -r w h x y < <(split_geometry "$(identify -fuzz 4% -format '%@' "$name-$shot.png")")
    mean=$(identify -format '%[fx:mean]' "$name-$shot.png")
    echo "$name $shot: window $window, content ${w}x${h}+${x}+${y}, mean $mean"
    awk -v m="$mean" 'BEGIN { exit !(m > 0.005) }' || fail "$name $shot is (almost) black"
    [ "$x" -ge "$px" ] && [ "$y" -ge "$py" ] && [ $((x + w)) -le $((px + pw)) ] &&
      [ $((y + h)) -le $((py + ph)) ] && [ $((2 * w)) -ge "$pw" ] && [ $((2 * h)) -ge "$ph" ] ||
      fail "$name $shot: the picture (${w}x${h}+${x}+${y}) does not fill $picture"
  done
  convert "$name-title.png" -crop "$picture" +repage -resize '80x60!' "$name-small.png"
  local best=1 r
  for f in $(seq 0 6 150); do
    r=$({ compare -metric RMSE "$name-small.png" "ref$f.png" null: 2>&1 || true; } |
      sed 's/.*(\(.*\)).*/\1/')
    best=$(awk -v a="$best" -v b="$r" 'BEGIN { print (b < a) ? b : a }')
  done
  echo "$name title: $best from the game's own title picture (root mean square, 0..1)"
  awk -v b="$best" 'BEGIN { exit !(b < 0.15) }' ||
    fail "$name: the title on the screen is not the game's title picture"
  local differ
  differ=$(compare -metric AE -fuzz 4% "$name-title.png" "$name-play.png" null: 2>&1 || true)
  awk -v d="$differ" -v n=$((pw * ph / 10)) 'BEGIN { exit !(d + 0 > n) }' ||
    fail "$name: the play frame looks like the title ($differ pixels differ)"
}

run_mode window "" "640x480+320+272" "640x480+320+272" --window

if ! command -v jwm > /dev/null; then
  echo "SKIPPED the full-screen modes: no window manager (scripts/setup-debian.sh jwm)"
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
for _ in $(seq 100); do
  [ "$(windows)" -gt "$before" ] && break
  sleep 0.1
done
[ "$(windows)" -gt "$before" ] || fail "jwm did not start: $(cat jwm.log)"
run_mode fullscreen-doubled "" "1280x1024+0+0" "1280x960+0+32"
# Title: Option; option screen: Screen one step (FullScreen(small) on a 24-bit desktop), Return.
run_mode fullscreen-unscaled "Down z wait Down z Down Down Down Down z wait" "1280x1024+0+0" \
  "640x480+320+272"
echo ok
