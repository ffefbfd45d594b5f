# The whole stage, cleared by the autopilot with the ship alive: Start in the first frame, the
# three WARNING!! lines at stage frame 11158, the stage's end at 11278 with its two closing
# lines, GAME OVER in the same frame and the title 299 frames later. Play frame k is run frame
# k + 1 (run frame 0 is the title, where Start is pressed). The committed replay verifies, and
# the pilot playing the same seed again records the very same file.
#
# When a change to the game's rules or to the pilot changes this game on purpose, record it anew:
#   build/veldrane --headless --no-wait --autopilot --seed 1 --frames 11590 \
#     --record tests/e2e/data/whole_stage.rpl
source "$(dirname "$0")/lib.sh"
data="$(cd "$(dirname "$0")" && pwd)/data"
"$GAME" --headless --no-wait --replay "$data/whole_stage.rpl" --trace trace.txt > out.txt
grep -q "replay verified: 11590 frames, 193 checksums" out.txt || fail "the replay did not verify"

[ "$(trace_field 0 scene)" = 2 ] || fail "Start should be pressed on the title's first frame"
# telops= counts the text lines on screen after each frame.
expect() {
  local t="$1" field="$2" want="$3" why="$4"
  [ "$(trace_field "$t" "$field")" = "$want" ] ||
    fail "frame $t: $field=$(trace_field "$t" "$field"), expected $want ($why)"
}
expect 11158 telops 0 "no text before the warning"
expect 11159 telops 3 "the three WARNING!! lines"
expect 11278 telops 3 "the warning still shown at the stage's last frame"
expect 11279 player 1 "the ship alive at the stage's end"
expect 11279 hp 10 "no hit in the whole stage"
expect 11279 telops 6 "the warning, the two closing lines and GAME OVER"
expect 11281 telops 3 "the warning gone, the closing lines and GAME OVER"
expect 11577 telops 3 "the closing lines and GAME OVER until the title"
expect 11577 scene 2 "still in play 298 frames after the end"
expect 11577 player 1 "the ship alive until the title"
expect 11578 scene 0 "the title 299 frames after the end"
expect 11578 telops 0 "the title clears the texts"
# No hit anywhere: the ship's hp never drops below its start.
awk '$2 == "scene=2" && $5 != "hp=10" && $5 != "hp=0" { print; exit 1 }' trace.txt > hits.txt ||
  fail "the ship was hit: $(cat hits.txt)"

"$GAME" --headless --no-wait --autopilot --seed 1 --frames 11590 --record again.rpl \
  --trace again.txt > /dev/null
cmp -s "$data/whole_stage.rpl" again.rpl || fail "the pilot played the same seed another way"
cmp -s trace.txt again.txt || fail "the recorded game's trace differs from the replayed one's"
echo ok
