#!/usr/bin/env bash
# Static checks of the program's code in src/ (the unit tests beside it are
# left out): clang-tidy with the checks chosen in .clang-tidy, and cppcheck
# with the checks named below. Any finding fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh clang clang-tidy cppcheck
mapfile -t sources < <(find src -name '*.cpp' ! -name '*_test.cpp' | sort)

echo "== cppcheck"
cppcheck --enable=warning,style,performance,portability --std=c++20 --language=c++ \
  --library=posix --inline-suppr --error-exitcode=1 --quiet -I src "${sources[@]}"

echo "== clang-tidy"
# clang-tidy reads the compile commands of a build directory of its own,
# configured with clang++ so that it parses the code as that compiler does.
CXX=clang++ cmake -S . -B build/lint -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DTARVOLIN_TESTS=OFF \
  >/dev/null
printf '%s\n' "${sources[@]}" |
  xargs -P "$(nproc)" -n 2 clang-tidy -p build/lint --quiet 2>/dev/null

echo "Lint clean."
