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
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
source "$here/x11_lib.bash"
x_tools_present || exit 0

# NAME, the keys from the title to the mode's title ("" for none; "wait" lets a cross-fade of
# 16 frames pass), the window's geometry, the picture's scale and top-left corner on the screen,
# then the game's options.
run_mode() {
  local keys="$2" window="$3" scale="$4" x="$5" y="$6" k
  # Each run from no settings: the screen mode one run leaves in the file is no other run's.
  XDG_CONFIG_HOME="$WORK/$1.config" start_game "$1" --seed 2 "${@:7}"
  for k in $keys; do
    if [ "$k" = wait ]; then frames_pass 20; else key "$k"; fi
  done
  # On the title, past the fade-in.
  until_traced "s == 0"
  frames_pass 20
  ((s == 0)) || fail "$name: the game left the title again (scene $s): a key held too long?"
  [ "$(geometry)" = "$window" ] || fail "$name: the window is $(geometry), expected $window"
  capture title "$scale" "$x" "$y"
  [ -n "$keys" ] && key Up  # back on Start after the trip to the option screen
  key z
  until_traced "s == 2"
  frames_pass 40
  capture play "$scale" "$x" "$y"
  xdotool key Escape
  game_ended
  # With the run's own options: the screen mode it started in is part of the game's state.
  check_captures "${@:7}"
}

# The unscaled mode: Option on the title; on the option screen Screen one step (FullScreen(small)
# on a 24-bit desktop), then Return.
to_unscaled="Down z wait Down z Down Down Down Down z wait"
full="1280x1024+0+0"

start_x 1280 1024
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
start_wm
run_mode wm-fullscreen-doubled "" "$full" 4 0 32
run_mode wm-fullscreen-unscaled "$to_unscaled" "$full" 1 480 392
echo ok
