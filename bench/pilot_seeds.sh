#!/usr/bin/env bash
# The autopilot over ten seeds, one whole stage each, headless and unpaced: per seed the hits
# taken, the score, the frames of play (the end's countdown included) and whether the stage was
# cleared with the ship alive.
#
#   bench/pilot_seeds.sh [GAME] [FIRST_SEED] [COUNT]     (default build/veldrane 1 10)
#
# Seeds run four at a time under nice. Exit 1 unless at least nine in ten clear the stage.
set -euo pipefail
GAME="${1:-build/veldrane}"
FIRST="${2:-1}"
COUNT="${3:-10}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
# The stage lasts 11,278 play frames and the title is back 300 frames after its end; a lost
# ship brings the title back sooner. A few frames more see the title.
FRAMES=11600

seeds=$(seq "$FIRST" $((FIRST + COUNT - 1)))
start=$(date +%s.%N)
printf '%s\n' $seeds | xargs -P 4 -I{} nice -n 19 "$GAME" --headless --no-wait --autopilot \
  --seed {} --frames "$FRAMES" --trace "$WORK/{}.txt"
end=$(date +%s.%N)

cleared=0
printf '%6s %5s %8s %7s  %s\n' seed hits score frames result
for s in $seeds; do
  # The first game only: from the first play frame to the first frame back on the title. The
  # ship still flies in the last frame of play only when the stage's end brought the title back.
  read -r hits score frames alive < <(awk '
    { for (i = 2; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] } }
    v["scene"] == 2 && !over { play++; if (seen && v["hp"] < hp) hits += hp - v["hp"];
      hp = v["hp"]; seen = 1; score = v["score"]; alive = v["player"] }
    v["scene"] == 0 && play > 0 { over = 1 }
    END { print hits + 0, score + 0, play + 0, alive + 0 }' "$WORK/$s.txt")
  result=lost
  if [ "$alive" = 1 ]; then
    result=cleared
    cleared=$((cleared + 1))
  fi
  printf '%6s %5s %8s %7s  %s\n' "$s" "$hits" "$score" "$frames" "$result"
done
awk -v a="$start" -v b="$end" -v n="$COUNT" -v f="$FRAMES" 'BEGIN {
  printf "%d of %d cleared; %.1f s for %d runs of %d frames (4 at a time)\n", '"$cleared"', n, b - a, n, f }'
[ "$cleared" -ge $((COUNT * 9 / 10)) ]
