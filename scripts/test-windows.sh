#!/usr/bin/env bash
# Cross-builds the Windows preset with MinGW-w64 and runs its tests under
# Wine, in a Wine prefix of the build's own (build/windows/wine).
set -euo pipefail
cd "$(dirname "$0")/.."

# wine64-preloader: without it, a Windows program now and then fails to
# start (see cmake/wine-run.sh).
scripts/setup.sh g++-mingw-w64-x86-64-posix wine64 wine64-preloader googletest groff-base
jobs=$(nproc)

cmake --preset windows >/dev/null
cmake --build --preset windows -j"$jobs"
ctest --preset windows -j"$jobs"
scripts/skipped-tests.sh build/windows
