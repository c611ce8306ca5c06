#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan+UBSan) and runs them.
#
#   scripts/fuzz.sh [-t SECONDS] [-j JOBS] [--replay] [TARGET...]
#
# Without targets it takes every one of fuzz/. Each target first replays its
# seed corpus (fuzz/corpus/<target>/, every input once); then, unless
# --replay is given, it runs for SECONDS (default 60). New inputs go to a
# working corpus in the build directory, next to the seeds rather than into
# them; an input that crashes goes to <build>/fuzz-artifacts/<target>/.
# JOBS targets run at a time (default 1). One summary line per target:
# executions, coverage (edges), features, corpus size, and the verdict.
# Exit status 1 when any target crashed, leaked, timed out or ran out of
# memory: the input is named, and kept for the corpus once it is mended.
#
#   TAVOLIN_FUZZ_BUILD_DIR  build directory (default <root>/build-fuzz)
#   TAVOLIN_FUZZ_LOG=1      keeps the programs' log lines (when replaying
#                           one input by hand)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVOLIN_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=60
jobs=1
replay_only=0
targets=()

while [ $# -gt 0 ]; do
  case $1 in
    -t) seconds=$2; shift 2 ;;
    -j) jobs=$2; shift 2 ;;
    --replay) replay_only=1; shift ;;
    -h|--help) sed -n '2,18p' "$0"; exit 0 ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done

if [ ${#targets[@]} -eq 0 ]; then
  for dir in "$root"/fuzz/corpus/*/; do
    targets+=("$(basename "$dir")")
  done
fi

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DTAVOLIN_FUZZ=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

# Per input at most 60 s (a wait that never ends is a finding too; on a
# loaded machine a page of 128 MB under ASan takes seconds) and 4 GB: a page
# may take 128 MB twice, under ASan's redzones.
common_flags=(-timeout=60 -rss_limit_mb=4096 -max_len=8192)

run_one() {   # target; prints its summary line, returns 1 on a finding
  local t=$1
  local exe="$build/fuzz/$t" seeds="$root/fuzz/corpus/$t"
  local work="$build/fuzz-corpus/$t" artifacts="$build/fuzz-artifacts/$t/"
  local log="$build/fuzz-logs/$t.log"
  mkdir -p "$work" "$artifacts" "$(dirname "$log")"

  if ! "$exe" "${common_flags[@]}" -runs=0 -artifact_prefix="$artifacts" "$seeds" >"$log" 2>&1; then
    echo "$t: replay of the seed corpus FAILED"
    grep -E 'ERROR|SUMMARY|Test unit written' "$log" | head -5
    return 1
  fi
  if [ "$replay_only" = 1 ]; then
    echo "$t: $(ls "$seeds" | wc -l) seed inputs replayed"
    return 0
  fi

  if "$exe" "${common_flags[@]}" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$artifacts" "$work" "$seeds" >>"$log" 2>&1; then
    local done execs
    done=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1)
    execs=$(grep -E '^stat::number_of_executed_units' "$log" | tail -1 | awk '{print $2}')
    echo "$t: ${execs:-?} executions in ${seconds} s, $(echo "$done" | grep -oE 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+/[0-9A-Za-z]+'), no findings"
    return 0
  fi
  echo "$t: FINDING after fuzzing (log $log)"
  grep -E 'ERROR|SUMMARY|Test unit written' "$log" | head -5
  return 1
}

# Each run leaves its verdict in a file: with several at a time, the exit
# status of one that ended early would be easy to miss.
status_dir="$build/fuzz-logs"
mkdir -p "$status_dir"
for t in "${targets[@]}"; do
  if [ ! -x "$build/fuzz/$t" ]; then
    echo "fuzz.sh: no target $t" >&2
    exit 2
  fi
  rm -f "$status_dir/$t.status"
  ( rc=0; run_one "$t" || rc=1; echo $rc >"$status_dir/$t.status" ) &
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
    sleep 1
  done
done
wait
failed=0
for t in "${targets[@]}"; do
  [ "$(cat "$status_dir/$t.status" 2>/dev/null)" = 0 ] || failed=1
done
exit $failed
