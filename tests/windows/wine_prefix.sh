#!/usr/bin/env bash
# Makes a new Wine prefix in a temporary folder and prints its path, for a
# run of the Windows tests (WINEPREFIX=$(wine_prefix.sh)). No Mono or Gecko
# installer is asked for (the game needs neither, and there is no network);
# the prefix's wineserver is left running for the tests that follow, and
# `WINEPREFIX=... wineserver -k` ends it.
set -euo pipefail
prefix=$(mktemp -d "${TMPDIR:-/tmp}/velsora-wine.XXXXXX")
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# A 64-bit prefix; Debian's wine64 alone has no 32-bit side, whose start-up
# complaint is expected and harmless.
wineboot --init >/dev/null 2>&1 || true
wineserver -w
[ -d "$prefix/drive_c/windows/system32" ] || {
  echo "wine_prefix: wineboot made no prefix in $prefix" >&2
  exit 1
}
echo "$prefix"
