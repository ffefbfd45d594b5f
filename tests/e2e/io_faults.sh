# Every input bounded and every output checked: inputs that are no regular file or too large are
# refused (exit 2), as are outputs that would overwrite an input; a trace, screenshot or replay
# that cannot be written is reported once while the game plays on, and the run ends with exit 4;
# a file being replaced keeps its old content when the disk fills up.
source "$(dirname "$0")/lib.sh"

# Runs the game headless and unpaced; sets $rc and keeps stderr in err.txt, stdout in out.txt.
run() {
  set +e
  "$GAME" --headless --no-wait "$@" > out.txt 2> err.txt
  rc=$?
  set -e
}
# The same on a disk that is full after KIB kibibytes for each file: writes beyond fail with
# "File too large", as they would with "No space left on device".
run_on_full_disk() {
  local kib="$1"
  shift
  set +e
  (
    trap '' XFSZ
    ulimit -f "$kib"
    exec "$GAME" --headless --no-wait "$@"
  ) > out.txt 2> err.txt
  rc=$?
  set -e
}
expect() {
  local code="$1" message="$2" what="$3"
  [ "$rc" -eq "$code" ] || fail "$what: exit $rc, not $code: $(cat err.txt)"
  grep -qF -- "$message" err.txt || fail "$what: no \"$message\" in: $(cat err.txt)"
}

printf '0 -\n20 Z\n21 -\n100 UZ\n130 DZ\n160 RZ\n200 -\n' > input.txt
"$GAME" --headless --no-wait --seed 5 --frames 300 --input input.txt --record game.rpl \
  --trace base.txt
mkdir folder
mkfifo fifo
truncate -s 17M big.rpl
printf '0 -\n20 Z\n21 -\n' > big.txt
truncate -s 17M big.txt
printf '0 -\n20\000junk Z\n' > nul.txt
ln -s game.rpl link.rpl

# Inputs, and outputs that would overwrite one, are refused before anything is written.
# args | message
refused=(
  "--input /dev/zero|cannot read the input script /dev/zero: is not a regular file"
  "--replay /dev/urandom|cannot read the replay /dev/urandom: is not a regular file"
  "--input folder|cannot read the input script folder: is not a regular file"
  "--input fifo|cannot read the input script fifo: is not a regular file"
  "--replay big.rpl|cannot read the replay big.rpl: is larger than 16 MiB"
  "--input big.txt|cannot read the input script big.txt: is larger than 16 MiB"
  "--input nul.txt|nul.txt: line 2: holds a NUL byte"
  "--replay game.rpl --trace game.rpl|--trace game.rpl names the same file as --replay game.rpl"
  "--replay game.rpl --trace link.rpl|--trace link.rpl names the same file as --replay game.rpl"
  "--replay game.rpl --screenshot 5:game.rpl|--screenshot game.rpl names the same file as --replay"
  "--input input.txt --record input.txt|--record input.txt names the same file as --input"
  "--input input.txt --trace ./input.txt|--trace ./input.txt names the same file as --input"
  "--soundfont game.rpl --record game.rpl|--record game.rpl names the same file as --soundfont"
  "--trace new.txt --record new.txt|--record new.txt names the same file as --trace new.txt"
  "--record no-such-folder/new.rpl --trace t.txt|cannot write the replay no-such-folder/new.rpl: its folder no-such-folder does not exist"
  "--record folder|cannot write the replay folder: is a folder"
  "--screenshot 5:folder|cannot write the screenshot folder: is a folder"
  "--frames 50 --screenshot 50:late.bmp|frame 50 never comes, the run ends with frame 49"
  "--replay game.rpl --screenshot 300:late.bmp|the replay holds 300 frames"
)
cp game.rpl game.before
for row in "${refused[@]}"; do
  IFS='|' read -r args message <<< "$row"
  # shellcheck disable=SC2086
  run $args
  expect 2 "$message" "$args"
done
# " 5" and "5 " alike.
for seed in " 5" "5 "; do
  run --seed "$seed" --frames 1
  expect 2 "--seed: N must be a whole number" "--seed \"$seed\""
done
cmp -s game.rpl game.before || fail "a refused run changed the replay"
[ ! -e new.txt ] && [ ! -e t.txt ] && [ ! -e late.bmp ] || fail "a refused run wrote a file"
# Devices may be named by more than one output.
run --seed 5 --frames 10 --trace /dev/null --record /dev/null
[ "$rc" -eq 0 ] || fail "two outputs into /dev/null: exit $rc: $(cat err.txt)"

# A soundfont that is a FIFO neither hangs the start nor stops the game; a missing one is named
# before the MIDI mapper's message.
set +e
timeout 60 "$GAME" --headless --no-wait --seed 5 --frames 10 --soundfont fifo 2> err.txt
rc=$?
set -e
expect 0 "cannot open the soundfont fifo: it is not a regular file" "a FIFO as soundfont"
run --seed 5 --frames 10 --soundfont missing.sf2
expect 0 "cannot open the soundfont missing.sf2: No such file or directory" "a missing soundfont"
[ "$(grep -n "soundfont missing.sf2" err.txt | cut -d: -f1)" -lt "$(grep -n MIDI err.txt | cut -d: -f1)" ] ||
  fail "the soundfont is not named before the MIDI message: $(cat err.txt)"

# A trace that cannot be written: said once, the game plays every frame, exit 4.
run --seed 5 --frames 300 --input input.txt --trace /dev/full --record full.rpl
expect 4 "cannot write the trace /dev/full: No space left on device (the game plays on)" "/dev/full"
[ "$(grep -c "trace" err.txt)" -eq 1 ] || fail "the trace failure was not said once: $(cat err.txt)"
run --replay full.rpl --trace full.txt
[ "$rc" -eq 0 ] && cmp -s base.txt full.txt || fail "the game did not play on without its trace"
run_on_full_disk 8 --seed 5 --frames 300 --input input.txt --trace cut.txt
expect 4 "cannot write the trace cut.txt: File too large" "a trace on a full disk"
[ "$(stat -c %s cut.txt)" -eq 8192 ] || fail "the trace was not written up to the full disk"
cmp -s cut.txt <(head -c 8192 base.txt) || fail "the cut trace is not the start of the game's"

# Screenshots: the real cause of a failure, exit 4; an old picture survives a full disk and no
# temporary file is left; two requests for one frame both happen.
run --seed 5 --frames 10 --screenshot 5:/dev/full
expect 4 "cannot write the screenshot /dev/full: No space left on device" "a screenshot to /dev/full"
grep -q "no picture was presented" err.txt && fail "a failed write was called a missing picture"
run --seed 5 --frames 10 --screenshot 5:one.bmp --screenshot 5:two.bmp --screenshot 9:one.bmp
[ "$rc" -eq 0 ] || fail "three screenshots: exit $rc: $(cat err.txt)"
expect_screenshot one.bmp
expect_screenshot two.bmp
run --seed 5 --frames 10 --screenshot 9:nine.bmp
cmp -s one.bmp nine.bmp && ! cmp -s one.bmp two.bmp ||
  fail "the later screenshot into one file is not the one kept"
cp two.bmp old.bmp
files_before=$(ls -A | wc -l)
run_on_full_disk 100 --seed 5 --frames 10 --screenshot 9:old.bmp
expect 4 "cannot write the screenshot old.bmp: File too large" "a screenshot on a full disk"
cmp -s two.bmp old.bmp || fail "the old picture was damaged by the failed write"
[ "$(ls -A | wc -l)" -eq "$files_before" ] || fail "a failed screenshot left a file: $(ls -A)"
# The game ending before a requested frame (Quit chosen on the title) is said, with exit 4.
printf '0 -\n5 D\n6 -\n10 D\n11 -\n15 D\n16 -\n20 Z\n21 -\n' > quit.txt
run --seed 5 --input quit.txt --screenshot 500:never.bmp
expect 4 "no screenshot never.bmp: the run ended after 21 frames, before frame 500" "an early end"

# A replay being replaced keeps the old one when the disk fills up; what was recorded stays
# beside it, cut short but playable.
cp game.rpl keep.rpl
run_on_full_disk 1 --seed 5 --frames 2000 --input input.txt --record keep.rpl
expect 4 "keep.rpl.part: File too large" "a replay on a full disk"
grep -qF "keep.rpl is left as it was" err.txt || fail "no word of the old replay kept"
[ "$(grep -c "" err.txt)" -eq 2 ] || fail "more than the replay's failure was said: $(cat err.txt)"
cmp -s keep.rpl game.rpl || fail "the old replay was damaged"
run --replay keep.rpl.part --trace part.txt
expect 0 "keep.rpl.part was cut short" "the cut replay"
grep -q "replay verified: [0-9]* frames, [0-9]* checksums (the file was cut short)" out.txt ||
  fail "the cut replay did not verify: $(cat out.txt)"
"$GAME" --headless --no-wait --seed 5 --frames 2000 --input input.txt --trace keep.txt
cmp -s part.txt <(head -n "$(wc -l < part.txt)" keep.txt) || fail "the cut replay is another game"
# 1024 bytes: the header, 14 blocks of 68 bytes and 44 frames of the next.
[ "$(wc -l < part.txt)" -eq 884 ] || fail "the cut replay holds $(wc -l < part.txt) frames, not 884"
# Replacing works when the disk does not fill up: no .part stays behind.
rm keep.rpl.part
run --seed 5 --frames 300 --input input.txt --record keep.rpl
[ "$rc" -eq 0 ] && [ ! -e keep.rpl.part ] && cmp -s keep.rpl game.rpl ||
  fail "replacing a replay: exit $rc, $(ls keep.rpl*)"
echo ok
