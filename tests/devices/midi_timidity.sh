#!/bin/sh
# midi_timidity.sh TAV - a chord played by the interpreter with nothing but
# TAV_MIDI_FILE connected, rendered by timidity to WAV files. The chord held
# 0.6 s is loud while held and makes the WAV longer, by the time it was
# held, than the same chord released at once; with velocity 0 it renders to
# near silence. A missing tool fails the test.
set -u
tav=${1:?usage: midi_timidity.sh path-to-tav}
for tool in timidity sox awk; do
  command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is not installed" >&2; exit 1; }
done
dir=$(mktemp -d "${TMPDIR:-/tmp}/tavmidiXXXXXX") || exit 1
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1

# play NAME VELOCITY RESTS: a C major chord on the piano held RESTS tenths
# of a second, recorded to NAME.mid, rendered to NAME.wav, its figures in
# NAME.stat and those of 0.1 s to 0.5 s in NAME.held
play() {
  v=$2
  printf '(midiq 0 "C0:00:90:3C:%s:40:%s:43:%s:%s-80:3C:00:40:00:43:00:" 0)\n(bye)\n' \
    "$v" "$v" "$v" "$3" |
    TAV_MIDI_FILE="$dir/$1.mid" TAV_CONSOLE=utf-8 "$tav" >"$1.out" 2>"$1.err"
  status=$?
  [ $status -eq 0 ] || { echo "FAIL: tav exited with $status" >&2; cat "$1.err" >&2; exit 1; }
  [ -s "$1.mid" ] || { echo "FAIL: no $1.mid written" >&2; exit 1; }
  timidity -Ow -o "$1.wav" "$1.mid" >"$1.tim" 2>&1 || { echo "FAIL: timidity" >&2; cat "$1.tim" >&2; exit 1; }
  sox "$1.wav" -n stat 2>"$1.stat" || { echo "FAIL: sox" >&2; cat "$1.stat" >&2; exit 1; }
  sox "$1.wav" -n trim 0.1 0.4 stat 2>"$1.held" || { echo "FAIL: sox" >&2; exit 1; }
}

# field FILE LABEL: a figure of sox stat
field() {
  awk -F: -v l="$2" '$1 ~ "^" l { gsub(/ /, "", $2); print $2 }' "$1"
}

play held 64 06
play short 64 00
play quiet 00 06
len=$(field held.stat 'Length')
shortlen=$(field short.stat 'Length')
rms=$(field held.held 'RMS +amplitude')
quiet=$(field quiet.stat 'RMS +amplitude')
echo "chord held 0.6 s: ${len} s, RMS ${rms} while held; released at once: ${shortlen} s;" \
  "velocity 0: RMS ${quiet}"
awk -v len="$len" -v short="$shortlen" -v rms="$rms" -v quiet="$quiet" 'BEGIN {
  bad = 0
  if (len == "" || short == "" || len - short < 0.5 || len - short > 1.7) {
    print "FAIL: the chord held 0.6 s does not lengthen the WAV by that time"; bad = 1
  }
  if (rms == "" || rms + 0 < 0.005) { print "FAIL: the chord is not heard while held"; bad = 1 }
  if (quiet == "" || quiet + 0 > 0.001) { print "FAIL: velocity 0 is not silent"; bad = 1 }
  exit bad
}' >&2
