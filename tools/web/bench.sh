#!/usr/bin/env bash
# The web build's rows of docs/benchmarks.md: download size, page load to
# the first title frame (cold and warm), and the 300-object play frame in
# headless Chromium (CPU of every Chromium process per frame) against the
# native kit_frame_bench (software renderer, factor 1, Xvfb).
#   tools/web/bench.sh WEB-BUILD NATIVE-BENCH-BUILD
# NATIVE-BENCH-BUILD is a native build configured with -DVELSORA_BENCH=ON.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
web=$(cd "$1" && pwd)
native=$(cd "$2" && pwd)
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
export EMSDK_PYTHON=${EMSDK_PYTHON:-/usr/bin/python3}
cmake --build "$web" -j "$(nproc)" --target kit_frame_bench
cmake --build "$native" -j "$(nproc)" --target kit_frame_bench

# The native figure: median of three runs' median frames, in the source
# folder (the benchmark reads resource/ from the working folder).
nativeRuns=()
for run in 1 2 3; do
  line=$(cd "$root" && SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1024x768x24" "$native/bench/kit_frame_bench" 600 |
    grep -o 'frame_cpu_median_us=[0-9.]*' | cut -d= -f2)
  nativeRuns+=("$line")
done
nativeMedian=$(printf '%s\n' "${nativeRuns[@]}" | sort -g | sed -n 2p)
echo "native play frame medians: ${nativeRuns[*]} us"

cd "$root/tests/web"
# The browser tests' library drives Chromium here too (package-lock.json).
[ -d node_modules/puppeteer-core ] || npm ci --no-audit --no-fund --loglevel=error
node bench.mjs "$web" "$nativeMedian"
