#!/usr/bin/env bash
# Builds the Windows zip build/windows/tarvolin-VERSION-win64.zip with CPack
# (tarvolin.exe, README.txt, LICENSE.txt, the manual page as tarvolin.txt and
# the example), checks that it holds all of them, and converts the example
# with the tarvolin.exe from the zip under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
fail() { echo "package-windows: $*" >&2; exit 1; }

scripts/setup.sh g++-mingw-w64-x86-64-posix wine64 wine64-preloader googletest groff-base

cmake --preset windows >/dev/null
cmake --build --preset windows -j"$(nproc)"
[ -f build/windows/tarvolin.exe ] || fail "the Windows build made no tarvolin.exe"
(cpack --preset windows >/dev/null 2>&1) || cpack --preset windows

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows/CMakeCache.txt)
name=tarvolin-$version-win64
zip=build/windows/$name.zip

expected="$name/LICENSE.txt
$name/README.txt
$(for f in examples/*; do echo "$name/$f"; done)
$name/tarvolin.exe
$name/tarvolin.txt"
actual=$(cmake -E tar tf "$zip" | grep -v '/$' | LC_ALL=C sort)
expected=$(LC_ALL=C sort <<<"$expected")
if [ "$actual" != "$expected" ]; then
  fail "unexpected contents of $zip:"$'\n'"$(diff <(echo "$expected") <(echo "$actual"))"
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root=$PWD
(cd "$scratch" && cmake -E tar xf "$root/$zip")

# The texts are plain text for Notepad: CR LF line ends, and no backspace
# or escape left over from formatting the manual page.
for text in README.txt LICENSE.txt tarvolin.txt; do
  file=$scratch/$name/$text
  ! grep -q $'[^\r]$\|^$' "$file" || fail "$text has a line that does not end in CR LF"
  ! grep -q $'[\b\x1b]' "$file" || fail "$text holds a backspace or an escape"
done

# The program from the zip on the example gives the example's control file,
# with Windows' own line ends: CR LF for a new control file.
(cd "$scratch/$name" &&
  "$root/cmake/wine-run.sh" "$root/build/windows/wine" tarvolin.exe \
    examples/squish.cfg msgarea.ctl </dev/null >/dev/null) ||
  fail "tarvolin.exe from the zip failed on the example"
sed 's/$/\r/' examples/msgarea.ctl >"$scratch/expected.ctl"
cmp -s "$scratch/$name/msgarea.ctl" "$scratch/expected.ctl" ||
  fail "tarvolin.exe from the zip wrote a control file unlike examples/msgarea.ctl"

echo "built $zip"
