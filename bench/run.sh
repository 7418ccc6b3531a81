#!/usr/bin/env bash
# Runs every benchmark against a build made with -DVELSORA_BENCH=ON and
# prints one Markdown table (./setup.sh bench calls it under Xvfb).
#
#   bench/run.sh BUILD_DIR
#   BENCH_REPETITIONS  repetitions of each micro-benchmark (default 5; the
#                      median is shown)
#   BENCH_SIM_RUNS     timed runs of the 100 000-frame bot game (default 3)
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: bench/run.sh BUILD_DIR}" && pwd)
reps=${BENCH_REPETITIONS:-5}
simRuns=${BENCH_SIM_RUNS:-3}
bench=$build/bench/velsora-bench
sim=$build/tools/sim/zenvalo-sim

work=$(mktemp -d "${TMPDIR:-/tmp}/velsora-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The programs run where the game would: pictures and music below the
# working directory, data.dat written there.
ln -s "$src/resource" "$work/resource"
ln -s "$src/BGM" "$work/BGM"

rows=()
row() { rows+=("| $1 | $2 | $3 |"); }

# Runs the benchmarks matching a filter (one set of counters per run: the
# CSV reporter wants that) and prints its CSV, medians only.
runCsv() {
  "$bench" --benchmark_filter="$1" --benchmark_format=csv --benchmark_repetitions="$reps" \
    --benchmark_report_aggregates_only=true 2>/dev/null | grep -E '^name,|_median"'
}
# Value of column $2 in the row whose name starts with $1, from CSV on stdin.
column() {
  awk -F, -v name="\"$1_median\"" -v col="$2" '
    NR == 1 { for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); idx[h] = i } next }
    $1 == name { print $(idx[col]); exit }'
}

echo "bench: game logic per frame ..." >&2
logic=$(runCsv '^BM_LogicFrame/')
for n in 10 100 1000 10000; do
  perObject=$(column "BM_LogicFrame/$n" per_object <<<"$logic")
  cpu=$(column "BM_LogicFrame/$n" cpu_time <<<"$logic")
  row "Game logic per frame, $n objects (update pass + dead removal + hit/graze)" \
    "$(awk -v s="$perObject" 'BEGIN { printf "%.1f ns per object", s * 1e9 }')" \
    "$(awk -v c="$cpu" 'BEGIN { printf "%.2f µs per frame (CPU time, median of '"$reps"')", c }')"
done

echo "bench: allocations ..." >&2
steady=$(column BM_SteadyLogicFrameAllocations news_per_frame <<<"$(runCsv '^BM_SteadyLogicFrameAllocations$')")
row "Heap allocations per steady logic frame (1 000 objects, nothing fired)" "$steady" "operator new calls counted by the benchmark program's own operator new"
play=$(column BM_SteadyPlayFrameAllocations news_per_frame <<<"$(runCsv '^BM_SteadyPlayFrameAllocations$')")
row "Heap allocations per steady play frame incl. drawing (headless kit)" "$play" "Game::update + Game::draw, 1 000 objects"
firing=$(runCsv '^BM_FiringFrameAllocations')
perObject=$(column "BM_FiringFrameAllocations/iterations:20000" news_per_object <<<"$firing")
made=$(column "BM_FiringFrameAllocations/iterations:20000" objects_made <<<"$firing")
row "Heap allocations per new object while nine enemies fire" "$perObject" \
  "$(printf '%.0f' "$made") objects made in 20 000 play frames; the object and its list node"

echo "bench: 100 000-frame bot game ..." >&2
frames=100000
if command -v hyperfine >/dev/null; then
  (cd "$work" && hyperfine --style none --runs "$simRuns" --export-csv "$work/sim.csv" \
     "$sim --bot --frames $frames" >/dev/null 2>&1)
  mean=$(awk -F, 'NR == 2 { print $2 }' "$work/sim.csv")
  sd=$(awk -F, 'NR == 2 { print $3 }' "$work/sim.csv")
  how="hyperfine, $simRuns runs, ±$(printf '%.2f' "$sd") s"
else
  mean=$(cd "$work" && { /usr/bin/time -f '%e' "$sim" --bot --frames "$frames" >/dev/null; } 2>&1 | tail -n 1)
  how="/usr/bin/time, 1 run"
fi
row "Headless game, bot on EXTREME, $frames frames, no trace" \
  "$(awk -v m="$mean" -v f="$frames" 'BEGIN { printf "%.0f frames/s", f / m }')" \
  "$(printf '%.2f' "$mean") s wall ($how)"

# SDL-side figures: the program on the real kit under Xvfb.
zenvalo=$build/zenvalo
if [ -x "$zenvalo" ] && [ -n "${DISPLAY:-}" ] && command -v xdotool >/dev/null && command -v import >/dev/null; then
  echo "bench: zenvalo start-up and memory ..." >&2
  export XDG_RUNTIME_DIR=$work
  chmod 700 "$work"
  start=$(date +%s%N)
  (cd "$work" && exec /usr/bin/time -f '%M %U %S %e' -o "$work/time.txt" "$zenvalo" >/dev/null 2>&1) &
  runner=$!
  firstFrame=""
  # The first title frame has been presented once the window's centre is no
  # longer black (the title picture covers the whole window).
  for _ in $(seq 1 400); do
    wid=$(xdotool search --onlyvisible --name '^Velsora$' 2>/dev/null | head -n 1 || true)
    if [ -n "$wid" ]; then
      pixel=$(import -silent -window "$wid" -crop 1x1+320+240 -depth 8 txt:- 2>/dev/null | tail -n 1 || true)
      if [ -n "$pixel" ] && ! grep -q '#000000' <<<"$pixel"; then
        firstFrame=$(($(date +%s%N) - start))
        break
      fi
    fi
    sleep 0.02
  done
  sleep 3  # some title frames
  if [ -n "${wid:-}" ]; then
    xdotool mousemove --window "$wid" 100 100 >/dev/null 2>&1 || true
    xdotool windowfocus "$wid" >/dev/null 2>&1 || true
    xdotool keydown Escape >/dev/null 2>&1 || true
    sleep 0.3
    xdotool keyup Escape >/dev/null 2>&1 || true
  fi
  for _ in $(seq 1 50); do kill -0 "$runner" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$runner" 2>/dev/null; then
    pkill -TERM -P "$runner" 2>/dev/null || true
  fi
  wait "$runner" 2>/dev/null || true
  if [ -n "$firstFrame" ]; then
    row "zenvalo start-up: exec to first title frame on screen (Xvfb)" \
      "$(awk -v n="$firstFrame" 'BEGIN { printf "%.0f ms", n / 1e6 }')" "polled every ~20 ms plus a screen grab; an upper bound"
  else
    row "zenvalo start-up: exec to first title frame on screen (Xvfb)" "not measured" "no title frame seen"
  fi
  if [ -s "$work/time.txt" ]; then
    read -r rss user sys wall <"$work/time.txt"
    row "zenvalo peak memory (max RSS), title page ~3 s then Escape" "$((rss / 1024)) MiB" "/usr/bin/time; ${user} s user + ${sys} s sys CPU in ${wall} s"
  fi
else
  row "zenvalo start-up: exec to first title frame" "–" "to be filled (needs the SDL kit build and a display)"
  row "zenvalo peak memory (max RSS)" "–" "to be filled"
fi
row "Play frame through the SDL kit vs a minimal SDL2 program" "–" "slot for the SDL kit's figures"
row "Title-page CPU vs a minimal SDL2 program" "–" "slot for the SDL kit's figures"

echo "| Measure | Result | Notes |"
echo "|---|---|---|"
printf '%s\n' "${rows[@]}"
