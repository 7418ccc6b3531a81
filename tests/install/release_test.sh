#!/usr/bin/env bash
# The release step without building the game again: the Windows packaging
# (dist/windows/package.sh) over a small stand-in program, with no
# certificate and with a throwaway self-signed one this test makes, then
# tools/release.sh over those packages, a stand-in .deb and a stand-in web
# build. Checks that the signatures osslsigncode makes verify (zenvalo.exe
# inside the zip, the installer), that nothing unsigned claims otherwise,
# that the password shows up in no output, that the release folder holds
# exactly its files and that SHA256SUMS verifies with sha256sum -c.
# Skipped (77) where the packaging tools are missing.
#   release_test.sh SOURCE_DIR
set -uo pipefail
root=$1
for tool in makensis x86_64-w64-mingw32-strip osslsigncode openssl zip unzip convert sha256sum; do
  command -v "$tool" >/dev/null || {
    echo "skipped: $tool is not installed (./setup.sh test-linux installs it)"
    exit 77
  }
done
work=$(mktemp -d /tmp/velsora-release-XXXXXX)
trap 'rm -rf "$work"' EXIT
version=9.8.7
home=https://example.org/velsora-test
failures=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}

# The stand-ins: a small Windows program (what makensis makes of an empty
# script is a real PE file, which strip and osslsigncode take as they take
# zenvalo.exe), the libraries' DLLs and licences, a source folder with the
# game's folders, the icon.
mkdir -p "$work/deps/bin" "$work/deps/licenses" "$work/src/resource" "$work/src/BGM"
printf 'OutFile "%s"\nSection\nSectionEnd\n' "$work/zenvalo.exe" >"$work/program.nsi"
makensis -V1 "$work/program.nsi" >/dev/null || {
  echo "FAIL makensis made no stand-in program"
  exit 1
}
for dll in SDL2 SDL2_image SDL2_mixer SDL2_ttf; do echo "$dll" >"$work/deps/bin/$dll.dll"; done
echo "SDL2 licence" >"$work/deps/licenses/SDL2.txt"
echo picture >"$work/src/resource/chara.png"
echo music >"$work/src/BGM/main.mp3"
cp "$root/LICENSE" "$work/src/"
convert "$root/dist/icons/velsora-32.png" "$work/velsora.ico"

# The throwaway certificate, its password in a file.
openssl rand -hex 16 >"$work/password"
password=$(cat "$work/password")
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" -days 2 \
  -subj "/CN=Velsora release test" 2>/dev/null &&
  openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -out "$work/cert.p12" \
    -passout "file:$work/password" || {
  echo "FAIL openssl made no certificate"
  exit 1
}

# package OUT-DIR [VAR=VALUE...]: the Windows packaging, its output kept in
# OUT-DIR.log; its status.
package() {
  local out=$1
  shift
  mkdir -p "$out"
  env -u VELSORA_SIGN_PKCS12 -u VELSORA_SIGN_PASSWORD_FILE -u VELSORA_SIGN_TIMESTAMP_URL "$@" \
    "$root/dist/windows/package.sh" "$work/zenvalo.exe" "$work/deps" "$work/src" "$version" "$out" \
    "$work/velsora.ico" "$home" >"$out.log" 2>&1
}
verified() { # FILE
  osslsigncode verify -in "$1" -CAfile "$work/cert.pem" >"$work/verify.log" 2>&1
}
zipped=velsora-$version/zenvalo.exe

# No certificate: unsigned, and it says so for each file.
if package "$work/unsigned"; then
  for file in zenvalo.exe "velsora-$version-setup.exe"; do
    grep -q "no certificate.*$file left unsigned" "$work/unsigned.log" || fail "unsigned: no word that $file is unsigned"
  done
  verified "$work/unsigned/velsora-$version-setup.exe" && fail "unsigned: the installer verifies as signed"
else
  fail "packaging without a certificate: $(cat "$work/unsigned.log")"
fi

# The throwaway certificate: zenvalo.exe in the zip and the installer carry
# signatures that verify, the uninstaller inside was signed as it was made,
# and the password is in no output.
if package "$work/signed" VELSORA_SIGN_PKCS12="$work/cert.p12" VELSORA_SIGN_PASSWORD_FILE="$work/password"; then
  unzip -q -o "$work/signed/velsora-$version-windows-x64.zip" "$zipped" -d "$work/unzipped" ||
    fail "signed: no $zipped in the zip"
  verified "$work/unzipped/$zipped" || fail "signed: zenvalo.exe in the zip does not verify: $(cat "$work/verify.log")"
  verified "$work/signed/velsora-$version-setup.exe" ||
    fail "signed: the installer does not verify: $(cat "$work/verify.log")"
  # makensis hands the uninstaller over under a temporary name of its own.
  for signed in zenvalo.exe 'makensis[^ ]*' "velsora-$version-setup.exe"; do
    grep -qx "sign: signed $signed" "$work/signed.log" || fail "signed: no $signed signed: $(cat "$work/signed.log")"
  done
  grep -qF -- "$password" "$work/signed.log" && fail "signed: the password shows in the output"
else
  fail "packaging with a certificate: $(cat "$work/signed.log")"
fi

# A wrong password stops the packaging, and is not shown either.
echo "not-the-password" >"$work/wrong"
package "$work/wrong-password" VELSORA_SIGN_PKCS12="$work/cert.p12" VELSORA_SIGN_PASSWORD_FILE="$work/wrong" &&
  fail "a wrong password still made packages"
grep -q "not-the-password" "$work/wrong-password.log" && fail "the wrong password shows in the output"

# The release folder from the signed packages, a stand-in .deb and a web
# build folder with CMake's files beside the page.
echo deb >"$work/velsora_${version}_amd64.deb"
web=$work/build-web
mkdir -p "$web/licences" "$web/CMakeFiles" "$web/tools/sim"
pageFiles=(index.html page.js page.css offline.js manifest.webmanifest icon-192.png icon-512.png sw.js
  zenvalo.js zenvalo.wasm zenvalo.data)
for file in "${pageFiles[@]}"; do echo "$file" >"$web/$file"; done
echo "MIT" >"$web/licences/Velsora.txt"
: >"$web/licences/.copied"
: >"$web/CMakeCache.txt"
: >"$web/tools/sim/zenvalo-sim.js"
release=$work/release/$version
args=("$version" "$release" "$work/velsora_${version}_amd64.deb" "$work/signed/velsora-$version-windows-x64.zip"
  "$work/signed/velsora-$version-setup.exe" "$web")
if "$root/tools/release.sh" "${args[@]}" >"$work/release.log" 2>&1; then
  want=$(printf '%s\n' SHA256SUMS "velsora-$version-setup.exe" "velsora-$version-web.zip" \
    "velsora-$version-windows-x64.zip" "velsora_${version}_amd64.deb" | LC_ALL=C sort)
  got=$(ls -A "$release" | LC_ALL=C sort)
  [ "$got" = "$want" ] || fail "release folder holds: $(tr '\n' ' ' <<<"$got"); want: $(tr '\n' ' ' <<<"$want")"
  (cd "$release" && sha256sum -c SHA256SUMS >"$work/sums.log" 2>&1) || fail "sha256sum -c: $(cat "$work/sums.log")"
  [ "$(grep -c ': OK$' "$work/sums.log")" -eq 4 ] || fail "SHA256SUMS does not sum the four files: $(cat "$work/sums.log")"
  page=$(unzip -Z1 "$release/velsora-$version-web.zip" | grep -v '/$' | LC_ALL=C sort)
  wantPage=$(printf "velsora-$version-web/%s\n" "${pageFiles[@]}" licences/Velsora.txt | LC_ALL=C sort)
  [ "$page" = "$wantPage" ] || fail "the web zip holds: $(tr '\n' ' ' <<<"$page")"
  cmp -s "$release/velsora-$version-setup.exe" "$work/signed/velsora-$version-setup.exe" ||
    fail "the installer in the release is not the signed one"
else
  fail "tools/release.sh: $(cat "$work/release.log")"
fi

# A web build without its program: refused, and the release made above
# stays as it was, with nothing half-made beside it.
rm "$web/zenvalo.wasm"
"$root/tools/release.sh" "${args[@]}" >"$work/refused.log" 2>&1 && fail "a web build without zenvalo.wasm was released"
grep -q "lacks zenvalo.wasm" "$work/refused.log" || fail "the refusal does not say why: $(cat "$work/refused.log")"
(cd "$release" && sha256sum --quiet -c SHA256SUMS) || fail "a refused release damaged the earlier one"
[ "$(ls -A "$work/release")" = "$version" ] || fail "left beside the release: $(ls -A "$work/release")"

[ "$failures" -eq 0 ] || exit 1
echo "release: signed and unsigned Windows packages, the folder and its SHA256SUMS as they should be"
