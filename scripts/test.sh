#!/usr/bin/env bash
# Builds and runs every test: the unit and end-to-end tests with warnings as
# errors, then the same suite under the address and undefined-behaviour
# sanitizers; then the static checks, the benchmarks' build and one small
# run of the whole-program benchmark, the fuzzing of
# each target on files in memory, the Debian package's build, lintian check
# and install; and last
# the Windows build's tests under Wine and its zip. Each run of the tests is
# followed by the list of the tests it skipped, with their reasons.
set -euo pipefail
cd "$(dirname "$0")/.."

# Everything that every step below needs, installed at once, so that a user
# who cannot install is told every missing package in one list before
# anything runs: GoogleTest (its CMake files name GoogleMock's libraries as
# well, so both) and acl (setfacl, for the tests that an ACL is kept); Google
# Benchmark; clang and its fuzzing runtime, clang-tidy and cppcheck; the
# Debian package's tools; MinGW-w64, Wine and the manual page's formatter
# for Windows. Each step still names what it needs itself.
scripts/setup.sh libgtest-dev libgmock-dev acl libbenchmark-dev \
  clang libclang-rt-14-dev clang-tidy cppcheck dpkg-dev lintian \
  g++-mingw-w64-x86-64-posix wine64 wine64-preloader googletest groff-base
jobs=$(nproc)

# Run as root, the tests add a second user when it is missing; it is removed
# at the end when they added it.
test_user=$(sed -n 's/.*TestUserName = "\(.*\)";/\1/p' tests/support/test_user.h)
remove_test_user() {
  if getent passwd "$test_user" >/dev/null; then
    userdel "$test_user" || echo "The test user $test_user could not be removed." >&2
  fi
}
if [ "$(id -u)" -eq 0 ] && ! getent passwd "$test_user" >/dev/null; then
  trap remove_test_user EXIT
fi

echo "== tests"
cmake --preset dev >/dev/null
cmake --build --preset dev -j"$jobs"
ctest --preset dev -j"$jobs"
scripts/skipped-tests.sh build/dev

echo "== tests under sanitizers"
cmake --preset asan >/dev/null
cmake --build --preset asan -j"$jobs"
ctest --preset asan -j"$jobs"
scripts/skipped-tests.sh build/asan

echo "== static checks"
scripts/lint.sh

echo "== benchmark"
# The whole program against the limit of the machine, once at a small size:
# the ratios are printed, not checked, since a shared machine is noisy.
# scripts/bench.sh measures them at full size.
scripts/setup.sh libbenchmark-dev
cmake --preset bench >/dev/null
cmake --build --preset bench -j"$jobs" >/dev/null
build/bench/bench/whole_run_bench build/bench/tarvolin 4 1

echo "== fuzzing"
scripts/fuzz.sh 60

echo "== Debian package"
tests/package_test.sh

echo "== Windows"
scripts/test-windows.sh
scripts/package-windows.sh

echo "All tests passed."
