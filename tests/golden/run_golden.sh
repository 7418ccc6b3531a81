#!/usr/bin/env bash
# One golden run: plays VARIANT.script on the simulator in a fresh folder with
# the shipped assets and compares the SHA-256 of its trace with VARIANT.sha256.
#   run_golden.sh SIMULATOR REPOSITORY-ROOT VARIANT [--update]
# --update writes the hash instead of checking it; use it (through the
# golden_update target) only when a change to the rules is intended.
set -euo pipefail
sim=$1 root=$2 variant=$3 mode=${4:-check}
here=$root/tests/golden
script=$here/$variant.script
hashfile=$here/$variant.sha256

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$root/resource" "$root/BGM" "$work/"
cd "$work"
# The trace of 20 000 passes is a few hundred MB: hashed as it is written.
hash=$("$sim" --input "$script" --trace - | sha256sum | cut -d' ' -f1)

if [ "$mode" = --update ]; then
  echo "$hash  $variant.trace" > "$hashfile"
  echo "golden: wrote $hashfile"
  exit 0
fi
expected=$(cut -d' ' -f1 "$hashfile")
if [ "$hash" != "$expected" ]; then
  echo "golden: the $variant run's trace changed" >&2
  echo "  expected $expected ($hashfile)" >&2
  echo "  got      $hash" >&2
  echo "If the rules were meant to change: cmake --build BUILD --target golden_update, and commit the hashes." >&2
  exit 1
fi
echo "golden: $variant run matches $expected"
