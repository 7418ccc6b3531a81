#!/usr/bin/env bash
# Same game in the browser: runs the native simulators and the WebAssembly
# ones (under Node.js) on the golden scripts and on bot games of every
# difficulty, and compares the SHA-256 of their traces, call logs, the
# data.dat they leave and the keys the bot recorded.
#   compare_sim.sh NATIVE-BUILD WEB-BUILD ROOT [BOT-PASSES [BOT-GAMES]]
# BOT-PASSES (default 20000) passes per bot game, BOT-GAMES (default 1)
# games per difficulty, each from its own clock start. Prints one line per
# run and the passes compared in all; exit 1 on the first difference.
set -euo pipefail
native=$(cd "$1" && pwd) web=$(cd "$2" && pwd) root=$(cd "$3" && pwd) botPasses=${4:-20000} botGames=${5:-1}
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
total=0

# One run of one simulator in a fresh folder: prints its hashes.
runOne() { # kind(native|web) sim-name args...
  local kind=$1 sim=$2
  shift 2
  local dir=$work/$kind
  rm -rf "$dir" && mkdir -p "$dir" && cp -r "$root/resource" "$root/BGM" "$dir/"
  local status=0
  if [ "$kind" = native ]; then
    (cd "$dir" && "$native/tools/sim/$sim" "$@" --trace - --calls calls.json 2>err.txt | sha256sum >trace.sha) ||
      status=$?
  else
    (cd "$dir" && node --no-experimental-fetch "$web/tools/sim/$sim.js" "$@" --trace - --calls calls.json \
      2>err.txt | sha256sum >trace.sha) || status=$?
  fi
  printf 'trace=%s calls=%s data=%s rec=%s status=%s' "$(cut -c1-16 "$dir/trace.sha")" "$(hashOf "$dir/calls.json")" \
    "$(hashOf "$dir/data.dat")" "$(hashOf "$dir/rec.txt")" "$status"
}
hashOf() { # file: its hash's first 16 digits, or "none"
  if [ -f "$1" ]; then sha256sum <"$1" | cut -c1-16; else echo none; fi
}

compare() { # label passes sim-name args...
  local label=$1 passes=$2 sim=$3
  shift 3
  local a b
  a=$(runOne native "$sim" "$@")
  b=$(runOne web "$sim" "$@")
  if [ "$a" != "$b" ]; then
    echo "compare-sim: $label differs" >&2
    echo "  native: $a" >&2
    echo "  web:    $b" >&2
    exit 1
  fi
  total=$((total + passes))
  echo "same  $label ($passes passes) $a"
}

for variant in release debug; do
  sim=zenvalo-sim
  [ "$variant" = debug ] && sim=zenvalo-sim-debug
  passes=$(awk '!/^#/ && NF { n += $1 } END { print n }' "$root/tests/golden/$variant.script")
  compare "golden $variant" "$passes" "$sim" --input "$root/tests/golden/$variant.script"
done
for ((game = 0; game < botGames; game++)); do
  for difficulty in 0 1 2 3; do
    clock=$((1000000000 + game * 7919 * 86400 + difficulty * 3600))
    compare "bot difficulty $difficulty clock $clock" "$botPasses" zenvalo-sim --bot --difficulty "$difficulty" \
      --frames "$botPasses" --clock "$clock" --record rec.txt
  done
done
echo "compare-sim: native and WebAssembly simulators agree on $total passes"
