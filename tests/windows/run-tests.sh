#!/usr/bin/env bash
# Every Windows test, in one Wine prefix made for the run:
#   run-tests.sh WINDOWS-BUILD LINUX-BUILD JOBS [BOT-PASSES]
# 1. the tests cross-built in WINDOWS-BUILD (configured with the tests on),
#    each run under Wine, and the golden runs of the Windows simulators;
# 2. the Windows and Linux simulators side by side (sim_compare.sh) on the
#    golden scripts and a bot run of BOT-PASSES (default 5000; the long
#    comparisons of docs/benchmarks.md pass a larger number) per difficulty
#    and build;
# 3. zenvalo.exe, its zip and its installer end to end (windows_e2e_test in
#    LINUX-BUILD, configured here with VELSORA_WINDOWS_BUILD);
# 4. a ranked game of zenvalo.exe against the scoreboard server
#    (windows_ranked_e2e_test in build-server, the Linux build with the
#    server that setup.sh test-server goes on to build and test).
# Prints the time each part took.
set -euo pipefail
win=$(realpath "$1") lin=$2 jobs=$3 passes=${4:-5000}
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
# Wine reads Unix file names in the locale's character set: UTF-8, so that
# folders with any letters work on a machine with no locale set.
export LC_ALL=C.UTF-8

started=$SECONDS
cmake --build "$win" -j "$jobs"
cmake -S . -B "$lin" -DVELSORA_WERROR=ON -DVELSORA_TESTS=ON -DVELSORA_WINDOWS_BUILD="$win" >/dev/null
cmake --build "$lin" -j "$jobs" --target zenvalo zenvalo-sim zenvalo-sim-debug windows_e2e_test
echo "windows tests: built in $((SECONDS - started)) s"

t=$SECONDS
WINEPREFIX=$(tests/windows/wine_prefix.sh)
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
# One wineserver for the whole run: each program starts in well under a second.
wineserver -p
# The prefix's services and its desktop start with its first program. Two
# programs starting at once on a cold prefix were seen to hang at exit now
# and then, so small programs start them before the tests run side by side.
# They run on a display: a desktop started without one has no display driver
# and lives on with the persistent server, and the next program that wants a
# window is refused one ("no driver could be loaded"). desktop_ready.exe
# runs until a window opens (wait_for_desktop.sh); the server then ends, so
# that the desktop ends with this display, and each end-to-end test brings
# its own up on its own display the same way.
xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
  timeout 120 wine cmd.exe /c exit 0 >/dev/null 2>&1
  exec tests/windows/wait_for_desktop.sh "$0" 300' "$win/tests/windows/desktop_ready.exe"
wineserver -k 2>/dev/null || true
wineserver -w
wineserver -p
echo "windows tests: Wine prefix in $((SECONDS - t)) s"

t=$SECONDS
ctest --test-dir "$win" --output-on-failure -j "$jobs" -L windows --repeat until-pass:2
echo "windows tests: cross-built tests and golden runs under Wine in $((SECONDS - t)) s"

t=$SECONDS
tests/windows/sim_compare.sh "$lin/tools/sim" "$win/tools/sim" "$root" "$passes"
echo "windows tests: simulators compared in $((SECONDS - t)) s"

t=$SECONDS
ctest --test-dir "$lin" --output-on-failure -L windows --timeout 600
echo "windows tests: the program, the zip and the installer under Wine in $((SECONDS - t)) s"

t=$SECONDS
cmake -S . -B build-server -DVELSORA_WERROR=ON -DVELSORA_SERVER=ON -DVELSORA_TESTS=ON \
  -DVELSORA_WINDOWS_BUILD="$win" >/dev/null
cmake --build build-server -j "$jobs" --target windows_ranked_e2e_test
ctest --test-dir build-server --output-on-failure -L windows -R '^windows\.ranked\.' --timeout 600
echo "windows tests: a ranked game against the server under Wine in $((SECONDS - t)) s"
echo "windows tests: all passed in $((SECONDS - started)) s"
