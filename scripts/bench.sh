#!/usr/bin/env bash
# Builds the benchmark and runs it: the limit (21 reads of a generated
# configuration of about 100 MiB with memchr for every line end), the line
# reader over 21 passes and the whole conversion, with their ratios to the
# limit. Extra arguments go to the benchmark (for example
# --benchmark_filter=LineReader); TARVOLIN_BENCH_MIB sets the size in MiB.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh libbenchmark-dev
cmake --preset bench >/dev/null
cmake --build --preset bench -j"$(nproc)" >/dev/null
exec build/bench/bench/conversion_bench "$@"
