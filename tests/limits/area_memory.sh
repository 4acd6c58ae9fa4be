#!/bin/sh
# area_memory.sh TAV - an area bigger than the memory the process may have
# fails like an oversized one: the area's report, exit code 1, no prompt.
# The address space is limited with ulimit -v; under that limit the same
# interpreter still starts with the default areas, so the limit itself is
# not what fails it. The largest areas start in a few milliseconds and use
# little memory until a program fills them.
set -u
tav=${1:?usage: area_memory.sh path-to-tav}
case $tav in /*) ;; *) tav=$(pwd)/$tav ;; esac
# the reports in Japanese, as the design starts
TAV_LANG=ja
export TAV_LANG
dir=$(mktemp -d "${TMPDIR:-/tmp}/tavareaXXXXXX") || exit 1
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# run LIMIT-KB ARGS...: tav under the limit, stdin closed after one form;
# leaves out.txt, err.txt and the exit status in $status
run() {
  limit=$1
  shift
  (ulimit -v "$limit" && printf "(state 'cel 'size)\n" | TAV_CONSOLE=utf-8 "$tav" "$@" >out.txt 2>err.txt)
  status=$?
}

# refused OPTION REPORT: the area cannot be had within 200 MB
refused() {
  run 200000 "$1"
  [ $status -eq 1 ] || fail "$1 exited with $status, not 1"
  grep -q "<<interini() $2>>" err.txt || fail "$1 did not report $2: $(cat err.txt)"
  if grep -q TAV out.txt; then fail "$1 showed a prompt"; fi
}

run 200000
[ $status -eq 0 ] || fail "the default areas do not start under the limit ($status): $(cat err.txt)"
grep -q 7000 out.txt || fail "the default cell area is not 7000 pairs: $(cat out.txt)"

refused -C60000000 "セルメモリ不足"
refused -N100000000 "ＮＳＴメモリ不足"
refused -E134217727 "ＮＳＴメモリ不足"
refused -H60000000 "ハッシュメモリ不足"

# the same sizes are had without the limit
printf "(list (state 'cel 'size) (state 'nst 'size) (state 'est 'size) (state 'hsh 'size))\n" |
  "$tav" -C60000000 -N100000000 -E100000000 -H60000000 >big.txt 2>big.err
grep -q "(60000000 100000000 100000000 60000000)" big.txt ||
  fail "the big areas were not had without a limit: $(cat big.txt big.err)"

# the largest areas the options take, started and ended: resident memory
# stays small, since untouched pages cost nothing
if [ -x /usr/bin/time ]; then
  echo "(bye)" | /usr/bin/time -f "%M" "$tav" -C67108864 -N134217727 -E134217727 -H134217727 \
    >/dev/null 2>rss.txt
  rss=$(tail -n 1 rss.txt)
  [ "$rss" -lt 65536 ] 2>/dev/null || fail "the largest areas take $rss KB resident"
fi

[ $failures -eq 0 ] || exit 1
echo "ok: every oversized area fails cleanly"
