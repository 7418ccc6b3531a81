#!/usr/bin/env bash
# One golden run: plays VARIANT.script on the simulator in a fresh folder with
# the shipped assets and compares the SHA-256 of its trace, one hash per
# window of 1 000 passes, with VARIANT.sha256; a failure names the first
# window that differs.
#   run_golden.sh SIMULATOR REPOSITORY-ROOT VARIANT [--update]
# --update writes the hashes instead of checking them; use it (through the
# golden_update target) only when a change to the rules is intended.
set -euo pipefail
sim=$1 root=$2 variant=$3 mode=${4:-check}
here=$root/tests/golden
script=$here/$variant.script
hashfile=$here/$variant.sha256
window=1000

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$root/resource" "$root/BGM" "$work/"
cd "$work"
# The trace of 20 000 passes is a few hundred MB: hashed as it is written,
# each trace line into the window of its frame (passes 1-1000, 1001-2000, ...).
"$sim" --input "$script" --trace - | awk -v size="$window" -v name="$variant.trace" '
  {
    match($0, /"frame":-?[0-9]+/)
    w = int((substr($0, RSTART + 8, RLENGTH - 8) - 1) / size)
    if (w != open) {
      if (cmd != "") close(cmd)
      cmd = "sha256sum | sed \"s/ .*/  " name " passes " (w * size + 1) "-" ((w + 1) * size) "/\""
      open = w
    }
    print | cmd
  }
  END { if (cmd != "") close(cmd) }
  BEGIN { open = -1; cmd = "" }' > windows.txt

if [ "$mode" = --update ]; then
  cp windows.txt "$hashfile"
  echo "golden: wrote $hashfile"
  exit 0
fi
if ! cmp -s windows.txt "$hashfile"; then
  first=$( (diff "$hashfile" windows.txt || true) | grep '^[<>]' | head -1 | sed 's/^[<>] [0-9a-f]*  //')
  echo "golden: the $variant run's trace changed; the first window that differs: ${first:-?}" >&2
  echo "  expected ($hashfile) and got, window by window:" >&2
  (diff "$hashfile" windows.txt || true) | grep '^[<>]' | head -4 | sed 's/^/  /' >&2
  echo "If the rules were meant to change: cmake --build BUILD --target golden_update, and commit the hashes." >&2
  exit 1
fi
echo "golden: $variant run matches, $(wc -l < "$hashfile") windows of $window passes"
