# Bad values get a message on stderr and exit code 2; --help exits 0.
source "$(dirname "$0")/lib.sh"
"$GAME" --help > help.txt
for option in --screenshot --record --replay --replays; do
  grep -q -- "^  $option " help.txt || fail "--help does not list $option"
done
for args in "--frames x" "--window=0" "--pixel-format 888" "--bogus" "--seed" \
            "--input does-not-exist.txt"; do
  set +e
  # shellcheck disable=SC2086
  "$GAME" --headless $args 2> err.txt
  rc=$?
  set -e
  [ "$rc" -eq 2 ] || fail "$args exited $rc, not 2"
  [ -s err.txt ] || fail "$args printed no message"
done
printf '0 Q\n' > bad.txt
set +e
"$GAME" --headless --input bad.txt 2> err.txt
rc=$?
set -e
[ "$rc" -eq 2 ] || fail "a bad input script exited $rc"
grep -q "line 1" err.txt || fail "the message does not name the line"
# The pilot plays its own buttons: a script or a replay beside it is refused before play.
printf '0 Z\n' > good.txt
for args in "--autopilot --input good.txt" "--autopilot=1"; do
  set +e
  # shellcheck disable=SC2086
  "$GAME" --headless --frames 1 $args 2> err.txt
  rc=$?
  set -e
  [ "$rc" -eq 2 ] || fail "$args exited $rc, not 2"
  grep -q -- "--autopilot" err.txt || fail "$args: the message does not name --autopilot"
done
echo ok
