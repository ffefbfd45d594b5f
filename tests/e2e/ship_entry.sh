# Start from the title: the stage places the ship off the left edge in its frame 120, glides it
# in to x 46 by frame 131 and hands over control in frame 132. Stage frame k runs in game frame
# 21 + k when Start is chosen in frame 20.
source "$(dirname "$0")/lib.sh"
printf '0 -\n20 Z\n21 -\n' > input.txt
"$GAME" --headless --seed 7 --no-wait --frames 200 --input input.txt --trace trace.txt \
  --screenshot 60:play.bmp
[ "$(trace_field 20 scene)" = 2 ] || fail "Start did not begin the game in frame 20"
[ "$(trace_field 140 player)" = 0 ] || fail "the ship is there before stage frame 120"
expected=(-10 0 10 16 22 28 32 36 40 42 44 46)
for i in "${!expected[@]}"; do
  t=$((141 + i))
  [ "$(trace_field $t player)" = 1 ] || fail "no ship in frame $t"
  px=$(trace_field $t px)
  [ "$px" = "${expected[$i]}" ] || fail "frame $t: ship at x $px, expected ${expected[$i]}"
done
[ "$(trace_field 199 px)" = 46 ] || fail "without input the ship must stay at x 46"
expect_screenshot play.bmp
echo ok
