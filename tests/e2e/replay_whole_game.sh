# A whole recorded game — Start, five speed power-ups taken, six formation changes, the ship
# lost in frame 3239 and the title back 299 frames later — plays back from the committed replay
# and verifies every checksum, on any machine. Recording it again from its input script must
# give the very same file.
#
# When a change to the game's rules changes this game on purpose, record it anew:
#   build/veldrane --headless --no-wait --seed 7 --frames 3600 \
#     --input tests/e2e/data/whole_game.txt --record tests/e2e/data/whole_game.rpl
source "$(dirname "$0")/lib.sh"
data="$(cd "$(dirname "$0")" && pwd)/data"
"$GAME" --headless --no-wait --replay "$data/whole_game.rpl" --trace trace.txt > out.txt
grep -q "replay verified: 3600 frames, 60 checksums" out.txt || fail "the replay did not verify"
[ "$(trace_field 3238 player)" = 1 ] || fail "the ship should still fly in frame 3238"
[ "$(trace_field 3239 player)" = 0 ] || fail "the ship should be lost in frame 3239"
[ "$(trace_field 3537 scene)" = 2 ] && [ "$(trace_field 3538 scene)" = 0 ] ||
  fail "the title should come back in frame 3538"
"$GAME" --headless --no-wait --seed 7 --frames 3600 --input "$data/whole_game.txt" \
  --record again.rpl
cmp -s again.rpl "$data/whole_game.rpl" || fail "recording the same game again gave another file"
echo ok
