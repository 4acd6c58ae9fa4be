#!/bin/bash
# run.sh SECONDS - runs every fuzz target of build-fuzz/ for SECONDS each,
# from its kept corpus and fresh seeds; fails when a target finds a crash,
# a leak, a timeout or runs out of memory (the input is kept under
# build-fuzz/artifacts/TARGET/). Seeds and the dictionary are made first.
# TAV_FUZZ_BUILD names another build directory of the fuzzing build.
#
# The targets make their scratch directories in a directory of the run's
# own (TMPDIR); a target that leaves one behind, however it ended, fails.
#
# The kept corpus of a target is made minimal (libFuzzer's merge of it and
# the seeds, by edges alone: the smallest inputs that together reach every
# edge) when the seeds have changed or the corpus has doubled since, so a
# short run spends its time on new inputs rather than on loading old ones;
# the finer features (hit counts) come back within seconds of fuzzing.
set -u
secs=${1:-600}
root=$(cd "$(dirname "$0")/.." && pwd)
b=${TAV_FUZZ_BUILD:-$root/build-fuzz}
tool=$b/fuzz/tav_fuzzseed

"$tool" lines "$b/seeds/lines" "$root/tests/transcripts" "$root/doc/TAV.DOC" || exit 1
"$tool" records "$b/seeds/records" "$root/tests/transcripts" || exit 1
"$tool" xlt "$b/seeds/xlt" "$root/tests/golden/xlt" || exit 1
"$tool" manual "$b/seeds/manual" "$root/doc/TAV.DOC" || exit 1
"$tool" dict "$b/tav.dict" "$root/src/main/table.cpp" "$root/fuzz/specials.dict" || exit 1

# target:seeds; a later target is one more line here
targets="reader:lines interp:lines records:records xlt:xlt console:lines manual:manual"

# leaks are checked by libFuzzer itself after each input that allocates
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

crashmarks='ERROR: |runtime error:|deadly signal'

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tav-fuzzrun.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
export TMPDIR=$scratch

# leftover NAME: 1 (and says so) when the target's scratch directories are
# still there; after a crash their watcher removes them a moment later
leftover() {
  local n
  for _ in $(seq 40); do
    n=$(find "$scratch" -mindepth 1 -maxdepth 1 -name 'tavfuzz.*' | wc -l)
    [ "$n" -eq 0 ] && return 0
    sleep 0.05
  done
  echo "fuzz_$1: left $n scratch directories behind"
  find "$scratch" -mindepth 1 -maxdepth 1 -name 'tavfuzz.*' -exec rm -rf {} +
  return 1
}

# minimise NAME SEEDS CORPUS: 0 when CORPUS holds the minimal set (the
# seeds included), 1 when the seeds must be loaded beside it
minimise() {
  local name=$1 seeds=$2 corpus=$3
  local stamp=$corpus.stamp sum count fresh=$corpus.new
  sum=$(cd "$seeds" && find . -type f -print0 | sort -z | xargs -0 cat | cksum)
  count=$(find "$corpus" -type f | wc -l)
  if [ -f "$stamp" ]; then
    local was_sum was_count
    { read -r was_sum; read -r was_count; } <"$stamp"
    [ "$was_sum" = "$sum" ] && [ "$count" -lt $((2 * was_count + 16)) ] && return 0
  fi
  rm -rf "$fresh" && mkdir -p "$fresh"
  local log=$b/merge-$name.log
  "$b/fuzz/fuzz_$name" -merge=1 -use_counters=0 -timeout=25 -rss_limit_mb=2560 -max_len=4096 \
    "$fresh" "$corpus" "$seeds" >"$log" 2>&1
  # a merge steps over an input that fails: the run proper must meet it
  if [ $? -ne 0 ] || grep -qE "$crashmarks" "$log"; then
    rm -rf "$fresh"
    echo "fuzz_$name: corpus not minimised (see $log)"
    return 1
  fi
  rm -rf "$corpus" && mv "$fresh" "$corpus"
  printf '%s\n%s\n' "$sum" "$(find "$corpus" -type f | wc -l)" >"$stamp"
  echo "fuzz_$name: corpus minimised from $count kept inputs and the seeds to $(find "$corpus" -type f | wc -l)"
  return 0
}

status=0
for t in $targets; do
  name=${t%%:*}
  seeds=$b/seeds/${t#*:}
  corpus=$b/corpus/$name
  art=$b/artifacts/$name
  log=$b/fuzz-$name.log
  mkdir -p "$corpus" "$art"
  dirs=("$corpus")
  minimise "$name" "$seeds" "$corpus" || dirs+=("$seeds")
  leftover "$name" || status=1
  echo "fuzz_$name: $secs s"
  "$b/fuzz/fuzz_$name" -dict="$b/tav.dict" -max_total_time="$secs" -timeout=25 \
    -rss_limit_mb=2560 -max_len=4096 -print_final_stats=1 -artifact_prefix="$art/" \
    "${dirs[@]}" >"$log" 2>&1
  rc=$?
  done_line=$(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$log" | tail -1)
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$')
  if [ $rc -ne 0 ]; then
    echo "fuzz_$name: FAILED (exit $rc) after ${execs:-?} executions; log $log"
    grep -E 'ERROR|SUMMARY|runtime error|Test unit written|==[0-9]+==' "$log" | head -20
    status=1
  else
    echo "fuzz_$name: ${done_line:-done}, no crash (${execs:-?} executions)"
  fi
  leftover "$name" || status=1
done
exit $status
