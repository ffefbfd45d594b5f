# Shared helpers of the end-to-end scripts: run the game headless and check what it showed.
# Every script gets the executable and a scratch directory as its two arguments.
set -euo pipefail
GAME="$1"
WORK="$2"
rm -rf "$WORK" "$WORK.home"
mkdir -p "$WORK"
cd "$WORK"
# No test writes into the developer's own folders: the settings and the kept replays of every
# run go beside the scratch directory.
export XDG_CONFIG_HOME="$WORK.home/config" XDG_DATA_HOME="$WORK.home/data"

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

# Perl's CRC-32 (IEEE 802.3), for the two helpers below (pure Perl, which every Debian system
# has).
REPLAY_PERL='
  sub crc { my ($d) = @_; my $c = 0xFFFFFFFF;
    for my $b (unpack("C*", $d)) { $c ^= $b; for (1..8) { $c = ($c >> 1) ^ (($c & 1) ? 0xEDB88320 : 0); } }
    return ~$c & 0xFFFFFFFF; }
  local $/; open(my $f, "<", $ARGV[0]) or die; binmode $f; our $d = <$f>; close $f;
  our $version = unpack("v", substr($d, 4, 2));'

# Rewrites every CRC-32 of a whole replay after a deliberate change: version 1 has one at its
# end; version 2 one after its header, one after each block of 60 frames and its checksum, and
# one at its end.
fix_replay_crc() {
  perl -e "$REPLAY_PERL"'
    if ($version == 1) { substr($d, -4) = pack("V", crc(substr($d, 0, -4))); }
    else {
      substr($d, 24, 4) = pack("V", crc(substr($d, 0, 24)));
      my $p = 28;
      for (;;) {
        my $n = 0; while ($n < 60 && ord(substr($d, $p, 1)) != 0xFF) { $p++; $n++; }
        if ($n < 60) { substr($d, $p + 9, 4) = pack("V", crc(substr($d, 0, $p + 9))); last; }
        substr($d, $p + 4, 4) = pack("V", crc(substr($d, 0, $p + 4))); $p += 8;
      }
    }
    open(my $o, ">", $ARGV[0]) or die; binmode $o; print $o $d; close $o;' "$1"
}

# What a replay holds, whatever its version: the seed, then one line per frame, then one per
# checksum. Two files with the same lines hold the same game.
replay_content() {
  perl -e "$REPLAY_PERL"'
    my (@frames, @sums);
    if ($version == 1) {
      my ($frames, $checks) = unpack("V x4 V", substr($d, 12, 12));
      @frames = unpack("C*", substr($d, 24, $frames));
      @sums = unpack("V*", substr($d, 24 + $frames, 4 * $checks));
    } else {
      my $p = 28;
      for (;;) {
        my $n = 0;
        while ($n < 60 && $p < length($d) && ord(substr($d, $p, 1)) != 0xFF) { push @frames, ord(substr($d, $p, 1)); $p++; $n++; }
        last if $n < 60 || $p + 8 > length($d);
        push @sums, unpack("V", substr($d, $p, 4)); $p += 8;
      }
    }
    printf("seed %u\n", unpack("V", substr($d, 8, 4)));
    print "frame $_\n" for @frames;
    printf("checksum %08x\n", $_) for @sums;' "$1"
}

# Sets byte OFFSET of a file to VALUE (0..255).
poke_byte() {
  printf "$(printf '\\%03o' "$3")" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}
