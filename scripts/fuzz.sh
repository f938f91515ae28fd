#!/usr/bin/env bash
# Builds the libFuzzer targets with clang++ and runs each one on files in
# memory, starting from its seed corpus in fuzz/corpus/<target>, until it
# has made a million executions or a time limit has passed.
#
#   scripts/fuzz.sh [seconds per target, default 60] [target...]
#
# New inputs go to build/fuzz/corpus/<target> and are kept for the next run;
# an input that fails a check is written to build/fuzz/artifacts/ and the
# script fails, and so does a target that made fewer than a million
# executions in its time.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(line_reader conversion)
runs_wanted=1000000

scripts/setup.sh clang libclang-rt-14-dev
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)" --target "${targets[@]/#/fuzz_}"

mkdir -p build/fuzz/artifacts
for target in "${targets[@]}"; do
  work=build/fuzz/corpus/$target
  log=build/fuzz/$target.log
  mkdir -p "$work"
  start=$(date +%s)
  if ! build/fuzz/fuzz/fuzz_"$target" -runs="$runs_wanted" -max_total_time="$seconds" \
      -print_final_stats=1 -artifact_prefix=build/fuzz/artifacts/"$target"- \
      "$work" fuzz/corpus/"$target" >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "fuzz_$target failed; the input is in build/fuzz/artifacts/, replay it with:"
    echo "  build/fuzz/fuzz/fuzz_$target build/fuzz/artifacts/<file>"
    exit 1
  fi
  took=$(($(date +%s) - start))
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  echo "fuzz_$target: $runs inputs in $took s, every check held"
  if [ "$runs" -lt "$runs_wanted" ]; then
    echo "fuzz_$target made fewer than $runs_wanted executions in $seconds s"
    exit 1
  fi
done
