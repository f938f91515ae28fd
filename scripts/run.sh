#!/usr/bin/env bash
# Builds the converter and runs it on the two paths given, or on the
# example configuration when none are given.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)" >/dev/null

if [ $# -eq 0 ]; then
  set -- examples/squish.cfg msgarea.ctl
fi
exec build/release/tarvolin "$@"
