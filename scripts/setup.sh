#!/usr/bin/env bash
# Installs the Debian packages that building needs (g++, make, CMake) and
# the packages named as arguments, when any is missing: with apt-get as root,
# or through sudo. When it can do neither, it names the missing packages and
# the command that installs them as root, and fails.
#
#   scripts/setup.sh [--log FILE] [PACKAGE...]   install what is missing
#   scripts/setup.sh --missing [PACKAGE...]      only print what is missing
#   scripts/setup.sh --can-install [PACKAGE...]  fail, naming what is missing
#                                                and how to install it, when
#                                                this user cannot install it
#
# It prints one line with the packages it installs; apt-get's own output goes
# to the log, build/setup.log unless --log names another, and is shown only
# when apt-get fails.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)

log=$repo/build/setup.log
only_list=false
only_check=false
case ${1-} in
  --missing) only_list=true && shift ;;
  --can-install) only_check=true && shift ;;
  --log) log=$2 && shift 2 ;;
esac

packages=(g++ make cmake "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if $only_list; then
  echo "${missing[*]}"
  exit 0
fi
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    cat >&2 <<MESSAGE
These packages are missing: ${missing[*]}
There is no sudo here to install them. As root, run:
  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}
and then this command again.
MESSAGE
    exit 1
  fi
  as_root=(sudo)
fi
$only_check && exit 0

echo "Installing ${missing[*]} and what they need with apt-get (log: ${log#"$repo"/})"
mkdir -p "$(dirname "$log")"
# Without a terminal and with the noninteractive front end, nothing asks a
# question or draws a progress bar; debconf's notes, such as the one that it
# delays configuration when apt-utils is missing, go to the log with the rest.
apt_get() {
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -q -o Dpkg::Use-Pty=0 "$@" \
    </dev/null >>"$log" 2>&1
}
if ! { apt_get update && apt_get install -y --no-install-recommends "${missing[@]}"; }; then
  echo "apt-get failed; the end of $log:" >&2
  tail -n 20 "$log" >&2
  exit 1
fi
