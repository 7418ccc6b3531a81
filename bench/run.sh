#!/usr/bin/env bash
# Runs every benchmark against a build made with -DVELSORA_BENCH=ON and
# prints one Markdown table (./setup.sh bench calls it under Xvfb).
#
#   bench/run.sh BUILD_DIR
#   BENCH_REPETITIONS  repetitions of each micro-benchmark (default 5; the
#                      median is shown)
#   BENCH_SIM_RUNS     timed runs of the 100 000-frame bot game (default 3)
#   BENCH_SDL_RUNS     runs of each SDL start-up and play-frame program
#                      (default 3)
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

# SDL-side figures: the real kit under Xvfb. Each comparison runs its two
# programs alternately in the same run (the machine may be shared).
zenvalo=$build/zenvalo
watch=$build/bench/startup_watch
if [ -x "$zenvalo" ] && [ -x "$watch" ] && [ -n "${DISPLAY:-}" ]; then
  export XDG_RUNTIME_DIR=$work
  # Settings of the run's own: nobody's remembered window changes a figure.
  export XDG_CONFIG_HOME=$work/config
  chmod 700 "$work"
  font=$(fc-match -f '%{file}' IPAGothic)
  sdlRuns=${BENCH_SDL_RUNS:-3}
  # Value of key $1 in key=value lines on stdin.
  key() { tr ' ' '\n' | sed -n "s/^$1=//p" | head -n 1; }
  median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

  echo "bench: zenvalo start-up and memory ..." >&2
  # Started inside a session bus of their own, as from a desktop menu: without
  # one SDL first has libdbus try to launch a bus (a fork and a failed exec),
  # which no player's desktop start pays.
  session=()
  if command -v dbus-run-session >/dev/null; then
    session=(dbus-run-session --)
  fi
  : >"$work/start.txt"; : >"$work/start-gl.txt"; : >"$work/start-min.txt"
  for _ in $(seq 1 "$sdlRuns"); do
    (cd "$work" && "${session[@]}" "$watch" --hold 3 -- "$zenvalo" 2>/dev/null) >>"$work/start.txt" || true
    (cd "$work" && SDL_RENDER_DRIVER=opengl "${session[@]}" "$watch" --hold 3 -- "$zenvalo" 2>/dev/null) \
      >>"$work/start-gl.txt" || true
    (cd "$work" && "${session[@]}" "$watch" --hold 3 -- "$build/bench/minimal_sdl" title "$font" software 2>/dev/null) \
      >>"$work/start-min.txt" || true
  done
  firstOf() { while read -r line; do key "$1" <<<"$line"; done <"$2" | median; }
  row "zenvalo start-up: exec to first title frame on screen (Xvfb)" \
    "$(printf '%.0f ms' "$(firstOf first_frame_ms "$work/start.txt")")" \
    "median of $sdlRuns, ${session[*]:-no session bus}; an X client starts it and watches the window's centre pixel; includes the 3 empty flips before the title is drawn (shown without waiting for their frame slot); target 150 ms. OpenGL forced (SDL_RENDER_DRIVER=opengl, llvmpipe): $(printf '%.0f' "$(firstOf first_frame_ms "$work/start-gl.txt")") ms; minimal SDL2 program's first title frame: $(printf '%.0f' "$(firstOf first_frame_ms "$work/start-min.txt")") ms"
  row "zenvalo peak memory (max RSS), title page ~3 s then SIGTERM" \
    "$(awk -v k="$(firstOf max_rss_kib "$work/start.txt")" 'BEGIN { printf "%.1f MiB", k / 1024 }')" \
    "wait4 of the watcher; OpenGL forced: $(awk -v k="$(firstOf max_rss_kib "$work/start-gl.txt")" 'BEGIN { printf "%.1f", k / 1024 }') MiB; minimal SDL2 program: $(awk -v k="$(firstOf max_rss_kib "$work/start-min.txt")" 'BEGIN { printf "%.1f", k / 1024 }') MiB"

  echo "bench: play frame through the kit vs minimal SDL2 ..." >&2
  renderer=$(cd "$work" && "$build/bench/kit_frame_bench" 1 2>/dev/null | key renderer)
  : >"$work/kit.txt"; : >"$work/min.txt"
  for _ in $(seq 1 "$sdlRuns"); do
    (cd "$work" && "$build/bench/kit_frame_bench" 600 2>/dev/null) >>"$work/kit.txt"
    (cd "$work" && "$build/bench/minimal_sdl" play 600 "$font" "$renderer" 2>/dev/null) >>"$work/min.txt"
  done
  kitFrame=$(grep -o '^frame_cpu_mean_us=[0-9.]*.*' "$work/kit.txt" | grep -o ' frame_cpu_median_us=[0-9.]*' | cut -d= -f2 | median)
  minFrame=$(grep -o '^frame_cpu_mean_us=[0-9.]*.*' "$work/min.txt" | grep -o ' frame_cpu_median_us=[0-9.]*' | cut -d= -f2 | median)
  kitDraw=$(grep -o 'update_draw_cpu_median_us=[0-9.]*' "$work/kit.txt" | cut -d= -f2 | median)
  same=$([ "$(grep -o 'picture=.*' "$work/kit.txt" | sort -u)" = "$(grep -o 'picture=.*' "$work/min.txt" | sort -u)" ] && echo "the same picture (pixel hash)" || echo "DIFFERENT pictures")
  row "Play frame through the SDL kit vs a minimal SDL2 program (300 objects)" \
    "$(awk -v k="$kitFrame" -v m="$minFrame" 'BEGIN { printf "%.2f ms vs %.2f ms CPU: %.2fx", k / 1000, m / 1000, k / m }')" \
    "update + draw + present, CPU per frame (process clock, sleep excluded), median frame of 600, median of $sdlRuns runs each, alternating; renderer $renderer; update + draw calls alone $(awk -v d="$kitDraw" 'BEGIN { printf "%.0f", d }') µs; $same"

  echo "bench: play frame with a notice on screen ..." >&2
  : >"$work/kit-notice.txt"; : >"$work/kit-plain.txt"
  for _ in $(seq 1 "$sdlRuns"); do
    (cd "$work" && "$build/bench/kit_frame_bench" 600 1 2>/dev/null) >>"$work/kit-plain.txt"
    (cd "$work" && "$build/bench/kit_frame_bench" 600 1 notice 2>/dev/null) >>"$work/kit-notice.txt"
  done
  plainFrame=$(grep -o ' frame_cpu_median_us=[0-9.]*' "$work/kit-plain.txt" | cut -d= -f2 | median)
  noticeFrame=$(grep -o ' frame_cpu_median_us=[0-9.]*' "$work/kit-notice.txt" | cut -d= -f2 | median)
  same=$([ "$(grep -o 'picture=.*' "$work/kit-plain.txt" | sort -u)" = "$(grep -o 'picture=.*' "$work/kit-notice.txt" | sort -u)" ] && echo "the game's picture the same (pixel hash): the notice never enters it" || echo "DIFFERENT pictures")
  row "Play frame with a notice on screen vs without (640x480)" \
    "$(awk -v n="$noticeFrame" -v p="$plainFrame" 'BEGIN { printf "%.2f ms vs %.2f ms CPU: %.2fx", n / 1000, p / 1000, n / p }')" \
    "the notice is drawn last into the presented frame and only its band is put back; median frame of 600, median of $sdlRuns runs each, alternating; renderer $renderer; target 1.0x within noise; $same"

  echo "bench: title-page CPU vs minimal SDL2 ..." >&2
  : >"$work/title.txt"; : >"$work/title-min.txt"
  for _ in $(seq 1 2); do
    (cd "$work" && "$watch" --hold 0 --cpu-after 2 --cpu-for 10 -- "$zenvalo" 2>/dev/null) >>"$work/title.txt" || true
    (cd "$work" && "$watch" --hold 0 --cpu-after 2 --cpu-for 10 -- "$build/bench/minimal_sdl" title "$font" "$renderer" 2>/dev/null) >>"$work/title-min.txt" || true
  done
  kitTitle=$(firstOf cpu_share "$work/title.txt")
  minTitle=$(firstOf cpu_share "$work/title-min.txt")
  row "Title-page CPU vs a minimal SDL2 program (60 frames/s)" \
    "$(awk -v k="$kitTitle" -v m="$minTitle" 'BEGIN { printf "%.1f %% vs %.1f %% of a core: %.2fx", k * 100, m * 100, k / m }')" \
    "process CPU (all threads, /proc) over 10 s from 2 s after the first frame, median of 2 runs each, alternating; renderer $renderer"

  echo "bench: key-to-screen latency ..." >&2
  # Silent (no audio device): the title page's cursor waits for its sound
  # to end before it moves, which is the game's rule, not the kit's path.
  latency=$(cd "$work" && SDL_AUDIODRIVER=none "$build/bench/key_latency" --presses 60 -- "$zenvalo" 2>/dev/null || true)
  row "Key-to-screen latency: XTest key press to the first changed pixel (title page, Right)" \
    "$(key latency_median_ms <<<"$latency") ms median, $(key latency_p95_ms <<<"$latency") ms p95" \
    "$(key presses <<<"$latency") presses at every phase of the frame, the difficulty name read from the screen through the root window; min $(key latency_min_ms <<<"$latency"), max $(key latency_max_ms <<<"$latency") ms; no audio device (the cursor's sound would add its length); target: median under 17 ms"

  # Scaled rows on a 1920x1080 screen of their own with a window manager
  # (fullscreen is the window manager's to grant).
  if command -v openbox >/dev/null; then
    echo "bench: scaled presentation on a 1920x1080 screen ..." >&2
    outerDisplay=$DISPLAY
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display.txt" >/dev/null 2>&1 &
    xvfbPid=$!
    number=""
    for _ in $(seq 1 150); do
      number=$(sed -n 1p "$work/display.txt")
      [ -n "$number" ] && break
      sleep 0.1
    done
    if [ -n "$number" ]; then
      export DISPLAY=:$number
      openbox --sm-disable >/dev/null 2>&1 &
      openboxPid=$!
      sleep 1
      for show in 2 fullscreen; do
        case $show in
          2) what="factor 2 (1280x960 window)"; options=(--scale 2) ;;
          fullscreen) what="fullscreen 1920x1080 (factor 2, bars)"; options=(--fullscreen) ;;
        esac
        : >"$work/kit-$show.txt"; : >"$work/min-$show.txt"
        for _ in $(seq 1 "$sdlRuns"); do
          (cd "$work" && "$build/bench/kit_frame_bench" 600 "$show" 2>/dev/null) >>"$work/kit-$show.txt" || true
          (cd "$work" && "$build/bench/minimal_sdl" play 600 "$font" "$renderer" "$show" 2>/dev/null) >>"$work/min-$show.txt" || true
        done
        kitFrame=$(grep -o ' frame_cpu_median_us=[0-9.]*' "$work/kit-$show.txt" | cut -d= -f2 | median)
        minFrame=$(grep -o ' frame_cpu_median_us=[0-9.]*' "$work/min-$show.txt" | cut -d= -f2 | median)
        same=$([ "$(grep -o 'picture=.*' "$work/kit-$show.txt" | sort -u)" = "$(grep -o 'picture=.*' "$work/min-$show.txt" | sort -u)" ] && echo "the same picture (pixel hash)" || echo "DIFFERENT pictures")
        row "Play frame, $what: SDL kit vs minimal SDL2 program (300 objects)" \
          "$(awk -v k="$kitFrame" -v m="$minFrame" 'BEGIN { printf "%.2f ms vs %.2f ms CPU: %.2fx", k / 1000, m / 1000, k / m }')" \
          "as the 640x480 play frame row, both drawing into a 640x480 target texture copied scaled (nearest) into the window; median frame of 600, median of $sdlRuns runs each, alternating; renderer $renderer; target 1.25x; $same"
        : >"$work/title-$show.txt"; : >"$work/title-min-$show.txt"
        for _ in $(seq 1 2); do
          (cd "$work" && "$watch" --hold 0 --cpu-after 2 --cpu-for 10 -- "$zenvalo" "${options[@]}" 2>/dev/null) >>"$work/title-$show.txt" || true
          (cd "$work" && "$watch" --hold 0 --cpu-after 2 --cpu-for 10 -- "$build/bench/minimal_sdl" title "$font" "$renderer" "$show" 2>/dev/null) >>"$work/title-min-$show.txt" || true
        done
        kitTitle=$(firstOf cpu_share "$work/title-$show.txt")
        minTitle=$(firstOf cpu_share "$work/title-min-$show.txt")
        row "Title-page CPU, $what: zenvalo ${options[*]} vs minimal SDL2 program" \
          "$(awk -v k="$kitTitle" -v m="$minTitle" 'BEGIN { printf "%.1f %% vs %.1f %% of a core: %.2fx", k * 100, m * 100, k / m }')" \
          "as the title-page row, same scaled present; median of 2 runs each, alternating; renderer $renderer; target 1.1x"
      done
      kill "$openboxPid" 2>/dev/null || true
      wait "$openboxPid" 2>/dev/null || true
    fi
    kill "$xvfbPid" 2>/dev/null || true
    wait "$xvfbPid" 2>/dev/null || true
    export DISPLAY=$outerDisplay
  else
    row "Scaled presentation rows" "–" "need openbox (fullscreen is the window manager's to grant)"
  fi

  echo "bench: frame pacing ..." >&2
  pacing=$(cd "$work" && "$build/bench/kit_sdl_measure" 600 2>/dev/null | sed -n 's/^600 flips in \([0-9.]*\) s.*/\1/p' || true)
  row "Frame pacing: 600 flips of KitFlip" "$pacing s" "target 10 s ± 2 %; kit_sdl_measure (renderer $renderer)"
else
  row "zenvalo start-up: exec to first title frame" "–" "needs the SDL kit build and a display"
fi

echo "| Measure | Result | Notes |"
echo "|---|---|---|"
printf '%s\n' "${rows[@]}"

# The scoreboard server's own table, when this build has the server
# (-DVELSORA_SERVER=ON): about 15 minutes more.
if [ -x "$build/server/velsora-server" ] && [ -x "$build/bench/server/velsora-server-load" ]; then
  echo >&2
  echo "bench: the scoreboard server (bench/server/run.sh) ..." >&2
  echo
  "$src/bench/server/run.sh" "$build"
fi
