#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when any is
# missing: with apt-get as root, or through sudo. When it can do neither, it
# names the missing packages and the command that installs them as root, and
# fails.
set -euo pipefail

packages=(g++ make cmake libgtest-dev libgmock-dev "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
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
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
