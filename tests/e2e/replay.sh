# A game recorded with --record plays back with --replay and verifies; a changed button is a
# desync (exit 3) naming its frame; a corrupt or truncated file is refused (exit 2).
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
poke_byte changed.rpl $((24 + 250)) 17  # frame 250: Up and Z (bits 0 and 4) instead of Down and Z
fix_replay_crc changed.rpl
set +e
"$GAME" --headless --no-wait --replay changed.rpl 2> err.txt
rc=$?
set -e
[ "$rc" -eq 3 ] || fail "a changed button gave exit $rc, not 3"
grep -q "desync at frame 299" err.txt || fail "the desync is not reported at its checkpoint: $(cat err.txt)"

cp game.rpl corrupt.rpl
poke_byte corrupt.rpl 100 255
head -c 40 game.rpl > truncated.rpl
for f in corrupt.rpl truncated.rpl; do
  set +e
  "$GAME" --headless --no-wait --replay $f 2> err.txt
  rc=$?
  set -e
  [ "$rc" -eq 2 ] || fail "$f gave exit $rc, not 2"
  grep -q "$f: the replay is" err.txt || fail "$f: unclear message: $(cat err.txt)"
done
echo ok
