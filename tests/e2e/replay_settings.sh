# A replay starts from the settings it was recorded with: a game recorded with Effect Off
# verifies, trace and pictures alike, on a run whose own settings say On; the same file without
# its settings record (a version-2 file) no longer does. The screen mode a game was recorded in
# does not bind the screen it is watched on. The committed effect_off.rpl (version 3) keeps
# verifying, as the committed whole game (version 1) does.
#
# When a change to the game's rules changes this game on purpose, record it anew:
#   build/veldrane --headless --no-wait --seed 7 --frames 1401 --start-settings 1,0,1,1,0 \
#     --input tests/e2e/data/whole_game.txt --record tests/e2e/data/effect_off.rpl
source "$(dirname "$0")/lib.sh"
data="$(cd "$(dirname "$0")" && pwd)/data"
run() {
  set +e
  "$GAME" --headless --no-wait "$@" > out.txt 2> err.txt
  rc=$?
  set -e
}

# Frames 1000 and 1200 show enemy shots' trails and explosions, which Effect draws otherwise.
shots() { for f in 1000 1200; do echo "--screenshot $f:$1$f.bmp"; done; }
"$GAME" --headless --no-wait --seed 7 --frames 1401 --input "$data/whole_game.txt" \
  --start-settings 1,0,1,1,0 --record off.rpl --trace off.txt $(shots off)
"$GAME" --headless --no-wait --seed 7 --frames 1401 --input "$data/whole_game.txt" \
  --trace on.txt $(shots on)
for f in 1000 1200; do
  cmp -s off$f.bmp on$f.bmp && fail "Effect Off does not change frame $f: the test shows nothing"
done
cmp -s off.rpl "$data/effect_off.rpl" || fail "recording the committed game again gave another file"

# This run says On (as designed, then as given): the file's Off wins.
for own in "" "--start-settings 1,0,1,1,1" "--start-settings 2,2,0,0,1 --window"; do
  run --replay off.rpl --trace back.txt $(shots back) $own
  [ "$rc" -eq 0 ] || fail "settings \"$own\": exit $rc: $(cat err.txt)"
  grep -qx "replay verified: 1401 frames, 23 checksums" out.txt ||
    fail "settings \"$own\": $(cat out.txt)"
  cmp -s off.txt back.txt || fail "settings \"$own\": the replayed trace differs"
  for f in 1000 1200; do
    cmp -s off$f.bmp back$f.bmp || fail "settings \"$own\": frame $f looks otherwise"
  done
done

# Without its settings record the file plays from the designed ones: Effect On, a desync.
cp off.rpl v2.rpl
poke_byte v2.rpl 4 2
for at in 16 17 18 19 20 21; do poke_byte v2.rpl "$at" 0; done
fix_replay_crc v2.rpl
run --replay v2.rpl
[ "$rc" -eq 3 ] && grep -q "desync at frame 59" err.txt ||
  fail "the version-2 copy should desync at once: exit $rc: $(cat err.txt)"

# Recorded in a window, watched full screen, and the other way round.
"$GAME" --headless --no-wait --seed 3 --frames 300 --input "$data/whole_game.txt" --window \
  --record window.rpl
run --replay window.rpl --fullscreen
[ "$rc" -eq 0 ] || fail "a game recorded in a window does not verify full screen: $(cat err.txt)"
run --replay off.rpl --window
[ "$rc" -eq 0 ] || fail "a game recorded full screen does not verify in a window: $(cat err.txt)"

run --replay "$data/effect_off.rpl"
grep -qx "replay verified: 1401 frames, 23 checksums" out.txt ||
  fail "the committed effect_off.rpl did not verify: $(cat out.txt err.txt)"
echo ok
