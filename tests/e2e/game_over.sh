# With no input after Start the game runs to its end: the ship is destroyed (or the stage ends
# in its frame 11278), "GAME OVER" is spawned in that frame and the title returns 299 frames
# later, with every actor gone. The same seed and input give the same game again.
source "$(dirname "$0")/lib.sh"
printf '0 -\n20 Z\n21 -\n' > input.txt
"$GAME" --headless --seed 11 --no-wait --frames 12000 --input input.txt --trace trace.txt
"$GAME" --headless --seed 11 --no-wait --frames 12000 --input input.txt --trace again.txt
cmp -s trace.txt again.txt || fail "the same seed and input gave another game"
# The end: the first frame in which the countdown was started, by the ship's destruction or by
# the stage's end event (stage frame 11278 = game frame 11299).
end=$(awk '$2 == "scene=2" && prev ~ /player=1/ && $0 ~ /player=0/ { sub("t=", "", $1); print $1; exit } { prev = $0 }' trace.txt)
if [ -z "$end" ]; then
  end=11299
fi
back=$((end + 299))
[ "$(trace_field $((back - 1)) scene)" = 2 ] || fail "the title came back before frame $back"
[ "$(trace_field $back scene)" = 0 ] || fail "the title did not come back in frame $back (end $end)"
for f in enemies pshots eshots items bombs telops; do
  [ "$(trace_field $back $f)" = 0 ] || fail "$f left over on the title"
done
echo "ended in frame $end, title in frame $back, score $(trace_field $((back - 1)) score)"
echo ok
