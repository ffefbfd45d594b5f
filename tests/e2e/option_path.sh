# Title -> Option -> every setting stepped once -> Return -> Start reaches play: Screen's change
# re-creates the display on Return without losing the picture, and the game then starts and
# places the ship.
source "$(dirname "$0")/lib.sh"
cat > input.txt <<'SCRIPT'
0 -
5 D
6 -
10 Z
11 -
40 Z
41 -
44 D
45 -
48 Z
49 -
52 D
53 -
56 Z
57 -
60 D
61 -
64 Z
65 -
68 D
69 -
72 Z
73 -
76 D
77 -
80 Z
81 -
130 U
131 -
140 Z
141 -
SCRIPT
"$GAME" --headless --seed 5 --no-wait --frames 300 --input input.txt --trace trace.txt \
  --screenshot 70:option.bmp --screenshot 100:title.bmp --screenshot 299:play.bmp
[ "$(trace_field 10 scene)" = 1 ] || fail "Option did not open the option screen in frame 10"
[ "$(trace_field 79 scene)" = 1 ] || fail "the option screen was left before Return"
[ "$(trace_field 80 scene)" = 0 ] || fail "Return did not bring the title back in frame 80"
[ "$(trace_field 140 scene)" = 2 ] || fail "Start did not begin the game in frame 140"
# The stage places the ship in its frame 120, game frame 141 + 120.
[ "$(trace_field 260 player)" = 0 ] && [ "$(trace_field 261 player)" = 1 ] ||
  fail "the ship was not placed in frame 261"
expect_screenshot option.bmp
expect_screenshot title.bmp
expect_screenshot play.bmp
echo ok
