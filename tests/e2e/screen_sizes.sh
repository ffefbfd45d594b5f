# Any screen, sharp pixels: the game on X servers of several sizes (Xvfb, SDL's X11 driver), the
# window resized to odd sizes and switched to full screen and back with Alt+Enter and F11, with
# no window manager and under one (jwm). Each screen capture must be the game's own picture of a
# frame presented while it was taken (from a headless replay of the run's record, which must
# verify: a switch or a resize changes no frame) at the largest whole scale that fits, with
# nothing between the pixels, centred on black. The expected places are worked out by hand here.
#
# Skipped, with a message, where Xvfb, xdotool or ImageMagick are missing; the runs under the
# window manager alone where jwm is.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
source "$here/x11_lib.bash"
x_tools_present || exit 0

# The window's client area to WxH, then a few frames drawn at that size.
resize() {
  timeout "$patience" xdotool windowsize --sync "$wid" "$1" "$2" ||
    fail "$name: the window was not resized to $1x$2"
  frames_pass 5
  local g
  g=$(geometry)
  [ "${g%%+*}" = "$1x$2" ] || fail "$name: the window is $g after a resize to $1x$2"
}

# Captures WHAT, to be the picture times SCALE at DX, DY inside the window as it is now.
capture_in_window() {
  local what="$1" scale="$2" dx="$3" dy="$4" g xy
  g=$(geometry)
  xy=${g#*+}
  capture "$what" "$scale" $((${xy%+*} + dx)) $((${xy#*+} + dy))
}

# Alt+Enter or F11, then a few frames presented after the switch.
switch() {
  xdotool key "$1"
  frames_pass 8
}

# On the bare 1280x1024 server: the window resized, into full screen and out again.
start_x 1280 1024
start_game window-resized --seed 2 --window
until_traced "s == 0"
frames_pass 20 # past the fade-in
resize 1000 700
capture_in_window w1000x700 2 180 110
resize 333 250
capture_in_window w333x250 1 6 5
# Where three times fits on the screen.
timeout "$patience" xdotool windowmove --sync "$wid" 0 0 || fail "$name: the window did not move"
resize 1000 760
capture_in_window w1000x760 3 20 20
switch alt+Return
capture full 4 0 32
switch F11
[ "$(geometry | cut -d + -f 1)" = 1000x760 ] ||
  fail "$name: back from full screen the window is $(geometry), not 1000x760 as it was"
capture_in_window back 3 20 20
key z
until_traced "s == 2"
frames_pass 40
capture_in_window play 3 20 20
cp "$name-w1000x700.png" resized-window.png
xdotool key Escape
game_ended
check_captures --window

# Full screen as the game starts it by default, at 1024x768 (three times) and 1920x1080 (four
# times); F11 goes to the window of the remembered scale, in the middle of the screen, and back.
start_x 1024 768
start_game full-1024x768 --seed 2
until_traced "s == 0"
frames_pass 20
capture full 3 32 24
switch F11
[ "$(geometry)" = "640x480+192+144" ] || fail "$name: the window is $(geometry)"
capture window 2 192 144
switch F11
capture full-again 3 32 24
xdotool key Escape
game_ended
check_captures

start_x 1920 1080
start_game full-1920x1080 --seed 2
until_traced "s == 0"
frames_pass 20
capture full 4 320 60
key z
until_traced "s == 2"
frames_pass 40
capture play 4 320 60
xdotool key Escape
game_ended
check_captures

if ! command -v jwm > /dev/null; then
  echo "SKIPPED the runs under a window manager: jwm is not installed" \
    "(scripts/setup-debian.sh jwm)"
  echo ok
  exit 0
fi

start_x 1920 1080 wm
start_game wm-full-1920x1080 --seed 2
until_traced "s == 0"
frames_pass 20
capture full 4 320 60
switch alt+Return
resize 1000 700
# The window manager's frame around it is none of the game's business.
capture w1000x700 2 180 110 window
switch alt+Return
capture full-again 4 320 60
xdotool key Escape
game_ended
check_captures
echo ok
