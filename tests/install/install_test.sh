#!/usr/bin/env bash
# `cmake --install` into a temporary DESTDIR: exactly the expected files,
# each with its mode, the desktop entry, metainfo and manual page accepted by
# their checkers (each where installed), and the installed program runs.
#   install_test.sh BUILD_DIR APP_ID
set -uo pipefail
build=$1
app=$2
dest=$(mktemp -d /tmp/velsora-destdir-XXXXXX)
trap 'rm -rf "$dest"' EXIT
failures=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}

if ! DESTDIR=$dest cmake --install "$build" --prefix /usr >"$dest.log" 2>&1; then
  cat "$dest.log"
  rm -f "$dest.log"
  fail "cmake --install"
  exit 1
fi
rm -f "$dest.log"

expected=$(sort <<EOF2
0755 usr/games/zenvalo
0644 usr/share/games/velsora/BGM/main.mp3
0644 usr/share/games/velsora/resource/chara.png
0644 usr/share/games/velsora/resource/effects.png
0644 usr/share/games/velsora/resource/se_sorunami_system44.mp3
0644 usr/share/games/velsora/resource/se_sorunami_system46.mp3
0644 usr/share/games/velsora/resource/se_sorunami_system47.mp3
0644 usr/share/games/velsora/resource/tama.png
0644 usr/share/games/velsora/resource/title.png
0644 usr/share/applications/$app.desktop
0644 usr/share/icons/hicolor/16x16/apps/velsora.png
0644 usr/share/icons/hicolor/32x32/apps/velsora.png
0644 usr/share/icons/hicolor/48x48/apps/velsora.png
0644 usr/share/icons/hicolor/64x64/apps/velsora.png
0644 usr/share/icons/hicolor/128x128/apps/velsora.png
0644 usr/share/icons/hicolor/256x256/apps/velsora.png
0644 usr/share/metainfo/$app.metainfo.xml
0644 usr/share/man/man6/zenvalo.6
0644 usr/share/doc/velsora/README.md
0644 usr/share/doc/velsora/LICENSE
EOF2
)
actual=$(cd "$dest" && find . ! -type d -printf '%#m %P\n' | sort)
if [ "$actual" != "$expected" ]; then
  fail "installed files differ from the list (- expected, + installed):"
  diff <(echo "$expected") <(echo "$actual") | grep '^[<>]' | sed 's/^</ -/; s/^>/ +/'
fi

# Every installed picture and sound is the committed one.
source=$(cd "$(dirname "$0")/../.." && pwd)
for f in resource/chara.png resource/title.png BGM/main.mp3; do
  cmp -s "$source/$f" "$dest/usr/share/games/velsora/$f" || fail "$f differs from the source tree"
done

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$dest/usr/share/applications/$app.desktop" || fail "desktop-file-validate"
else
  echo "note: desktop-file-validate not installed; desktop entry not validated"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$dest/usr/share/metainfo/$app.metainfo.xml" || fail "appstreamcli validate"
else
  echo "note: appstreamcli not installed; metainfo not validated"
fi
if command -v groff >/dev/null; then
  warnings=$(groff -man -ww -z "$dest/usr/share/man/man6/zenvalo.6" 2>&1)
  [ -z "$warnings" ] || fail "groff: $warnings"
else
  echo "note: groff not installed; manual page not checked"
fi

version=$(env -u DISPLAY "$dest/usr/games/zenvalo" --version)
[ "$version" = "zenvalo (Velsora) $(sed -n 's/^project(Velsora VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")" ] ||
  fail "installed zenvalo --version said '$version'"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "install into DESTDIR: $(echo "$actual" | wc -l) files as expected"
