#!/usr/bin/env bash
# Builds the libFuzzer programs with clang (coverage, ASan and UBSan on the
# game code too) and runs each for a bounded time. Findings (crash-*, leak-*,
# timeout-* files) land in the run directory, and the script fails.
#
#   tests/fuzz/run_libfuzzer.sh [SECONDS]      default 30 per program
#   FUZZ_BUILD_DIR   clang build directory (default build-fuzz/clang)
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-30}
build=${FUZZ_BUILD_DIR:-$src/build-fuzz/clang}

cmake -S "$src" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all" \
  -DVELSORA_TESTS=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_input_script fuzz_ranking_file >/dev/null

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=0
for target in input_script ranking_file; do
  run=$build/run-$target
  corpus=$run/corpus
  mkdir -p "$corpus"
  # A few well-formed seeds so the search starts past the first checks.
  case $target in
    input_script)
      printf '60\n1 Enter\n# play\n120 Left Up\n30 z right\n' >"$corpus/seed-script"
      printf '1 Space\r\n\r\n2 space\r\n' >"$corpus/seed-crlf"
      extra=(-dict="$src/tests/fuzz/input_script.dict" -max_len=512)
      ;;
    ranking_file)
      printf '\x10\x27\x00\x00\xe8\x03\x00\x00\x64\x00\x00\x00%.0s' 1 >"$corpus/seed-short"
      head -c 40 /dev/zero >"$corpus/seed-empty-table"
      extra=(-max_len=128)
      ;;
  esac
  echo "== fuzz_$target for ${seconds}s"
  status=0
  (cd "$run" && "$build/tests/fuzz/fuzz_$target" "${extra[@]}" -max_total_time="$seconds" -print_final_stats=1 \
     "$corpus") >"$run/log" 2>&1 || status=$?
  grep -E '^(stat::|#[0-9]+ +DONE)|ERROR|runtime error|rule broken' "$run/log" | tail -n 12 || true
  if [ "$status" -ne 0 ]; then
    failed=1
    echo "fuzz_$target FAILED (exit $status); see $run/log and $run/crash-*"
  else
    echo "fuzz_$target: no finding ($(ls "$corpus" | wc -l) corpus entries)"
  fi
done
exit "$failed"
