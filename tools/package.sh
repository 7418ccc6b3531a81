#!/usr/bin/env bash
# Builds the Debian package velsora_<version>_<arch>.deb and checks it with
# lintian (no error, no warning). The program is compiled with Debian's
# build flags (hardening: fortify, stack protector, read-only relocations),
# installed below /usr, stripped by CPack.
#   tools/package.sh [build-dir]   (default: build-package)
# Prints the path of the package on the last line.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-package}
jobs=$(nproc)
export DEB_BUILD_MAINT_OPTIONS=hardening=+all

cmake -S "$root" -B "$build" \
  -DVELSORA_TESTS=OFF -DVELSORA_TOOLS=OFF -DVELSORA_DEB_LAYOUT=ON -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)" \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$build" -j "$jobs" --target zenvalo velsora_deb_docs
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls -t "$build"/velsora_*.deb | head -n 1)
# Errors and warnings fail; the remaining notes are explained in
# docs/HACKING.md.
lintian --fail-on error,warning "$deb" >&2
echo "$deb"
