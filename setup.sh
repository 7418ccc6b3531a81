#!/usr/bin/env bash
# One command to set up a Debian 12 machine, build Velsora and either play it
# or run every test:
#   ./setup.sh run    install what is missing, build, start the game
#   ./setup.sh test   install what is missing, build, run all tests (also
#                     under AddressSanitizer and UBSan)
#   ./setup.sh bench  install what is missing, build, run the benchmarks
set -euo pipefail
cd "$(dirname "$0")"
action=${1:-run}

packages=(
  cmake g++ make pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev libfontconfig-dev
  fonts-ipafont-gothic
  libgtest-dev libbenchmark-dev libxtst-dev
  xvfb xauth xdotool x11-apps x11-utils imagemagick openbox
  clang libclang-rt-14-dev
  hyperfine time
  lame zlib1g-dev fonts-dejavu-core fonts-urw-base35
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}" >&2
  sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

jobs=$(nproc)
build() { # build-dir, extra cmake options...
  local dir=$1; shift
  cmake -S . -B "$dir" -DVELSORA_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

case "$action" in
  run)
    build build -DVELSORA_TESTS=OFF
    exec ./build/zenvalo
    ;;
  test)
    build build
    xvfb-run -a -s "-screen 0 1024x768x24" ctest --test-dir build --output-on-failure -j "$jobs"
    build build-sanitize -DVELSORA_SANITIZE=ON
    # The sanitizers slow the real-window runs several times over on a small
    # machine; a window test whose timing slipped once gets one more try.
    # Anything that fails twice still fails the run.
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
    LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      xvfb-run -a -s "-screen 0 1024x768x24" ctest --test-dir build-sanitize --output-on-failure -j "$jobs" \
        --repeat until-pass:2
    ;;
  bench)
    build build-bench -DVELSORA_TESTS=OFF -DVELSORA_BENCH=ON
    xvfb-run -a -s "-screen 0 1024x768x24" bench/run.sh build-bench
    ;;
  *)
    echo "usage: $0 run|test|bench" >&2
    exit 2
    ;;
esac
