#!/bin/sh
# Escape injection: key-file and user-file values holding ESC, a CSI (7-bit
# and 8-bit), an OSC, a DCS, the C1 bytes 0x80-0x9F, BEL and NUL, shown on
# the screen, edited and saved, for both programs. The terminal's real
# output is captured (tmux pipe-pane, from before the program starts) and
# scanned: every byte of a value must reach it as a glyph, so no OSC, DCS,
# SOS, PM or APC string, no C1 control, no BEL, no NUL and no sequence
# carrying the values' marker 7331 may appear in it.
. "$(dirname "$0")/lib.sh" "$@"
. "$(dirname "$0")/terminal_lib.sh"

if ! command -v tmux >/dev/null || ! command -v perl >/dev/null; then
  skip "escape injection" "needs tmux and perl"
  exit 0
fi

# Replaces the given lines of a file (line end kept) with the hostile values.
plant() {  # file first-line line-end
  perl -e '
    my ($file, $first, $end) = @ARGV;
    $end = $end eq "crlf" ? "\r\n" : "\n";
    my @values = ("a\e[7331mESC", "b\x9b" . "7331mCSI8", "c\e]0;VEK7331\aOSC",
                  "d\ePVEK7331\e\\DCS", "e" . join("", map { chr } 0x80 .. 0x9f),
                  "f\a\aBEL", "g\0NUL");
    open(my $in, "<:raw", $file) or die; my @lines = split /\r?\n/, do { local $/; <$in> }, -1;
    close $in; pop @lines if @lines && $lines[-1] eq "";
    $lines[$first - 1 + $_] = $values[$_] for 0 .. $#values;
    open(my $out, ">:raw", $file) or die; print $out join($end, @lines) . $end; close $out;
  ' "$@"
}

# Counts the escape sequences in captured output and the foreign ones.
scan() {  # file
  perl -e '
    open(my $in, "<:raw", $ARGV[0]) or die; my $s = do { local $/; <$in> } // "";
    my ($seen, $foreign) = (0, 0);
    my $i = 0; my $n = length $s;
    while ($i < $n) {
      my $c = ord substr($s, $i, 1);
      if ($c == 0x1b) {
        $seen++;
        my $k = substr($s, $i + 1, 1);
        if ($k eq "[") {
          substr($s, $i) =~ /^\e\[([0-?]*)([ -\/]*)([@-~])/ or do { $foreign++; $i++; next };
          $foreign++ if $1 =~ /7331/;
          $i += length $&; next;
        }
        if ($k =~ /[]PX^_]/) { $foreign++; $i += 2; next }
        if ($k =~ /[()*+]/) { $i += 3; next }
        $foreign++ unless $k =~ /[=>78Mc]/;
        $i += 2; next;
      }
      if ($c == 0x07 || $c == 0x00) { $seen++; $foreign++; $i++; next }
      if ($c >= 0x80) {
        if (substr($s, $i) =~ /^([\xc2-\xdf][\x80-\xbf]|[\xe0-\xef][\x80-\xbf]{2}|[\xf0-\xf4][\x80-\xbf]{3})/) {
          my $length = length $1;
          if ($length == 2) {
            my $code = ((ord(substr($1, 0, 1)) & 0x1f) << 6) | (ord(substr($1, 1, 1)) & 0x3f);
            if ($code >= 0x80 && $code <= 0x9f) { $seen++; $foreign++ }
          }
          $i += $length; next;
        }
        if ($c <= 0x9f) { $seen++; $foreign++ }
        $i++; next;
      }
      $i++;
    }
    print "$seen $foreign\n";
  ' "$1"
}

for program in vekinstl vekuser; do
  office=$scratch/inject-$program
  new_office "$office"
  case $program in
    vekinstl) plant "$office/keys/key.DM" 1 crlf ;;
    vekuser) plant "$office/col-parm.DEM" 9 lf ;;
  esac
  term_start -- "until [ -e .go ]; do sleep 0.01; done; '$bin/$program' /DEM DM"
  $term_server pipe-pane -t 0 -o "cat >'$office/.output'"
  : >"$office/.go"
  done_ok=1
  case $program in
    vekinstl)
      term_wait_for "Screen #1 of 8" && term_wait_cursor_shown && term_type "X" || done_ok=0
      ;;
    vekuser)
      term_wait_for "User Initials :" && term_wait_for_cursor 3 20 && term_type "DEM" &&
        term_wait_for_cursor 3 48 && term_type "X" || done_ok=0
      ;;
  esac
  # The values shown: ESC is drawn as its code page 437 glyph.
  term_wait_for "←[7331m" || done_ok=0
  for _ in 1 2 3 4 5 6; do
    term_keys Enter
    sleep 0.1
  done
  term_keys PageDown && sleep 0.2 && term_keys PageUp && sleep 0.2
  term_keys Escape && term_wait_for "Save Ammendments" && term_type y &&
    term_wait_for "Print" && term_type n && term_wait_for "Exit" && term_type y &&
    term_wait_for "[exit 0]" || done_ok=0
  term_stop
  [ $done_ok = 1 ] || echo "  $program: the session did not run as scripted"
  set -- $(scan "$office/.output")
  [ "$2" = 0 ] || echo "  $program: $2 foreign sequences in $(wc -c <"$office/.output") bytes of output"
  figure "escape injection $program: session with hostile values shown, edited and saved" 1 "$((1 - done_ok))"
  figure "escape injection $program: foreign sequences among those in the output" "$1" "$2"
done
