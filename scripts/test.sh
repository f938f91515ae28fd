#!/usr/bin/env bash
# Builds and runs every test: the unit and end-to-end tests with warnings as
# errors, then the same suite under the address and undefined-behaviour
# sanitizers; then the static checks, half a minute of fuzzing per target,
# and the Debian package's build, lintian check and install.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
jobs=$(nproc)

echo "== tests"
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
  -DCMAKE_CXX_FLAGS="-D_GLIBCXX_ASSERTIONS" >/dev/null
cmake --build build/test -j"$jobs"
ctest --test-dir build/test -j"$jobs" --output-on-failure

echo "== tests under sanitizers"
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
  -DTARVOLIN_SANITIZE=ON >/dev/null
cmake --build build/asan -j"$jobs"
ctest --test-dir build/asan -j"$jobs" --output-on-failure

echo "== static checks"
scripts/lint.sh

echo "== fuzzing"
scripts/fuzz.sh 30

echo "== Debian package"
tests/package_test.sh

echo "All tests passed."
