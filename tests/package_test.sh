#!/usr/bin/env bash
# Builds the Debian package, checks its contents and control fields, installs
# it into a scratch root with dpkg, converts the example there with the
# installed program, and removes it again.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/package.sh
version=$(sed -n 's/^project(tarvolin VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb=build/package/tarvolin_${version}-1_amd64.deb
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "package test: $*" >&2; exit 1; }

# Every file and directory, with its mode and owner.
expected="drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
-rwxr-xr-x root/root ./usr/bin/tarvolin
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/tarvolin/
-rw-r--r-- root/root ./usr/share/doc/tarvolin/README.md
-rw-r--r-- root/root ./usr/share/doc/tarvolin/changelog.Debian.gz
-rw-r--r-- root/root ./usr/share/doc/tarvolin/copyright
drwxr-xr-x root/root ./usr/share/doc/tarvolin/examples/
$(for f in examples/*; do echo "-rw-r--r-- root/root ./usr/share/doc/tarvolin/$f"; done)
drwxr-xr-x root/root ./usr/share/lintian/
drwxr-xr-x root/root ./usr/share/lintian/overrides/
-rw-r--r-- root/root ./usr/share/lintian/overrides/tarvolin
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man1/
-rw-r--r-- root/root ./usr/share/man/man1/tarvolin.1.gz"
actual=$(dpkg-deb -c "$deb" | awk '{print $1, $2, $6}')
[ "$actual" = "$expected" ] || fail "unexpected contents:"$'\n'"$(diff <(echo "$expected") <(echo "$actual"))"

[ "$(dpkg-deb -f "$deb" Package Version Architecture)" = "Package: tarvolin"$'\n'"Version: ${version}-1"$'\n'"Architecture: amd64" ] ||
  fail "unexpected control fields"
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "no dependency on the C library"

# A scratch root with an empty dpkg database.
root=$scratch/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# dpkg looks for ldconfig and start-stop-daemon on the PATH, which has no
# sbin directory for an ordinary user.
dpkg=(env PATH="$PATH:/usr/sbin:/sbin" dpkg --root="$root" --log=/dev/null --force-not-root
  --force-depends)
# The dependencies are not in the scratch root; dpkg says so and goes on.
"${dpkg[@]}" -i "$deb" >"$scratch/dpkg.log" 2>&1 || fail "dpkg -i failed:"$'\n'"$(cat "$scratch/dpkg.log")"
# Read whole before it is searched: grep -q stops at the first match, and
# zcat, writing on, would die of the closed pipe.
manual=$(zcat "$root/usr/share/man/man1/tarvolin.1.gz") || fail "manual page missing or unreadable"
grep -q '^\.TH TARVOLIN 1' <<<"$manual" || fail "manual page not in section 1"
cmp -s "$root/usr/share/doc/tarvolin/README.md" README.md || fail "README differs"

# The installed program converts the installed example configuration into
# the example control file.
(cd "$scratch" && "$root/usr/bin/tarvolin" "$root/usr/share/doc/tarvolin/examples/squish.cfg" msgarea.ctl >/dev/null 2>&1) ||
  fail "the installed program failed"
cmp -s "$scratch/msgarea.ctl" examples/msgarea.ctl || fail "the installed program wrote another control file"

"${dpkg[@]}" -r tarvolin >"$scratch/dpkg.log" 2>&1 || fail "dpkg -r failed:"$'\n'"$(cat "$scratch/dpkg.log")"
[ ! -e "$root/usr/bin/tarvolin" ] || fail "removing the package left the program"
echo "package test passed: $deb"
