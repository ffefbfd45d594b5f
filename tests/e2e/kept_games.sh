# Every game played is kept in $XDG_DATA_HOME/veldrane/replays, named by its start, seed and best
# score, and plays back; headless runs, replays and --record keep nothing; --replays lists the
# kept games. A game killed with SIGKILL leaves its .part, which plays up to its last complete
# frame. Starting a game leaves the 20 newest and the best. A folder that cannot be made, a full
# disk and no HOME are each said once, and the game plays on to its end with exit 0.
# The runs here are a player's (no --headless) on SDL's dummy drivers.
source "$(dirname "$0")/lib.sh"
data="$(cd "$(dirname "$0")" && pwd)/data"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
kept="$XDG_DATA_HOME/veldrane/replays"
name_re='^[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}(-[0-9]+)?_seed-[0-9]+_score-[0-9]{6,}\.vrpl'
run() {
  set +e
  "$GAME" "$@" > out.txt 2> err.txt
  rc=$?
  set -e
}
count() { find "$kept" -maxdepth 1 -type f 2> /dev/null | wc -l; }
# The settings file made first, so that its one-line notice of a first run stays out of the
# messages checked here.
"$GAME" --headless --no-wait --frames 1 2> /dev/null
[ -f "$XDG_CONFIG_HOME/veldrane/settings.ini" ] || fail "no settings file was made"

run --replays
[ "$rc" -eq 0 ] && grep -qx "No games kept yet in $kept" out.txt ||
  fail "--replays before any game: exit $rc: $(cat out.txt err.txt)"

# A game, scripted: it scores 11930 in its 1500 frames.
run --no-wait --seed 7 --frames 1500 --input "$data/whole_game.txt" --trace played.txt
[ "$rc" -eq 0 ] && [ ! -s err.txt ] || fail "a kept game: exit $rc: $(cat err.txt)"
[ "$(count)" -eq 1 ] || fail "not one file kept: $(ls -A "$kept")"
first=$(ls "$kept")
echo "$first" | grep -Eq "${name_re}\$" || fail "a kept file's name: $first"
echo "$first" | grep -q "_seed-7_score-011930.vrpl$" || fail "the seed or the score is not in $first"
run --headless --no-wait --replay "$kept/$first" --trace back.txt
grep -qx "replay verified: 1500 frames, 25 checksums" out.txt && cmp -s played.txt back.txt ||
  fail "the kept game does not play back: $(cat out.txt err.txt)"

# Not a player's game: nothing more is kept.
run --headless --no-wait --seed 7 --frames 50
run --no-wait --replay "$kept/$first" --frames 50
run --no-wait --seed 7 --frames 50 --record recorded.rpl
[ -s recorded.rpl ] || fail "--record wrote nothing"
[ "$(count)" -eq 1 ] || fail "a headless run, a replay or --record kept a game: $(ls -A "$kept")"

# SIGKILL in the middle of a paced game: the .part it leaves plays up to its last flushed frame.
printf '0 -\n20 Z\n21 -\n60 UZ\n90 DZ\n120 RZ\n150 -\n' > input.txt
"$GAME" --seed 21 --input input.txt --trace killed.txt 2> killed.err &
pid=$!
for ((i = 0; i < 1200; i++)); do
  grep -q "^t=100 " killed.txt 2> /dev/null && break
  kill -0 "$pid" 2> /dev/null || fail "the game ended early: $(cat killed.err)"
  sleep 0.05
done
kill -KILL "$pid"
{ wait "$pid"; } 2> /dev/null || true
part=$(cd "$kept" && ls | grep '\.vrpl\.part$') || fail "no .part left by the kill: $(ls -A "$kept")"
echo "$part" | grep -Eq "${name_re}\\.part\$" && echo "$part" | grep -q "_seed-21_" ||
  fail "the .part's name: $part"
run --headless --no-wait --replay "$kept/$part" --trace part.txt
[ "$rc" -eq 0 ] && grep -q "was cut short" err.txt || fail "the .part: exit $rc: $(cat err.txt)"
frames=$(wc -l < part.txt)
[ "$frames" -ge 80 ] || fail "the .part holds only $frames frames"
grep -qx "replay verified: $frames frames, $((frames / 60)) checksums (the file was cut short)" \
  out.txt || fail "the .part did not verify: $(cat out.txt)"
cmp -s part.txt <(head -n "$frames" killed.txt) || fail "the .part is another game"

run --replays
[ "$rc" -eq 0 ] || fail "--replays: exit $rc"
[ "$(sed -n 1p out.txt)" = "2 games kept in $kept, newest first (play one with --replay FOLDER/FILE):" ] ||
  fail "--replays heading: $(cat out.txt)"
sed -n 3p out.txt | grep -Eq "^[0-9-]{10} [0-9:]{8} +0 +$frames +21 +cut short +$part\$" ||
  fail "--replays: the killed game first: $(cat out.txt)"
sed -n 4p out.txt | grep -Eq "^[0-9-]{10} [0-9:]{8} +11930 +1500 +7 +whole +$first  \(best\)\$" ||
  fail "--replays: the whole game, the best, second: $(cat out.txt)"

# Older games than the 20 newest go when a game starts, but for the best; the .part counts.
for ((m = 10; m < 35; m++)); do
  score=$((m == 11 ? 999999 : m))
  cp "$kept/$first" "$kept/2020-01-01_00-$m-00_seed-1_score-$(printf %06d $score).vrpl"
done
touch "$kept/notes.txt"
run --no-wait --seed 8 --frames 10
# Kept: the 20 newest (this game, the two above and 17 of the old ones), the best and notes.txt.
[ "$(count)" -eq 22 ] || fail "the rotation kept $(count) files: $(ls "$kept")"
[ -e "$kept/$part" ] && [ -e "$kept/2020-01-01_00-11-00_seed-1_score-999999.vrpl" ] &&
  [ -e "$kept/2020-01-01_00-18-00_seed-1_score-000018.vrpl" ] &&
  [ ! -e "$kept/2020-01-01_00-17-00_seed-1_score-000017.vrpl" ] && [ -e "$kept/notes.txt" ] ||
  fail "the rotation kept the wrong ones: $(ls "$kept")"

# Failures: each said once, the game plays to its end, exit 0.
base_err() {
  [ "$rc" -eq 0 ] || fail "$1: exit $rc: $(cat err.txt)"
  [ "$(grep -c "" err.txt)" -eq 1 ] || fail "$1: not said once: $(cat err.txt)"
  grep -qF -- "$2" err.txt || fail "$1: no \"$2\" in: $(cat err.txt)"
  [ "$(wc -l < "$3")" -eq 300 ] || fail "$1: the game did not play to its end"
}
touch not-a-folder
XDG_DATA_HOME="$PWD/not-a-folder" run --no-wait --seed 5 --frames 300 --trace t1.txt
base_err "a file where the folder goes" "this game is not kept in $PWD/not-a-folder/veldrane/replays: cannot make the folder $PWD/not-a-folder/veldrane: Not a directory (the game plays on)" t1.txt
env -u HOME -u XDG_DATA_HOME "$GAME" --no-wait --seed 5 --frames 300 --trace t2.txt \
  > out.txt 2> err.txt && rc=0 || rc=$?
base_err "no HOME" "this game is not kept: neither XDG_DATA_HOME nor HOME names a folder" t2.txt
env -u HOME -u XDG_DATA_HOME "$GAME" --replays > out.txt
grep -qx "No games are kept: neither XDG_DATA_HOME nor HOME names a folder" out.txt ||
  fail "--replays without HOME: $(cat out.txt)"
# A full disk: files end after 1 KiB ("File too large", as "No space left on device" would). The
# trace goes through a pipe, which no limit stops.
full="$PWD/full"
set +e
(
  trap '' XFSZ
  ulimit -f 1
  XDG_DATA_HOME="$full" exec "$GAME" --no-wait --seed 5 --frames 2000 --input input.txt \
    --trace /dev/stdout 2> err.txt
) | cat > t3.txt
rc=${PIPESTATUS[0]}
set -e
[ "$rc" -eq 0 ] || fail "a full disk: exit $rc: $(cat err.txt)"
[ "$(grep -c "" err.txt)" -eq 1 ] && grep -q "this game's replay: cannot write $full/veldrane/replays/.*\.vrpl\.part: File too large (the game plays on)" err.txt ||
  fail "a full disk: not said once: $(cat err.txt)"
[ "$(wc -l < t3.txt)" -eq 2000 ] || fail "a full disk: the game did not play to its end"
cut=$(ls "$full/veldrane/replays")
echo "$cut" | grep -q '\.vrpl\.part$' || fail "a full disk: the file cut short is not a .part: $cut"
run --headless --no-wait --replay "$full/veldrane/replays/$cut" --trace t4.txt
[ "$rc" -eq 0 ] && grep -q "(the file was cut short)" out.txt ||
  fail "a full disk: the .part does not play: $(cat out.txt err.txt)"
cmp -s t4.txt <(head -n "$(wc -l < t4.txt)" t3.txt) || fail "a full disk: the .part is another game"
echo ok
