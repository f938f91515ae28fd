#!/usr/bin/env bash
# Static checks of the program's code in src/ (the unit tests beside it are
# left out, and so are the Windows files, which need the Windows headers):
# clang-tidy with the checks chosen in .clang-tidy, and cppcheck with the
# checks named below. Any finding fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh clang clang-tidy cppcheck
mapfile -t sources < <(find src -name '*.cpp' ! -name '*_test.cpp' ! -name '*_win32.cpp' | sort)

# The compile commands for clang-tidy, and the files that the build makes
# (the version), come from a build directory of its own, configured with
# clang++ so that clang-tidy parses the code as that compiler does.
cmake --preset lint >/dev/null

echo "== cppcheck"
cppcheck --enable=warning,style,performance,portability --std=c++20 --language=c++ \
  --library=posix --inline-suppr --error-exitcode=1 --quiet -I src -I build/lint/generated \
  "${sources[@]}"

echo "== clang-tidy"
printf '%s\n' "${sources[@]}" |
  xargs -P "$(nproc)" -n 2 clang-tidy -p build/lint --quiet 2>/dev/null

echo "Lint clean."
