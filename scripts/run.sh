#!/usr/bin/env bash
# Builds the converter and runs it on the two paths given, or on the
# example configuration when none are given.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DTARVOLIN_TESTS=OFF >/dev/null
cmake --build build/release -j"$(nproc)" >/dev/null

if [ $# -eq 0 ]; then
  set -- examples/squish.cfg msgarea.ctl
fi
exec build/release/tarvolin "$@"
