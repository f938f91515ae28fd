#!/usr/bin/env bash
# Static checks of the program's code in src/ (the unit tests beside it are
# left out): clang-tidy with the checks chosen in .clang-tidy, and cppcheck
# with the checks named below. The Windows files (*_win32.cpp) are checked
# as for Windows. Any finding fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh clang clang-tidy cppcheck g++-mingw-w64-x86-64-posix
mapfile -t sources < <(find src -name '*.cpp' ! -name '*_test.cpp' ! -name '*_win32.cpp' | sort)
mapfile -t windowsSources < <(find src -name '*_win32.cpp' | sort)

# The compile commands for clang-tidy, and the files that the build makes
# (the version), come from a build directory of its own, configured with
# clang++ so that clang-tidy parses the code as that compiler does.
cmake --preset lint >/dev/null

echo "== cppcheck"
# cppcheck LIBRARY FILE...: LIBRARY tells cppcheck the system's functions.
check() {
  local library=$1
  shift
  cppcheck --enable=warning,style,performance,portability --std=c++20 --language=c++ \
    --library="$library" --inline-suppr --error-exitcode=1 --quiet -I src \
    -I build/lint/generated "$@"
}
check posix "${sources[@]}"
check windows "${windowsSources[@]}"

echo "== clang-tidy"
printf '%s\n' "${sources[@]}" |
  xargs -P "$(nproc)" -n 2 clang-tidy -p build/lint --quiet 2>/dev/null
# The Windows files, parsed as for 64-bit Windows with the C++ library and
# Windows headers of MinGW-w64; clang brings its own compiler headers.
mapfile -t mingwIncludes < <(echo | x86_64-w64-mingw32-g++-posix -std=c++20 -E -x c++ - -v 2>&1 |
  sed -n '/<...> search starts/,/End of search/{/\/c++\|mingw32\/include$/s/^ /-isystem/p}')
clang-tidy --quiet "${windowsSources[@]}" -- -std=c++20 --target=x86_64-w64-mingw32 -nostdinc++ \
  "${mingwIncludes[@]}" -I src -I build/lint/generated -DUNICODE -D_UNICODE 2>/dev/null

echo "Lint clean."
