#!/usr/bin/env bash
# Waits until the Wine prefix ($WINEPREFIX) can open a window on $DISPLAY:
#   wait_for_desktop.sh DESKTOP-READY-EXE [SECONDS]
# runs desktop_ready.exe (tests/windows/desktop_ready) until it succeeds or
# SECONDS (default 120) have passed. A run that fails has met Wine's desktop
# still starting; the desktop goes on, so the next run usually succeeds.
# Exit 0 when ready; 1 with Wine's own words on stderr when it never was.
set -uo pipefail
exe=$1 limit=${2:-120}
[ -n "${DISPLAY:-}" ] || { echo "wait_for_desktop: DISPLAY is not set" >&2; exit 1; }
log=$(mktemp)
trap 'rm -f "$log"' EXIT
started=$SECONDS tries=0
while :; do
  tries=$((tries + 1))
  # Wine's errors (not its fixmes) kept for the report.
  if WINEDEBUG=-all,err+all timeout 60 wine "$exe" >"$log" 2>&1; then
    [ "$tries" -gt 1 ] && echo "wait_for_desktop: ready on $DISPLAY after $tries tries, $((SECONDS - started)) s" >&2
    exit 0
  fi
  if [ $((SECONDS - started)) -ge "$limit" ]; then
    echo "wait_for_desktop: Wine's desktop on $DISPLAY opened no window in $limit s ($tries tries); the last said:" >&2
    tail -n 20 "$log" >&2
    exit 1
  fi
  sleep 1
done
