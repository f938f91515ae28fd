#!/usr/bin/env bash
# Builds the converter and runs it with the arguments given, or on the
# example configuration when there are none. Paths are taken from the
# directory this script is called from, wherever the repository is.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)

"$repo/scripts/setup.sh"
(cd "$repo" && cmake --preset release >/dev/null && cmake --build --preset release -j"$(nproc)" >/dev/null)

if [ $# -eq 0 ]; then
  set -- "$repo/examples/squish.cfg" msgarea.ctl
fi
exec "$repo/build/release/tarvolin" "$@"
