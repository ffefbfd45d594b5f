# A whole recorded game — Start, five speed power-ups taken, six formation changes, the ship
# lost in frame 3239 and the title back 299 frames later — plays back from the committed replay
# and verifies every checksum, on any machine. The committed file is of format version 1, from
# before recordings went to disk as the game goes; recording it again from its input script
# (now version 2) must give the very same frames and checksums.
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
  --record again.rpl --trace again.txt
replay_content "$data/whole_game.rpl" > committed.content
replay_content again.rpl > again.content
[ "$(wc -l < committed.content)" -eq $((1 + 3600 + 60)) ] || fail "the committed replay misread"
cmp -s committed.content again.content || fail "recording the same game again gave another game"
cmp -s trace.txt again.txt || fail "the recorded game's trace differs from the replayed one's"
echo ok
