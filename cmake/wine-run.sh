#!/bin/sh
# Runs a Windows program under Wine, for CTest and the build:
#
#   cmake/wine-run.sh PREFIX PROGRAM [ARGUMENT...]
#
# PREFIX is the Wine prefix, created on first use. Wine says nothing of its
# own, and its server stays up for a minute after the last program ends, so
# that each later start takes a fraction of a second instead of more than one.
# The program's standard streams and exit status are passed through.
set -eu
prefix=$1
shift

wineDir=/usr/lib/wine
# wine64 needs its preloader (package wine64-preloader): it reserves the
# addresses that Wine maps at fixed places before anything else is loaded.
# Without it, the heap, which the kernel places at random, now and then
# covers the page of Wine's shared data; the program then ends with status 1
# before it starts, and with WINEDEBUG=-all it says nothing. That happens to
# about one start in a few thousand, so a test now and then fails for no
# fault of its own.
if [ ! -e "$wineDir/wine64-preloader" ]; then
  echo "wine-run.sh: $wineDir/wine64-preloader is missing; install the package wine64-preloader" >&2
  exit 1
fi

# Wine gives file names to the disk in the character set of the Unix locale:
# without a UTF-8 one (a minimal system sets none), names outside ASCII,
# which the tests use, cannot be made.
case "${LC_ALL:-${LC_CTYPE:-${LANG:-}}}" in
  *UTF-8* | *utf8* | *UTF8* | *utf-8*) ;;
  *) export LC_ALL=C.UTF-8 ;;
esac
export WINEPREFIX="$prefix" WINEDEBUG=-all
# No .NET runtime or HTML engine: creating the prefix would offer to
# download them.
export WINEDLLOVERRIDES="mscoree,mshtml=d"

# The first program of a new Wine server starts Wine's own services, which
# live as long as the server and keep that program's standard streams open:
# CTest, reading a test's output to its end, would wait for them. So a new
# server is started here and its first program, with no streams, is run here
# too, one caller at a time. Creating the prefix (about ten seconds) is done
# the same way, once. What is started here must not inherit the lock (fd 9),
# or it would hold it as long as it lives.
mkdir -p "$(dirname "$prefix")"
(
  flock 9
  if [ ! -f "$prefix/system.reg" ]; then
    "$wineDir/wine64" wineboot --init </dev/null >/dev/null 2>&1 9>&-
    "$wineDir/wineserver" -w 9>&-
  fi
  # Exits with 2, changing nothing, when the server already runs.
  if "$wineDir/wineserver" -p60 </dev/null >/dev/null 2>&1 9>&-; then
    "$wineDir/wine64" cmd /c exit </dev/null >/dev/null 2>&1 9>&-
  fi
) 9>"$prefix.lock"

exec "$wineDir/wine64" "$@"
