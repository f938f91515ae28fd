#!/usr/bin/env bash
# Builds the converter and runs it with the arguments given, or on the
# example configuration when there are none. Paths are taken from the
# directory this script is called from, wherever the repository is.
#
# What building needs is installed first when it is missing
# (scripts/setup.sh). One line says when packages are installed or the
# program is built for the first time; the output of apt-get and of the
# build goes to build/run.log, whose end is shown when either fails.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
log=$repo/build/run.log
program=$repo/build/release/tarvolin

missing=$("$repo/scripts/setup.sh" --missing)
if [ -n "$missing" ]; then
  # A user who cannot install is told what is missing and how to install it,
  # before anything is said of installing, and no log is made.
  "$repo/scripts/setup.sh" --can-install
  echo "Installing $missing with apt-get, then building tarvolin (output in $log)"
elif [ ! -x "$program" ]; then
  echo "Building tarvolin (output in $log)"
fi
mkdir -p "$repo/build"
: >"$log"
"$repo/scripts/setup.sh" --log "$log" >>"$log"
if ! (cd "$repo" && cmake --preset release && cmake --build --preset release -j"$(nproc)") >>"$log" 2>&1; then
  echo "The build failed; the end of $log:" >&2
  tail -n 20 "$log" >&2
  exit 1
fi

if [ $# -eq 0 ]; then
  set -- "$repo/examples/squish.cfg" msgarea.ctl
fi
exec "$program" "$@"
