#!/usr/bin/env bash
# Every build's ranked games on every build's simulator: the replays the
# ranked end-to-end tests kept in REPLAYS (linux.replay from the program
# under Xvfb, windows.replay from zenvalo.exe under Wine, web.replay from
# the page in Chromium, each verified by the server already) are verified
# again by `zenvalo-sim --verify` of the Linux build, of the Windows build
# under Wine and of the web build under Node.js. A missing replay fails:
# the test command runs every stage that keeps one first.
#   tools/server/cross-verify.sh REPLAYS LINUX-BUILD WINDOWS-BUILD WEB-BUILD
set -euo pipefail
if [ $# -ne 4 ]; then
  echo "usage: $0 REPLAYS LINUX-BUILD WINDOWS-BUILD WEB-BUILD" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/../.." && pwd)
replays=$(cd "$1" && pwd) linux=$(cd "$2" && pwd) windows=$(cd "$3" && pwd) web=$(cd "$4" && pwd)
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs} LC_ALL=C.UTF-8
work=$(mktemp -d)
WINEPREFIX=$("$root/tests/windows/wine_prefix.sh")
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX" "$work"
}
trap cleanup EXIT
# The simulators read the game's files from the folder they run in.
cp -r "$root/resource" "$root/BGM" "$work/"

failed=0
for build in linux windows web; do
  if [ ! -f "$replays/$build.replay" ]; then
    echo "cross-verify: no ranked game of the $build build in $replays" >&2
    failed=1
    continue
  fi
  cp "$replays/$build.replay" "$work/game.replay"
  for sim in linux windows web; do
    case $sim in
      linux) command=("$linux/tools/sim/zenvalo-sim") ;;
      windows) command=(timeout 600 wine "$windows/tools/sim/zenvalo-sim.exe") ;;
      web) command=(node --no-experimental-fetch "$web/tools/sim/zenvalo-sim.js") ;;
    esac
    if said=$(cd "$work" && "${command[@]}" --verify game.replay 2>&1); then
      echo "cross-verify: the $build build's ranked game verifies on the $sim simulator"
    else
      echo "cross-verify: the $build build's ranked game does not verify on the $sim simulator:" >&2
      printf '%s\n' "$said" | tail -n 5 >&2
      failed=1
    fi
  done
done
exit "$failed"
