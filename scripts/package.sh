#!/usr/bin/env bash
# Builds the Debian package build/package/tarvolin_VERSION-1_amd64.deb with
# CPack, with Debian's hardening flags, and checks it with lintian, which
# must report no error.
set -euo pipefail
cd "$(dirname "$0")/.."

# dpkg-shlibdeps (dpkg-dev) finds the package's dependencies.
scripts/setup.sh dpkg-dev lintian

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
rm -f build/package/tarvolin_*.deb
cmake --preset package \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build --preset package -j"$(nproc)"
(cd build/package && cpack -G DEB >/dev/null 2>&1) || (cd build/package && cpack -G DEB)

deb=$(echo build/package/tarvolin_*_amd64.deb)
echo "== lintian $deb"
# As root lintian warns that it runs as root; that line is not about the package.
lintian --fail-on error "$deb" 2> >(grep -v 'running with root privileges' >&2)
echo "built $deb"
