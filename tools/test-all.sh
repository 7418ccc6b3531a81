#!/usr/bin/env bash
# Every platform's tests in turn, then the scoreboard server's: test-linux,
# test-windows, test-web, test-server (the
# actions of setup.sh, which installs what they need and then runs this).
# SDL2 and its libraries for Windows and the web are built from source
# meanwhile, at a lower priority: they take the CPU the Linux window tests
# leave while they wait on the display, and are ready (or cached from an
# earlier run) when the Windows and web tests begin. The Windows libraries
# come first; the web ones are built while the Windows tests run. Each stage
# says how long it took.
#   tools/test-all.sh
set -euo pipefail
cd "$(dirname "$0")/.."

started=$SECONDS
windowsLog=$(mktemp) webLog=$(mktemp)
trap 'rm -f "$windowsLog" "$webLog"' EXIT
nice -n 10 tools/deps/build-windows-deps.sh >"$windowsLog" 2>&1 &
windowsJob=$!
# A sibling cannot be waited for: the web build polls until the Windows one
# has ended, whatever its outcome.
(
  while kill -0 "$windowsJob" 2>/dev/null; do sleep 2; done
  exec nice -n 10 tools/deps/build-web-deps.sh
) >"$webLog" 2>&1 &
webJob=$!

awaitLibraries() { # job, log, which
  local t=$SECONDS
  if ! wait "$1"; then
    cat "$2" >&2
    echo "setup: building the $3 libraries failed" >&2
    wait "$webJob" || true
    exit 1
  fi
  echo "setup: the $3 libraries were ready $((SECONDS - t)) s later"
}

# Each build's ranked end-to-end test keeps its game here, for the check
# that every build's ranked games verify on every build's simulator.
export VELSORA_RANKED_REPLAYS=$PWD/build-server/ranked-replays
rm -rf "$VELSORA_RANKED_REPLAYS"

t=$SECONDS
status=0
./setup.sh test-linux || status=$?
echo "setup: test-linux ended in $((SECONDS - t)) s"
if [ "$status" -ne 0 ]; then
  # The libraries are still finished, so the next run finds them cached.
  wait "$windowsJob" "$webJob" || true
  exit "$status"
fi
awaitLibraries "$windowsJob" "$windowsLog" Windows
t=$SECONDS
./setup.sh test-windows
echo "setup: test-windows passed in $((SECONDS - t)) s"
awaitLibraries "$webJob" "$webLog" web
t=$SECONDS
./setup.sh test-web
echo "setup: test-web passed in $((SECONDS - t)) s"
t=$SECONDS
./setup.sh test-server
echo "setup: test-server passed in $((SECONDS - t)) s"
t=$SECONDS
tools/server/cross-verify.sh "$VELSORA_RANKED_REPLAYS" build build-windows build-web
echo "setup: every build's ranked games verified on every build's simulator in $((SECONDS - t)) s"
echo "setup: every platform's and the server's tests passed in $((SECONDS - started)) s"
