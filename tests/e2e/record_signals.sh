# A recording survives the end of its program: SIGHUP, SIGTERM, SIGINT and SIGQUIT finish it
# cleanly (exit 128 + the signal) into a whole replay of every frame played; SIGKILL leaves the
# frames flushed so far, which play back as a replay cut short. A replay being replaced stays
# as it was until the new one is whole. The games are paced, as a player's are.
source "$(dirname "$0")/lib.sh"
# Job control: a background job then keeps SIGINT and SIGQUIT instead of ignoring them.
set -m
printf '0 -\n20 Z\n21 -\n60 UZ\n90 DZ\n120 RZ\n150 -\n' > input.txt

# Starts a paced recording into REPLAY with its trace in TRACE; sets $pid.
start_recording() {
  rm -f "$2"
  "$GAME" --headless --seed 21 --input input.txt --record "$1" --trace "$2" 2> "$2.err" &
  pid=$!
}
# Waits until frame T is in TRACE (the frames before it are then in the replay on disk, to the
# last flush), for at most a minute.
wait_for_frame() {
  local trace="$1" t="$2" i
  for ((i = 0; i < 1200; i++)); do
    grep -q "^t=$t " "$trace" 2> /dev/null && return 0
    kill -0 "$pid" 2> /dev/null || fail "the game ended before frame $t: $(cat "$trace.err")"
    sleep 0.05
  done
  fail "frame $t never came"
}
# Plays REPLAY back into TRACE; sets $rc, stdout in out.txt, stderr in err.txt.
play_back() {
  set +e
  "$GAME" --headless --no-wait --replay "$1" --trace "$2" > out.txt 2> err.txt
  rc=$?
  set -e
}
stop() {
  set +e
  kill "-$1" "$pid"
  wait "$pid"
  rc=$?
  set -e
}

for row in HUP:129 TERM:143 INT:130 QUIT:131; do
  sig=${row%:*}
  code=${row#*:}
  start_recording "$sig.rpl" "$sig.txt"
  wait_for_frame "$sig.txt" 70
  stop "$sig"
  [ "$rc" -eq "$code" ] || fail "SIG$sig: exit $rc, not $code: $(cat "$sig.txt.err")"
  frames=$(wc -l < "$sig.txt")
  grep -q "stopped by SIG$sig after $frames frames" "$sig.txt.err" ||
    fail "SIG$sig: no word of the stop: $(cat "$sig.txt.err")"
  play_back "$sig.rpl" "$sig.back.txt"
  [ "$rc" -eq 0 ] || fail "SIG$sig: the replay gave exit $rc: $(cat err.txt)"
  grep -qx "replay verified: $frames frames, $((frames / 60)) checksums" out.txt ||
    fail "SIG$sig: the replay of $frames frames did not verify whole: $(cat out.txt)"
  cmp -s "$sig.txt" "$sig.back.txt" || fail "SIG$sig: the replayed game differs"
done

# SIGKILL: nothing can be finished, the frames flushed before it play.
start_recording killed.rpl killed.txt
wait_for_frame killed.txt 100
stop KILL
[ "$rc" -eq 137 ] || fail "SIGKILL: exit $rc"
play_back killed.rpl killed.back.txt
[ "$rc" -eq 0 ] || fail "the killed recording gave exit $rc: $(cat err.txt)"
grep -q "killed.rpl was cut short (its recording did not end cleanly)" err.txt ||
  fail "no word that the replay was cut short: $(cat err.txt)"
frames=$(wc -l < killed.back.txt)
# Frame 100 was traced, so the flush after frame 79 was done.
[ "$frames" -ge 80 ] || fail "the killed recording holds only $frames frames"
grep -qx "replay verified: $frames frames, $((frames / 60)) checksums (the file was cut short)" \
  out.txt || fail "the cut replay did not verify: $(cat out.txt)"
cmp -s killed.back.txt <(head -n "$frames" killed.txt) || fail "the cut replay is another game"

# Killed while it replaces an older replay: the old one stays whole, the new one is in .part.
cp HUP.rpl old.rpl
cp HUP.rpl replaced.rpl
start_recording replaced.rpl replaced.txt
wait_for_frame replaced.txt 100
stop KILL
cmp -s replaced.rpl old.rpl || fail "the old replay was touched before the new one was whole"
play_back replaced.rpl.part replaced.back.txt
[ "$rc" -eq 0 ] && grep -q "(the file was cut short)" out.txt ||
  fail "the .part of a killed recording does not play: $(cat out.txt err.txt)"
# Stopped by a signal instead, the new replay takes the old one's place.
start_recording replaced.rpl replaced.txt
wait_for_frame replaced.txt 100
stop TERM
[ ! -e replaced.rpl.part ] || fail "the .part stayed after a clean end"
play_back replaced.rpl replaced.back.txt
cmp -s replaced.txt replaced.back.txt || fail "the replaced replay is not the new game"
echo ok
