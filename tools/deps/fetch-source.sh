#!/usr/bin/env bash
# Fetches and unpacks Debian's source package of the same version as an
# installed Debian package, for the builds that compile their libraries from
# source (Windows, the web). The machine's apt sources are never changed: a
# private apt configuration under the cache reads Debian's signed source
# indexes, apt-get checks each downloaded file against them, and dpkg-source
# checks the tarballs against the checksums in the .dsc while unpacking.
#   fetch-source.sh INSTALLED-PACKAGE
# prints the folder of the unpacked source; sources are kept by version in
# $VELSORA_CACHE (default ~/.cache/velsora), so a second call costs nothing.
set -euo pipefail
pkg=$1
cache=${VELSORA_CACHE:-$HOME/.cache/velsora}

info=$(dpkg-query -W -f='${source:Package} ${source:Version}' "$pkg" 2>/dev/null) || {
  echo "fetch-source: $pkg is not installed; its source version follows the installed package" >&2
  exit 1
}
src=${info% *}
version=${info#* }
upstream=${version#*:}         # no epoch in folder names
upstream=${upstream%-*}        # nor the Debian revision
dest=$cache/src/$src-$version
if [ -f "$dest/.unpacked" ]; then
  echo "$dest"
  exit 0
fi

apt=$cache/apt
mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/parts" "$cache/src"
# One fetch at a time per cache (the Windows and web builds, two builds at
# once on one machine): apt would refuse the second one its lists.
exec 8>"$apt/fetch.lock"
flock 8
if [ -f "$dest/.unpacked" ]; then
  echo "$dest"
  exit 0
fi
# The same mirrors and keys as the machine's own sources, for source indexes.
cat > "$apt/sources.list" <<LIST
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm-updates main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian-security bookworm-security main
LIST
aptopts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/parts"
  -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "APT::Sandbox::User=root" -qq)
# Indexes older than a day are read again; a fresh cache always reads them.
if [ -z "$(find "$apt/lists" -maxdepth 1 -name '*Sources*' -mtime -1 -print -quit)" ]; then
  apt-get "${aptopts[@]}" update >&2
fi

work=$(mktemp -d "$cache/src/.fetch-$src.XXXXXX")
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get "${aptopts[@]}" source --download-only "$src=$version" >&2)
dsc=$(ls "$work"/*.dsc)
# The .dsc came from the signed index with its hash checked; the uploader's own
# signature needs Debian's keyring, which a build machine need not have, so
# dpkg-source only warns about it (its output is shown when it fails).
dpkg-source -x "$dsc" "$work/tree" >"$work/log" 2>&1 || { cat "$work/log" >&2; exit 1; }
touch "$work/tree/.unpacked"
rm -rf "$dest"
mv "$work/tree" "$dest"
echo "$dest"
