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

start_game game --seed 2
[ "$(geometry | cut -d + -f 1)" = 320x240 ] ||
  fail "the window is $(geometry), not the settings' 320x240 window"
# On the title, past the fade-in.
until_traced "s == 0"
frames_pass 20
key z
frames_pass 30
((s == 0)) || fail "Z still chooses on the title"
# Down would move the cursor from Start to Option, and S once more to Credit: only S moves it,
# and A chooses Option.
key Down
key s
key a
frames_pass 30
((s == 1)) || fail "S and A did not open the option screen (scene $s)"
xdotool key Escape
game_ended
grep -q "settings" game.log && fail "the settings were not read cleanly: $(cat game.log)"
for line in "button1 = A" "down = S" "up = Up" "window_scale = 1" "screen = window"; do
  grep -qxF "$line" "$XDG_CONFIG_HOME/veldrane/settings.ini" || fail "the file lost \"$line\""
done
echo ok
