# Soak: in one headless run, 20 visits to the option screen that each step Screen and Return
# (which re-creates the display and reloads every sheet and "SHOT"), then 50 games played, lost
# and started again. The game must end cleanly, every visit and game must show in the trace, the
# pictures after it all must still be drawn, and resident memory must stay flat.
#
# The same script is the slow leak check: run it on a sanitizer build (LeakSanitizer fails the
# run on a leak at exit) or under valgrind:
#   cmake -S . -B build-asan -DVELDRANE_SANITIZE=ON && cmake --build build-asan -j4 --target veldrane
#   bash tests/e2e/soak.sh build-asan/veldrane build-asan/soak
#   SOAK_WRAP="valgrind --leak-check=full --errors-for-leak-kinds=definite --error-exitcode=9
#     --suppressions=tests/e2e/soak.supp" bash tests/e2e/soak.sh build/veldrane build/soak-valgrind
# SOAK_GAMES and SOAK_VISITS change the counts; SOAK_RSS_SLACK_KB the allowed growth.
source "$(dirname "$0")/lib.sh"
games=${SOAK_GAMES:-50}
visits=${SOAK_VISITS:-20}
slack_kb=${SOAK_RSS_SLACK_KB:-2048}
read -r -a wrap <<< "${SOAK_WRAP:-}"

# The input script. The option screen's cursor starts on row 0 and is back on Return (row 5) on
# every later visit; the title's cursor stays on Option until Up takes it back to Start. Idle
# stretches on the title, before the visits, after the 15th (when the sound table is full) and
# after the last, give the memory figures below a quiet frame to belong to.
gap=2500
t=$gap
echo "0 -" > input.txt
press() {
  printf '%d %s\n%d -\n' "$t" "$1" $((t + 1)) >> input.txt
  t=$((t + 2))
}
table_full=
for ((v = 1; v <= visits; v++)); do
  [ "$v" -eq 1 ] && press D  # title: Start -> Option
  press Z                    # into the option screen
  t=$((t + 18))              # its cross-fade
  downs=$([ "$v" -eq 1 ] && echo 1 || echo 2)
  for ((i = 0; i < downs; i++)); do press D; done
  press Z                    # step Screen
  for ((i = 0; i < 4; i++)); do press D; done
  press Z                    # Return: the display is made anew
  t=$((t + 18))
  if [ "$v" -eq 15 ] && [ "$visits" -gt 15 ]; then
    table_full=$t
    t=$((t + gap))
  fi
done
visits_end=$t
t=$((t + gap))
[ "$visits" -gt 0 ] && press U
options_end=$t
# Then play: fire held all the time (which also starts a game as soon as the title's fade is
# over), weaving left and right; Up and Down would move the title's cursor off Start.
budget=$((options_end + games * 2600))
awk -v from="$options_end" -v to="$budget" \
  'BEGIN { for (f = from; f < to; f += 60) { print f, "RZ"; print f + 30, "LZ" } }' >> input.txt

# The trace goes through a pipe to awk, which notes the resident memory every 500 frames; a full
# pipe holds the game up while that is read, so each figure belongs to its frame within a few
# hundred frames. At the first line it waits (the game held up) until the soundfont, read in the
# background, is in and the figure has settled.
mkfifo trace.pipe
"${wrap[@]}" "$GAME" --headless --seed 5 --no-wait --frames "$budget" --input input.txt \
  --trace trace.pipe --screenshot "$options_end:title.bmp" \
  --screenshot "$((budget - 1)):last.bmp" 2> err.txt &
pid=$!
awk -v pid="$pid" '
  function rss(   file, line, f, kb) {
    file = "/proc/" pid "/status"
    while ((getline line < file) > 0) if (line ~ /^VmRSS:/) { split(line, f, " "); kb = f[2] }
    close(file)
    return kb
  }
  { print > "trace.txt" }
  { sub("t=", "", $1) }
  NR == 1 {
    last = rss(); same = 0
    for (i = 0; i < 300 && same < 5; i++) {
      system("sleep 0.1"); now = rss()
      same = (now - last < 256 && last - now < 256) ? same + 1 : 0; last = now
    }
  }
  $1 % 500 == 0 { kb = rss(); if (kb != "") print $1, kb > "rss.txt" }' < trace.pipe
set +e
wait "$pid"
rc=$?
set -e
[ "$rc" -eq 0 ] || fail "the soak run exited $rc: $(tail -n 20 err.txt)"
[ "$(wc -l < trace.txt)" -eq "$budget" ] || fail "the trace has $(wc -l < trace.txt) of $budget frames"

# Scene changes: title 0, option 1, play 2.
awk '{ s = $2; sub("scene=", "", s); if (NR > 1 && s != prev) n[prev "-" s]++; prev = s }
     END { printf "%d %d %d %d\n", n["0-1"], n["1-0"], n["0-2"], n["2-0"] }' trace.txt > changes.txt
read -r to_option returns started ended < changes.txt
[ "$to_option" -eq "$visits" ] && [ "$returns" -eq "$visits" ] ||
  fail "$to_option visits to the option screen and $returns returns, expected $visits"
[ "$ended" -ge "$games" ] || fail "only $ended games ended within $budget frames ($started started)"
[ "$(trace_field $((options_end - 1)) scene)" = 0 ] || fail "the option visits did not end on the title"
expect_screenshot title.bmp
expect_screenshot last.bmp

# Memory. The sound table fills up with the first 15 reloads of "SHOT" (by design); from then on
# the visits must not grow it, and neither may the games after the first.
first_end=$(awk '{ s = $2; sub("scene=", "", s); if (prev == 2 && s == 0) { sub("t=", "", $1); print $1; exit } prev = s }' trace.txt)
rss_at() { awk -v f="$1" '$1 >= f { print $2; exit }' rss.txt; }
rss_start=$(rss_at 0)
rss_visits=$(rss_at $((visits_end + 1000)))
rss_game=$(rss_at "$first_end")
rss_end=$(tail -n 1 rss.txt | cut -d' ' -f2)
[ -n "$rss_visits" ] && [ -n "$rss_game" ] && [ -n "$rss_end" ] ||
  fail "no memory figures (rss.txt: $(wc -l < rss.txt) lines)"
judge=1
if [ ${#wrap[@]} -gt 0 ] || ldd "$GAME" | grep -q libasan; then
  judge=0  # a sanitizer or valgrind keeps freed memory in quarantine
fi
grew() {  # what, before, after
  echo "  $1: $2 kB -> $3 kB ($(($3 - $2)) kB)"
  if [ "$judge" -eq 1 ] && [ $(($3 - $2)) -gt "$slack_kb" ]; then
    fail "resident memory grew by $(($3 - $2)) kB over $1"
  fi
}
echo "resident memory:"
echo "  at start: $rss_start kB"
if [ -n "$table_full" ]; then
  grew "display re-creations 16 to $visits" "$(rss_at $((table_full + 1000)))" "$rss_visits"
fi
echo "  after $visits display re-creations: $rss_visits kB"
grew "games 2 to $ended" "$rss_game" "$rss_end"
[ "$judge" -eq 1 ] || echo "  (sanitizer or valgrind: growth reported, not judged)"
echo ok
