#!/usr/bin/env bash
# The Debian package as ./setup.sh package makes it (tools/package.sh, which
# fails on any lintian error or warning): its name, its fields and that it
# holds the program and its data. Exit 77 (skipped) without the tools.
#   package_test.sh BUILD_DIR VERSION
set -uo pipefail
build=$1
version=$2
for tool in cpack lintian dpkg-deb dpkg-shlibdeps dpkg-buildflags; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done
root=$(cd "$(dirname "$0")/../.." && pwd)
deb=$("$root/tools/package.sh" "$build" | tail -n 1) || {
  echo "FAIL tools/package.sh"
  exit 1
}
failures=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}
want="velsora_${version}_$(dpkg --print-architecture).deb"
[ "$(basename "$deb")" = "$want" ] || fail "package named $(basename "$deb"), want $want"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = velsora ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Section)" = games ] || fail "Section: $(field Section)"
depends=$(field Depends)
for need in "fonts-ipafont-gothic | fonts-noto-cjk" "libsdl2-2.0-0" "libsdl2-image-2.0-0" "libsdl2-mixer-2.0-0" \
  "libsdl2-ttf-2.0-0" "libfontconfig1" "libc6"; do
  [[ "$depends" == *"$need"* ]] || fail "Depends lacks '$need': $depends"
done
[ "$(field Description | wc -l)" -ge 5 ] || fail "the description has no real long part"
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/games/zenvalo ./usr/share/games/velsora/resource/title.png ./usr/share/games/velsora/BGM/main.mp3 \
  ./usr/share/man/man6/zenvalo.6.gz ./usr/share/doc/velsora/copyright ./usr/share/doc/velsora/changelog.gz; do
  grep -qxF "$path" <<<"$contents" || fail "the package lacks $path"
done
if grep -q -- '-debug\|zenvalo-sim\|assetgen' <<<"$contents"; then
  fail "the package holds more than the program: $(grep -- '-debug\|zenvalo-sim\|assetgen' <<<"$contents")"
fi
if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "$want: fields and contents as expected; lintian: no error, no warning"
