#!/usr/bin/env bash
# Stages the Windows game and makes its two packages in OUT-DIR:
#   velsora-VERSION-windows-x64.zip  (one folder velsora-VERSION inside)
#   velsora-VERSION-setup.exe        (NSIS, per-user, no admin rights)
#   package.sh ZENVALO-EXE DEPS-PREFIX REPO-ROOT VERSION OUT-DIR ICON HOMEPAGE
# zenvalo.exe, the uninstaller and the installer are signed when a
# certificate is named (VELSORA_SIGN_PKCS12 and VELSORA_SIGN_PASSWORD_FILE,
# see sign.sh); without one they are left unsigned, and it says so.
# Prints the two files' paths.
set -euo pipefail
exe=$1 deps=$2 root=$3 version=$4 out=$5 icon=$6 homepage=$7
here=$(cd "$(dirname "$0")" && pwd)
name=velsora-$version
stage=$out/windows-stage/$name
font=/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf
fontdoc=/usr/share/doc/fonts-ipafont-gothic/copyright

rm -rf "$out/windows-stage"
mkdir -p "$stage/licenses" "$stage/fonts"
cp "$exe" "$stage/zenvalo.exe"
x86_64-w64-mingw32-strip "$stage/zenvalo.exe"
# The signature names the project's address.
export VELSORA_SIGN_URL=${VELSORA_SIGN_URL:-$homepage}
"$here/sign.sh" "$stage/zenvalo.exe"
for dll in SDL2 SDL2_image SDL2_mixer SDL2_ttf; do
  cp "$deps/bin/$dll.dll" "$stage/"
done
cp -r "$root/resource" "$root/BGM" "$stage/"
# The Japanese font for a Windows without Yu Gothic, MS Gothic or Meiryo.
if [ -f "$font" ]; then
  cp "$font" "$stage/fonts/"
  cp "$fontdoc" "$stage/licenses/IPA-font.txt"
else
  echo "package: $font missing (apt-get install fonts-ipafont-gothic): the package ships no Japanese font" >&2
fi
cp "$deps"/licenses/*.txt "$stage/licenses/"
# Windows readers: CR LF line ends.
sed 's/$/\r/' "$root/LICENSE" > "$stage/LICENSE.txt"
sed "s/@VERSION@/$version/g; s/\$/\r/" "$here/README.txt.in" > "$stage/README.txt"

# Reproducible zip: fixed times, sorted names, no extra attributes.
find "$out/windows-stage" -exec touch -h -d "2026-01-01 00:00:00 UTC" {} +
zip="$out/$name-windows-x64.zip"
rm -f "$zip"
(cd "$out/windows-stage" && find "$name" | LC_ALL=C sort | zip -q -X -9 -@ "$zip")

setup="$out/$name-setup.exe"
sign=()
[ -n "${VELSORA_SIGN_PKCS12:-}" ] && sign=(-DSIGN="$here/sign.sh")
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$setup" \
  -DVERSION_QUAD="$version.0" -DICON="$icon" -DHOMEPAGE="$homepage" "${sign[@]}" "$here/installer.nsi" >&2
"$here/sign.sh" "$setup"
echo "$zip"
echo "$setup"
