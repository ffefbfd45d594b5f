# Faults: without a sound device, a soundfont (missing or broken), a joystick or a display, and
# with hostile files in the working directory under the assets' names, the game runs on without
# that part: exit 0, every frame in the trace, and the very same game as with everything there
# (the devices change nothing in the play).
source "$(dirname "$0")/lib.sh"
frames=400
printf '0 -\n20 Z\n21 -\n100 UZ\n130 DZ\n160 RZ\n200 -\n' > input.txt
common=(--seed 3 --frames "$frames" --no-wait --input "$WORK/input.txt")

"$GAME" --headless "${common[@]}" --trace "$WORK/base.txt"
[ "$(wc -l < base.txt)" -eq "$frames" ] || fail "the plain run traced $(wc -l < base.txt) frames"
[ "$(trace_field 20 scene base.txt)" = 2 ] && [ "$(trace_field 399 scene base.txt)" = 2 ] ||
  fail "the plain run did not play"

head -c 100000 /dev/urandom > garbage.sf2
# A soundfont's first twelve bytes, then nothing that FluidSynth can read.
{ printf 'RIFF\377\377\377\000sfbkLIST'; head -c 5000 /dev/urandom; } > cut.sf2
mkdir folder.sf2

# name | environment | options
cases=(
  "no sound device|SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=no-such-driver|"
  "no soundfont|SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy|--soundfont $WORK/no-such.sf2"
  "a garbage soundfont|SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy|--soundfont $WORK/garbage.sf2"
  "a cut soundfont|SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy|--soundfont $WORK/cut.sf2"
  "a folder as soundfont|SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy|--soundfont $WORK/folder.sf2"
  "no display|SDL_VIDEODRIVER=no-such-driver SDL_AUDIODRIVER=dummy|--screenshot 50:$WORK/none.bmp"
  "no display and no sound|SDL_VIDEODRIVER=no-such-driver SDL_AUDIODRIVER=no-such-driver|"
)
i=0
for row in "${cases[@]}"; do
  IFS='|' read -r name env opts <<< "$row"
  i=$((i + 1))
  set +e
  # shellcheck disable=SC2086
  env $env "$GAME" "${common[@]}" $opts --trace "$WORK/case$i.txt" 2> "$WORK/case$i.err"
  rc=$?
  set -e
  [ "$rc" -eq 0 ] || fail "$name: exit $rc: $(cat "case$i.err")"
  cmp -s base.txt "case$i.txt" || fail "$name: not the same game ($(wc -l < "case$i.txt") frames traced)"
done
# Without a display the requested picture cannot exist; the game says so and goes on.
[ ! -e none.bmp ] || fail "a screenshot was written without a display"
grep -q "no picture was presented in frame 50" case6.err || fail "no word about the lost screenshot"
grep -q "MIDI" case2.err || fail "no message that the music cannot be played"

# No joystick and no input script: the keyboard and gamepad path, headless. The start-up report
# comes with it.
"$GAME" --headless --seed 3 --frames 100 --trace "$WORK/pads.txt" --report-startup 2> pads.err
[ "$(wc -l < pads.txt)" -eq 100 ] || fail "without a joystick $(wc -l < pads.txt) frames were traced"
grep -Eq "first frame presented [0-9]+\.[0-9] ms after process start" pads.err ||
  fail "no start-up report: $(cat pads.err)"

# Hostile files under the assets' own names: the embedded assets come first, so none of them is
# ever opened.
mkdir hostile
(
  cd hostile
  mkfifo TITLE SELECT
  mkdir SHOT LFONT
  ln -s /dev/zero BGM1
  ln -s /dev/urandom MYCHAR
  cp ../garbage.sf2 STAGE1
  truncate -s 1G ENEMY1
  "$GAME" --headless "${common[@]}" --trace "$WORK/hostile.txt"
)
cmp -s base.txt hostile.txt || fail "hostile files under the assets' names changed the game"
echo ok
