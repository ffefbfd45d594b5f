# A game recorded with --record plays back with --replay and verifies; a changed button is a
# desync (exit 3) naming its frame; a corrupt file, or one cut inside its header, is refused
# (exit 2); stopping early with --frames is no desync.
source "$(dirname "$0")/lib.sh"
cat > input.txt <<'SCRIPT'
0 -
20 Z
21 -
160 UZ
200 DZ
240 Z
241 XZ
243 Z
300 RZC
330 LZ
400 -
SCRIPT
"$GAME" --headless --no-wait --seed 1234 --frames 1500 --input input.txt --record game.rpl \
  --trace recorded.txt
[ -s game.rpl ] || fail "no replay written"
"$GAME" --headless --no-wait --replay game.rpl --trace replayed.txt > out.txt
grep -q "replay verified: 1500 frames, 25 checksums" out.txt || fail "replay did not verify"
cmp -s recorded.txt replayed.txt || fail "the replayed game differs from the recorded one"

cp game.rpl changed.rpl
# Frame 250 is the eleventh of block 4 (a header of 28 bytes, blocks of 60 frames and 8 bytes):
# Up and Z (bits 0 and 4) instead of Down and Z.
poke_byte changed.rpl $((28 + 4 * 68 + 10)) 17
fix_replay_crc changed.rpl
set +e
"$GAME" --headless --no-wait --replay changed.rpl 2> err.txt
rc=$?
set -e
[ "$rc" -eq 3 ] || fail "a changed button gave exit $rc, not 3"
grep -q "desync at frame 299" err.txt || fail "the desync is not reported at its checkpoint: $(cat err.txt)"

cp game.rpl corrupt.rpl
poke_byte corrupt.rpl 100 255
head -c 20 game.rpl > truncated.rpl
for f in corrupt.rpl truncated.rpl; do
  set +e
  "$GAME" --headless --no-wait --replay $f 2> err.txt
  rc=$?
  set -e
  [ "$rc" -eq 2 ] || fail "$f gave exit $rc, not 2"
  grep -q "$f: the replay is" err.txt || fail "$f: unclear message: $(cat err.txt)"
done

"$GAME" --headless --no-wait --replay game.rpl --frames 100 > out.txt ||
  fail "stopping a replay early with --frames gave exit $?"
grep -q "replay verified for its first 100 of 1500 frames, 1 checksums (stopped by --frames)" \
  out.txt || fail "no word of the early stop: $(cat out.txt)"
echo ok
