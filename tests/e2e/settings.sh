# The player's settings file: read at start-up (the option screen shows its values), written on
# the option screen's Return, left alone by --defaults and by replays, overridden for the run by
# --window; a corrupt, unreadable or unwritable one costs one line on stderr and never the game.
source "$(dirname "$0")/lib.sh"
data="$(cd "$(dirname "$0")" && pwd)/data"
settings="$XDG_CONFIG_HOME/veldrane/settings.ini"

# Title: Option; the option screen from frame 10, its fade over by 27. step.txt steps Difficulty
# (normal to hard) in frame 40, then goes down to Return and takes it in frame 90; look.txt only
# looks. The picture of frame 60 shows the five values with the cursor on Difficulty.
cat > look.txt << 'SCRIPT'
0 -
5 D
6 -
10 Z
11 -
SCRIPT
to_return() {
  for f in 70 74 78 82 86; do printf '%d D\n%d -\n' $f $((f + 1)); done
  printf '90 Z\n91 -\n'
}
{ cat look.txt; printf '40 Z\n41 -\n'; to_return; } > step.txt
# The same, Difficulty stepped only after the picture.
{ cat look.txt; printf '65 Z\n66 -\n'; to_return; } > late.txt

# Runs the game headless and unpaced with ARGS; sets $rc, stderr in err.txt.
run() {
  set +e
  "$GAME" --headless --no-wait --seed 5 "$@" > out.txt 2> err.txt
  rc=$?
  set -e
}
settings_lines() { grep -c "settings" err.txt || true; }

# The designed picture, in a folder of its own. A first run says where the settings now are.
XDG_CONFIG_HOME="$WORK/first" run --frames 61 --input look.txt --screenshot 60:designed.bmp
[ "$rc" -eq 0 ] || fail "first run: exit $rc: $(cat err.txt)"
grep -qxF "veldrane: there were no settings yet; they are kept in $WORK/first/veldrane/settings.ini" \
  err.txt || fail "the first run did not say where the settings are kept: $(cat err.txt)"
[ "$(settings_lines)" -eq 1 ] || fail "more than one line of settings: $(cat err.txt)"

# Written on Return: a paced game killed (SIGKILL, so nothing at its end runs) after the Return
# of frame 90 has left Hard in the file.
"$GAME" --headless --seed 5 --frames 100000 --input step.txt --trace step.trace \
  --screenshot 60:hard.bmp 2> step.err &
gpid=$!
for _ in $(seq 300); do
  grep -q '^t=95 ' step.trace 2> /dev/null && break
  sleep 0.05
done
kill -KILL "$gpid"
wait "$gpid" 2> /dev/null || true
[ "$(trace_field 90 scene step.trace)" = 0 ] || fail "Return did not bring the title back in frame 90"
grep -q '^t=95 ' step.trace || fail "the paced game did not get to frame 95"
grep -qx "difficulty = hard" "$settings" || fail "Return did not write Hard: $(cat "$settings")"

# Read at start-up: the option screen shows Hard without a press, as it did after the press.
run --frames 61 --input look.txt --screenshot 60:look.bmp
[ "$rc" -eq 0 ] && [ "$(settings_lines)" -eq 0 ] || fail "a good file: exit $rc: $(cat err.txt)"
cmp -s look.bmp hard.bmp || fail "the option screen does not show the kept Hard"
cmp -s look.bmp designed.bmp && fail "the picture does not show the difficulty at all"

# --defaults: as designed, the file neither read nor written, no folder made.
cp "$settings" kept.ini
run --defaults --frames 100 --input step.txt --screenshot 60:defaults.bmp
# Normal stepped once is Hard; the file's Hard would have become Easy.
cmp -s defaults.bmp hard.bmp || fail "--defaults did not start as designed"
cmp -s kept.ini "$settings" || fail "--defaults wrote the settings"
XDG_CONFIG_HOME="$WORK/never" run --defaults --frames 100 --input step.txt
[ ! -e "$WORK/never" ] || fail "--defaults made a settings folder"

# The file's screen mode is the start's; --window wins over it for the run only.
sed -i 's/^screen = .*/screen = fullscreen-unscaled/' "$settings"
run --frames 61 --input look.txt --screenshot 60:unscaled.bmp
sed 's/^screen = .*/screen = window/' kept.ini > "$settings"
run --frames 61 --input look.txt --screenshot 60:window-file.bmp
sed -i 's/^screen = .*/screen = fullscreen-unscaled/' "$settings"
run --frames 61 --input look.txt --screenshot 60:window-option.bmp --window
cmp -s window-option.bmp window-file.bmp || fail "--window did not start in the window"
cmp -s unscaled.bmp window-file.bmp && fail "the screen mode does not show on the option screen"
grep -qx "screen = fullscreen-unscaled" "$settings" || fail "--window was kept in the file"

# A corrupt file: one line, the designed values for what could not be read, the game plays; at
# its end the file is whole again.
printf '[option]\ndifficulty = hard\n\001\002 junk\n[keys\nbutton1 = \377\n' > "$settings"
run --frames 61 --input look.txt --screenshot 60:corrupt.bmp
[ "$rc" -eq 0 ] || fail "a corrupt file: exit $rc"
[ "$(settings_lines)" -eq 1 ] || fail "a corrupt file was not one line: $(cat err.txt)"
grep -qF "$settings: line 3: not a setting" err.txt || fail "no word of line 3: $(cat err.txt)"
cmp -s corrupt.bmp hard.bmp || fail "the readable Hard of a corrupt file was lost"
run --frames 5
[ "$(settings_lines)" -eq 0 ] || fail "the file was not made whole: $(cat err.txt)"

# A key the back end has no name for keeps its designed key, and its name in the file.
sed -i 's/^button1 = .*/button1 = Nope/' "$settings"
run --frames 5
[ "$rc" -eq 0 ] && [ "$(settings_lines)" -eq 1 ] || fail "an unknown key: $(cat err.txt)"
grep -qF 'button1: no key is named "Nope"' err.txt || fail "no word of the key: $(cat err.txt)"
grep -qx "button1 = Z" "$settings" || fail "the unknown key was kept"

# No HOME and no XDG_CONFIG_HOME: nothing kept, one line.
set +e
env -u HOME -u XDG_CONFIG_HOME "$GAME" --headless --no-wait --frames 100 --input step.txt \
  2> err.txt
rc=$?
set -e
[ "$rc" -eq 0 ] && [ "$(settings_lines)" -eq 1 ] || fail "no HOME: exit $rc: $(cat err.txt)"
grep -qF "no settings are read or kept: neither XDG_CONFIG_HOME nor HOME is set" err.txt ||
  fail "no HOME: $(cat err.txt)"

# A folder that cannot be written, said once though the game writes twice (Return and its end).
# The tests run as root, for whom permission bits stop no write: a folder under a plain file
# cannot be made by anyone (ENOTDIR), and a read-only bind mount stops root too.
echo x > plain
XDG_CONFIG_HOME="$WORK/plain/config" run --frames 100 --input step.txt
[ "$rc" -eq 0 ] || fail "an unwritable folder: exit $rc"
[ "$(settings_lines)" -eq 1 ] || fail "an unwritable folder was not one line: $(cat err.txt)"
grep -qF "cannot keep the settings in $WORK/plain/config/veldrane/settings.ini" err.txt ||
  fail "no word of the folder: $(cat err.txt)"
mkdir -p ro/veldrane
cp kept.ini ro/veldrane/settings.ini
# In a mount namespace of its own: the folder $0 bound read-only onto itself, then "$@".
read_only='mount --bind "$0" "$0" && mount -o remount,bind,ro "$0" && exec "$@"'
ro_run() {
  set +e
  XDG_CONFIG_HOME="$WORK/ro" "$@" "$GAME" --headless --no-wait --seed 5 --frames 100 \
    --input late.txt --screenshot 60:ro.bmp 2> err.txt
  rc=$?
  set -e
}
if [ "$(id -u)" -ne 0 ]; then
  chmod a-w ro/veldrane
  ro_run
  chmod u+w ro/veldrane
elif unshare -m sh -c "$read_only" "$WORK/ro" true 2> /dev/null; then
  ro_run unshare -m sh -c "$read_only" "$WORK/ro"
else
  rc=skip
  echo "SKIPPED the read-only folder: neither a user nor allowed a bind mount here"
fi
if [ "$rc" != skip ]; then
  [ "$rc" -eq 0 ] || fail "a read-only folder: exit $rc: $(cat err.txt)"
  [ "$(settings_lines)" -eq 1 ] || fail "a read-only folder was not one line: $(cat err.txt)"
  grep -qF "cannot keep the settings in $WORK/ro/veldrane/settings.ini" err.txt ||
    fail "no word of the read-only folder: $(cat err.txt)"
  cmp -s ro.bmp hard.bmp || fail "the read-only file was not read"
  cmp -s kept.ini ro/veldrane/settings.ini || fail "the read-only file changed"
fi

# Replays hold no settings yet, and their checksums cover the option screen's values: under a
# file that changes them all, the committed game still verifies, a game recorded there verifies
# without it, and neither writes the file.
sed -e 's/^difficulty = .*/difficulty = easy/' -e 's/^effect = .*/effect = off/' \
  -e 's/^screen = .*/screen = window/' -e 's/^se = on/se = off/' kept.ini > "$settings"
cp "$settings" changed.ini
run --replay "$data/whole_game.rpl"
[ "$rc" -eq 0 ] && grep -q "replay verified: 3600 frames" out.txt ||
  fail "the committed replay did not verify under the player's settings: $(cat err.txt)"
run --frames 600 --input "$data/whole_game.txt" --record mine.rpl
XDG_CONFIG_HOME="$WORK/first" run --replay mine.rpl
[ "$rc" -eq 0 ] || fail "a game recorded under the player's settings did not verify: $(cat err.txt)"
cmp -s changed.ini "$settings" || fail "a replay wrote the settings"

# Scripted buttons are the buttons themselves: keys bound elsewhere change nothing.
sed -e 's/^button1 = .*/button1 = A/' -e 's/^up = .*/up = W/' "$WORK/first/veldrane/settings.ini" \
  > "$settings"
run --frames 600 --input "$data/whole_game.txt" --trace bound.txt
XDG_CONFIG_HOME="$WORK/first" run --frames 600 --input "$data/whole_game.txt" --trace plain.txt
[ -n "$(trace_field 599 score bound.txt)" ] || fail "no trace"
cmp -s bound.txt plain.txt || fail "bound keys changed a scripted game"
echo ok
