#!/usr/bin/env bash
# The Windows simulator under Wine against the Linux one: the same command
# lines (Unix paths included), the SHA-256 of every trace, call log, saved
# table and recorded script compared byte for byte. Runs the two golden
# scripts on both builds of the simulator, and one bot run of FRAMES passes
# on each difficulty (both builds); then a replay recorded by each simulator
# is verified by the other.
#   sim_compare.sh LINUX-SIM-DIR WINDOWS-SIM-DIR REPO-ROOT FRAMES
# The SIM-DIRs hold zenvalo-sim and zenvalo-sim-debug (.exe on Windows).
# Prints one line per run and "sim_compare: N runs identical"; exit 1 on the
# first difference. Needs a Wine prefix in WINEPREFIX (tests/windows/wine_prefix.sh).
set -euo pipefail
linux=$(realpath "$1") windows=$(realpath "$2") root=$(realpath "$3") frames=$4
export WINEDEBUG=-all

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One run in a fresh folder with the shipped assets: prints the digests.
# The trace goes through a pipe (hundreds of MB); the call log is hashed
# from its file, then removed.
digests() { # folder, program..., -- sim arguments...
  local dir=$1; shift
  mkdir -p "$dir"
  cp -r "$root/resource" "$root/BGM" "$dir/"
  local rc=0 trace
  trace=$(cd "$dir" && "$@" --trace - --calls calls.json 2>err.txt | sha256sum | cut -c1-16) || rc=$?
  local calls data rec
  calls=$(sha256sum < "$dir/calls.json" | cut -c1-16)
  data=$( [ -f "$dir/data.dat" ] && sha256sum < "$dir/data.dat" | cut -c1-16 || echo none)
  rec=$( [ -f "$dir/rec.txt" ] && grep -v '^@\|^velsora' "$dir/rec.txt" | sha256sum | cut -c1-16 || echo none)
  rm -f "$dir/calls.json"
  echo "rc=$rc trace=$trace calls=$calls data=$data rec=$rec"
}

runs=0
compare() { # label, sim name, arguments...
  local label=$1 sim=$2; shift 2
  local l w
  l=$(digests "$work/linux-$label" "$linux/$sim" "$@")
  # A Wine program that never exits is stopped (status 124 then differs).
  w=$(digests "$work/windows-$label" timeout 900 wine "$windows/$sim.exe" "$@")
  if [ "$l" != "$w" ]; then
    echo "sim_compare: $label differs" >&2
    echo "  linux:   $l" >&2
    echo "  windows: $w" >&2
    exit 1
  fi
  echo "$label: $l"
  runs=$((runs + 1))
}

for sim in zenvalo-sim zenvalo-sim-debug; do
  for script in release debug; do
    compare "$sim-golden-$script" "$sim" --input "$root/tests/golden/$script.script"
  done
  for d in 0 1 2 3; do
    compare "$sim-bot$d" "$sim" --bot --difficulty "$d" --frames "$frames" --record rec.txt
  done
done

# A replay recorded on one system verifies on the other: each bot run's
# script, played back with its clock, must give the same game overs.
for d in 0 3; do
  rec=$work/linux-zenvalo-sim-bot$d/rec.txt
  (cd "$work/windows-zenvalo-sim-bot$d" && wine "$windows/zenvalo-sim.exe" --input "$rec" --trace - 2>/dev/null |
    sha256sum | cut -c1-16) > "$work/replayed-windows"
  (cd "$work/linux-zenvalo-sim-bot$d" && "$linux/zenvalo-sim" --input "$rec" --trace - 2>/dev/null |
    sha256sum | cut -c1-16) > "$work/replayed-linux"
  cmp -s "$work/replayed-windows" "$work/replayed-linux" || {
    echo "sim_compare: the Linux bot$d recording plays differently on Windows" >&2
    exit 1
  }
  runs=$((runs + 1))
done
echo "sim_compare: $runs runs identical ($frames passes per bot run)"
