#!/usr/bin/env bash
# Soak run: the autoplay bot plays a long simulated session in a build with
# AddressSanitizer and UBSan, while the resident memory of the process is
# sampled every few seconds. A healthy run ends with exit status 0, no
# sanitizer report, and an RSS series that stops growing once the object
# count has settled.
#
#   tests/fuzz/soak.sh [FRAMES] [DIFFICULTY...]
#     FRAMES       default 1000000
#     DIFFICULTY   0 (EASY) to 3 (EXTREME); default 3; "all" runs 0 1 2 3
#   SOAK_BUILD_DIR  build directory (default build-fuzz), configured with
#                   -DVELSORA_SANITIZE=ON
#   SOAK_INTERVAL   seconds between RSS samples (default 5)
#   SOAK_QUARANTINE_MB  ASan's quarantine of freed memory (default 8). ASan
#                   holds freed blocks back up to this size before reusing
#                   them; at its own default (256 MB) the RSS of a long run
#                   climbs for minutes with nothing leaked, so it is kept
#                   small here to let the series settle.
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
frames=${1:-1000000}
shift || true
difficulties=("$@")
((${#difficulties[@]})) || difficulties=(3)
[ "${difficulties[0]}" = all ] && difficulties=(0 1 2 3)
build=${SOAK_BUILD_DIR:-$src/build-fuzz}
interval=${SOAK_INTERVAL:-5}
quarantine=${SOAK_QUARANTINE_MB:-8}

cmake -S "$src" -B "$build" -DVELSORA_WERROR=ON -DVELSORA_SANITIZE=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target zenvalo-sim >/dev/null
sim=$build/tools/sim/zenvalo-sim

work=$(mktemp -d "${TMPDIR:-/tmp}/velsora-soak.XXXXXX")
trap 'rm -rf "$work"' EXIT
ln -s "$src/resource" "$work/resource"
ln -s "$src/BGM" "$work/BGM"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:exitcode=99:quarantine_size_mb=$quarantine
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$src/tests/lsan.supp:print_suppressions=0

failed=0
for d in "${difficulties[@]}"; do
  log=$work/sim-$d.log
  rm -f "$work/data.dat"
  start=$(date +%s)
  (cd "$work" && exec "$sim" --bot --difficulty "$d" --frames "$frames") >"$log" 2>&1 &
  pid=$!
  series=()
  while kill -0 "$pid" 2>/dev/null; do
    rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
    [ -n "$rss" ] && series+=("$rss")
    sleep "$interval"
  done
  status=0
  wait "$pid" || status=$?
  seconds=$(($(date +%s) - start))
  reports=$(grep -cE 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$log" || true)

  echo "difficulty $d: $frames frames in ${seconds} s, exit status $status, sanitizer reports $reports"
  if ((${#series[@]})); then
    printf '  RSS KiB every %ss: %s\n' "$interval" "${series[*]}"
    printf '%s\n' "${series[@]}" | awk -v n="${#series[@]}" '
      NR == 1 { first = $1; max = $1 }
      { if ($1 > max) max = $1; last = $1; a[NR] = $1 }
      END {
        # Growth over the second half tells a leak from the warm-up.
        half = a[int(n / 2) + 1]
        printf "  RSS first %d KiB, last %d KiB, max %d KiB, second-half growth %d KiB\n", first, last, max, last - half
      }'
  fi
  if [ "$status" -ne 0 ] || [ "$reports" -ne 0 ]; then
    failed=1
    echo "  --- output of the run ---"
    tail -n 60 "$log"
  fi
done
exit "$failed"
