#!/usr/bin/env bash
# Builds the libFuzzer targets with clang++ and runs each one on files in
# memory, starting from its seed corpus in fuzz/corpus/<target>, until it
# has made a million executions or a time limit has passed.
#
#   scripts/fuzz.sh [seconds per target, default 60] [target...]
#
# New inputs go to build/fuzz/corpus/<target> and are kept for the next run;
# an input that fails a check is written to build/fuzz/artifacts/ and the
# script fails. How many executions a target makes in its time depends on
# the machine and its load, so it is reported and not judged.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(line_reader conversion native)
runs_wanted=1000000

scripts/setup.sh clang libclang-rt-14-dev
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)" --target "${targets[@]/#/fuzz_}"

# The longest input each target is given: long enough for lines past every
# capacity, and for twenty-one groups with areas (the native reading: for
# three files with areas in several groups; its 4,095-character lines are
# left to the unit tests), short enough for a million executions in the time.
max_len() {
  case $1 in
    conversion) echo 256 ;;
    native) echo 512 ;;
    *) echo 1024 ;;
  esac
}

# Runs one target; its log is build/fuzz/<target>.log.
fuzz_one() {
  local target=$1 work=build/fuzz/corpus/$1 log=build/fuzz/$1.log
  mkdir -p "$work"
  build/fuzz/fuzz/fuzz_"$target" -runs="$runs_wanted" -max_total_time="$seconds" \
    -max_len="$(max_len "$target")" -dict=fuzz/"$target".dict -print_final_stats=1 \
    -artifact_prefix=build/fuzz/artifacts/"$target"- "$work" fuzz/corpus/"$target" >"$log" 2>&1
}

# The targets run side by side, sharing the processors.
mkdir -p build/fuzz/artifacts
start=$(date +%s)
pids=()
for target in "${targets[@]}"; do
  fuzz_one "$target" &
  pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  log=build/fuzz/$target.log
  if ! wait "${pids[$i]}"; then
    tail -n 40 "$log"
    echo "fuzz_$target failed; the input is in build/fuzz/artifacts/, replay it with:"
    echo "  build/fuzz/fuzz/fuzz_$target build/fuzz/artifacts/<file>"
    failed=1
    continue
  fi
  took=$(($(date +%s) - start))
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  echo "fuzz_$target: $runs inputs in $took s, every check held"
done
exit "$failed"
