# Keys bound in the settings file, on a real keyboard: the executable on an X server of its own
# (Xvfb) with SDL's X11 driver, keys injected with xdotool. The file puts the game in a window
# of scale 1 (the start takes the file's screen mode and scale), binds Button1 to A and Down to
# S: Z no longer chooses on the title, A does; S moves the title's cursor and the cursor key no
# longer does. At the end the file is written out whole, the bindings kept.
#
# Skipped, with a message, where Xvfb or xdotool are missing.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
source "$here/x11_lib.bash"
x_tools_present Xvfb xdotool timeout || exit 0

start_x 1024 768

mkdir -p "$XDG_CONFIG_HOME/veldrane"
cat > "$XDG_CONFIG_HOME/veldrane/settings.ini" << 'INI'
[option]
screen = window
[display]
window_scale = 1
[keys]
button1 = A
down = S
INI

key() {  # held, then released, long enough for frames (26 ms each) to see both, under load too
  xdotool keydown "$1"
  sleep 0.2
  xdotool keyup "$1"
  sleep 0.2
}
# FIELD of the last frame in the trace so far.
last() { tail -n 1 game.trace | tr ' ' '\n' | sed -n "s/^$1=//p"; }

( "$GAME" --seed 2 --trace "$WORK/game.trace" > game.log 2>&1 &
  echo $! > game.pid
  wait $!
  echo $? > game.rc ) &
for _ in $(seq 50); do
  [ -s game.pid ] && break
  sleep 0.1
done
gpid=$(cat game.pid)
wid=$(timeout 20 xdotool search --sync --name '^VELDRANE$' | head -n 1) ||
  fail "no window appeared: $(cat game.log)"
sleep 1
xdotool windowfocus --sync "$wid"
eval "$(xdotool getwindowgeometry --shell "$wid")"
[ "${WIDTH}x${HEIGHT}" = 320x240 ] ||
  fail "the window is ${WIDTH}x${HEIGHT}, not the settings' 320x240 window"

sleep 0.5
key z
sleep 0.5
[ "$(last scene)" = 0 ] || fail "Z still chooses on the title"
# Down would move the cursor from Start to Option, and S once more to Credit: only S moves it,
# and A chooses Option.
key Down
key s
key a
sleep 0.5
[ "$(last scene)" = 1 ] || fail "S and A did not open the option screen (scene $(last scene))"
xdotool key Escape
for _ in $(seq 100); do
  [ -s game.rc ] && break
  sleep 0.1
done
[ -s game.rc ] || fail "Escape did not end the game"
[ "$(cat game.rc)" -eq 0 ] || fail "exit $(cat game.rc): $(cat game.log)"
gpid=
grep -q "settings" game.log && fail "the settings were not read cleanly: $(cat game.log)"
for line in "button1 = A" "down = S" "up = Up" "window_scale = 1" "screen = window"; do
  grep -qxF "$line" "$XDG_CONFIG_HOME/veldrane/settings.ini" || fail "the file lost \"$line\""
done
echo ok
