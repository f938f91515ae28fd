#!/usr/bin/env bash
# Builds the benchmarks and runs them: the whole program as a user runs it
# against the limit of the machine; then the limit (21 reads of a generated
# configuration of about 100 MiB with memchr for every line end), the line
# reader over 21 passes and the whole conversion, with their ratios to the
# limit. Extra arguments go to the benchmark (for example
# --benchmark_filter=LineReader); TARVOLIN_BENCH_MIB sets the size in MiB.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh libbenchmark-dev
cmake --preset bench >/dev/null
cmake --build --preset bench -j"$(nproc)" >/dev/null
# The whole program as a user runs it, against the limit: median of 3 at
# TARVOLIN_BENCH_MIB (100 unless given) for three shapes of configuration.
build/bench/bench/whole_run_bench build/bench/tarvolin "${TARVOLIN_BENCH_MIB:-100}" 3
exec build/bench/bench/conversion_bench "$@"
