#!/usr/bin/env bash
# Builds the libFuzzer targets with clang++ and runs each one for a bounded
# time, starting from its seed corpus in fuzz/corpus/<target>.
#
#   scripts/fuzz.sh [seconds per target, default 30] [target...]
#
# New inputs go to build/fuzz/corpus/<target> and are kept for the next run;
# an input that fails a check is written to build/fuzz/artifacts/ and the
# script fails.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(line_reader conversion)

scripts/setup.sh clang libclang-rt-14-dev
CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVOLIN_FUZZ=ON \
  -DTARVOLIN_TESTS=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build build/fuzz -j"$(nproc)" --target "${targets[@]/#/fuzz_}"

mkdir -p build/fuzz/artifacts
for target in "${targets[@]}"; do
  work=build/fuzz/corpus/$target
  log=build/fuzz/$target.log
  mkdir -p "$work"
  if ! build/fuzz/fuzz/fuzz_"$target" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix=build/fuzz/artifacts/"$target"- "$work" fuzz/corpus/"$target" >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "fuzz_$target failed; the input is in build/fuzz/artifacts/, replay it with:"
    echo "  build/fuzz/fuzz/fuzz_$target build/fuzz/artifacts/<file>"
    exit 1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  echo "fuzz_$target: $runs inputs in $seconds s, every check held"
done
