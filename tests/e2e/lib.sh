# Shared helpers of the end-to-end scripts: run the game headless and check what it showed.
# Every script gets the executable and a scratch directory as its two arguments.
set -euo pipefail
GAME="$1"
WORK="$2"
rm -rf "$WORK"
mkdir -p "$WORK"
cd "$WORK"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A 24-bit 320x240 BMP: 54 header bytes and 240 rows of 960 bytes.
expect_screenshot() {
  local file="$1"
  [ -f "$file" ] || fail "no screenshot $file"
  [ "$(stat -c %s "$file")" -eq $((54 + 320 * 240 * 3)) ] || fail "$file is not a 320x240 picture"
  local mean
  mean=$(identify -format '%[fx:mean]' "$file")
  awk -v m="$mean" 'BEGIN { exit !(m > 0.02) }' || fail "$file is (almost) black: mean $mean"
}

# The value of FIELD= in the trace line of frame T.
trace_field() {
  local t="$1" field="$2" file="${3:-trace.txt}"
  awk -v t="t=$t" -v f="$field=" '$1 == t { for (i = 1; i <= NF; i++) if (index($i, f) == 1) { print substr($i, length(f) + 1); exit } }' "$file"
}

# Rewrites the CRC-32 at the end of a replay after a deliberate change (pure Perl, which every
# Debian system has).
fix_replay_crc() {
  perl -e '
    local $/; open(my $f, "+<", $ARGV[0]) or die; binmode $f; my $d = <$f>;
    my $body = substr($d, 0, length($d) - 4); my $c = 0xFFFFFFFF;
    for my $b (unpack("C*", $body)) { $c ^= $b; for (1..8) { $c = ($c >> 1) ^ (($c & 1) ? 0xEDB88320 : 0); } }
    $c = ~$c & 0xFFFFFFFF; seek($f, length($d) - 4, 0); print $f pack("V", $c); close $f;' "$1"
}

# Sets byte OFFSET of a file to VALUE (0..255).
poke_byte() {
  printf "$(printf '\\%03o' "$3")" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}
