#!/usr/bin/env bash
# Puts one release together from artefacts already built, in OUT-DIR:
#   velsora_VERSION_amd64.deb          Debian 12 and its kin (apt-get install ./...)
#   velsora-VERSION-windows-x64.zip    Windows, portable (unpack and start zenvalo.exe)
#   velsora-VERSION-setup.exe          Windows, installer for one user
#   velsora-VERSION-web.zip            the web page, for any static web server
#   SHA256SUMS                         sha256sum -c SHA256SUMS checks them all
# The Windows files are signed (or not) when they are made
# (dist/windows/package.sh); this only gathers them, packs the page and
# sums everything. ./setup.sh release builds the artefacts and runs this.
#   tools/release.sh VERSION OUT-DIR DEB WINDOWS-ZIP WINDOWS-SETUP WEB-BUILD-DIR
set -euo pipefail
[ "$#" -eq 6 ] || {
  echo "usage: $0 VERSION OUT-DIR DEB WINDOWS-ZIP WINDOWS-SETUP WEB-BUILD-DIR" >&2
  exit 2
}
version=$1 out=$2 deb=$3 zip=$4 setup=$5 web=$6
fail() {
  echo "release: $*" >&2
  exit 1
}
for file in "$deb" "$zip" "$setup"; do
  [ -f "$file" ] || fail "missing $file"
done
# The page: what web/CMakeLists.txt puts in the web build folder, nothing of
# the build itself (CMake's files, the simulators, the benchmark page): the
# page, the game, the web app manifest with its icons and the service worker
# that keeps them for offline play.
page=(index.html page.js page.css offline.js manifest.webmanifest icon-192.png icon-512.png sw.js
  zenvalo.js zenvalo.wasm zenvalo.data)
for file in "${page[@]}"; do
  [ -f "$web/$file" ] || fail "the web build $web lacks $file"
done
[ -d "$web/licences" ] || fail "the web build $web lacks licences/"

# Made beside the release and moved into place whole, so a failed run never
# leaves a folder that looks complete.
mkdir -p "$(dirname "$out")"
partial=$(mktemp -d "$out.partial-XXXXXX")
trap 'rm -rf "$partial"' EXIT
cp "$deb" "$zip" "$setup" "$partial/"

# The page in one folder, as reproducible as the Windows zip: fixed times,
# sorted names, no extra attributes.
name=velsora-$version-web
mkdir "$partial/$name.stage" "$partial/$name.stage/$name"
cp "${page[@]/#/$web/}" "$partial/$name.stage/$name/"
cp -r "$web/licences" "$partial/$name.stage/$name/"
rm -f "$partial/$name.stage/$name/licences/.copied"
find "$partial/$name.stage" -exec touch -h -d "2026-01-01 00:00:00 UTC" {} +
(cd "$partial/$name.stage" && find "$name" | LC_ALL=C sort | zip -q -X -9 -@ "../$name.zip")
rm -rf "$partial/$name.stage"

(cd "$partial" && find . -maxdepth 1 -type f ! -name SHA256SUMS -printf '%f\n' | LC_ALL=C sort |
  xargs sha256sum >SHA256SUMS)
(cd "$partial" && sha256sum --quiet -c SHA256SUMS) || fail "the sums do not check"

rm -rf "$out"
mv "$partial" "$out"
trap - EXIT
chmod 755 "$out"
ls -l "$out" >&2
echo "$out"
