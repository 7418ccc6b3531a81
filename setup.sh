#!/usr/bin/env bash
# One command to set up a Debian 12 machine, build Velsora and play it, test
# it, measure it or package it:
#   ./setup.sh run      install what is missing, build, start the game
#   ./setup.sh test     install what is missing, build and test every platform's
#                       build and the scoreboard server: test-linux, then
#                       test-windows, then test-web, then test-server
#   ./setup.sh test-linux  the Linux build's tests (also under AddressSanitizer
#                       and UBSan)
#   ./setup.sh bench    install what is missing, build, run the benchmarks (the
#                       scoreboard server's too: bench/server/run.sh)
#   ./setup.sh package  install what is missing, build velsora_<version>_<arch>.deb
#                       here and check it with lintian
#   ./setup.sh windows  install what is missing, cross-build the Windows game:
#                       velsora-<version>-windows-x64.zip and -setup.exe here
#   ./setup.sh test-windows  the Windows build's tests under Wine (build-windows/),
#                       a ranked game among them against the scoreboard server
#                       (built in build-server/ for it)
#   ./setup.sh release  build every artefact (the .deb, the Windows zip and
#                       installer, the web page as a zip) into release/<version>/
#                       with SHA256SUMS; the Windows files are signed when
#                       VELSORA_SIGN_PKCS12 and VELSORA_SIGN_PASSWORD_FILE name
#                       a certificate and its password's file
#   ./setup.sh web      install what is missing, build the web page in build-web/
#                       (serve it with: python3 -m http.server -d build-web)
#   ./setup.sh test-web build the page and test it in headless Chromium, and the
#                       WebAssembly simulator against the native one
#   ./setup.sh server   install what is missing, build the scoreboard server in
#                       build-server/ (and the web page when it can) and start it
#                       on 127.0.0.1:8080
#   ./setup.sh test-server  build the server and run its tests (ctest -L server),
#                       then its board page and Watch in headless Chromium with
#                       the web page built in build-web/
# Each action installs only what it needs: playing needs the compiler, CMake,
# SDL2 and the Japanese font; the other actions add their own tools.
set -euo pipefail
cd "$(dirname "$0")"
action=${1:-run}

# Building and playing.
run_packages=(
  cmake g++ make pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev libfontconfig-dev libcurl4-openssl-dev
  fonts-ipafont-gothic
)
# The tests: the tools' libraries (simulator, asset generator), GoogleTest,
# a virtual display and key presses for the window tests, the sanitizer
# compiler, the fonts the asset generator draws with, and the checkers of
# the install and the package, fontTools to cut the page's face that the
# overlay's texts are measured in, and the release step's Windows packaging
# and signing (over a stand-in program: the installer maker, MinGW's strip,
# osslsigncode, OpenSSL for a throwaway certificate).
test_packages=(
  libgtest-dev
  xvfb xauth xdotool x11-apps x11-utils imagemagick openbox
  clang libclang-rt-14-dev clang-format
  libpng-dev libmp3lame-dev zlib1g-dev fonts-dejavu-core fonts-urw-base35 python3-fonttools
  desktop-file-utils appstream groff-base
  dpkg-dev file lintian
  nsis binutils-mingw-w64-x86-64 osslsigncode openssl zip unzip
)
# The benchmarks: Google Benchmark, the simulator's and generator's
# library, a virtual display, a session bus to start the game in, hyperfine
# and GNU time.
bench_packages=(
  libbenchmark-dev libpng-dev libmp3lame-dev zlib1g-dev libxtst-dev
  xvfb xauth openbox dbus-daemon
  hyperfine time
)
# The Debian package: shared-library dependencies, the ELF check, lintian.
package_packages=(
  dpkg-dev file lintian
)
# The web page: Emscripten, Debian's sources of SDL2 and its libraries
# (dpkg-source), fontTools to cut the Japanese font down; its tests add
# Chromium, Node.js and npm (which installs puppeteer-core, pinned by
# tests/web/package-lock.json, to drive it) and the native simulators.
web_packages=(
  emscripten dpkg-dev python3-fonttools libfreetype-dev
)
test_web_packages=(
  chromium
)
# The scoreboard server: HTTP, SQLite, PostgreSQL's client, JSON, ICU for
# names, OpenSSL for hashes and random bytes, zlib for gzip uploads; its
# tests add GoogleTest and a PostgreSQL 15 they start themselves, and the
# board page's test the web page's packages, Chromium and Node.js.
server_packages=(
  libcpp-httplib-dev libsqlite3-dev libpqxx-dev nlohmann-json3-dev libicu-dev libssl-dev zlib1g-dev
)
test_server_packages=(
  libgtest-dev postgresql-15
)

# Windows: the cross compiler, Debian's sources of the libraries (dpkg-dev
# unpacks them), the installer maker, the zip, the icon maker and the font
# the package ships; the tests add Wine (wine gives the wine and wineserver
# commands, wine64 the loader), GoogleTest's source and a display, and the
# scoreboard server's libraries for the ranked game they play against it.
windows_packages=(
  g++-mingw-w64-x86-64-posix libfreetype-dev dpkg-dev nsis zip imagemagick
)
test_windows_packages=(
  wine wine64 libgtest-dev unzip xvfb xauth xdotool x11-apps x11-utils
)

packages=("${run_packages[@]}")
case "$action" in
  test)
    packages+=("${test_packages[@]}" "${windows_packages[@]}" "${test_windows_packages[@]}")
    packages+=("${web_packages[@]}" "${test_web_packages[@]}")
    packages+=("${server_packages[@]}" "${test_server_packages[@]}")
    command -v node >/dev/null || packages+=(nodejs)
    command -v npm >/dev/null || packages+=(npm)
    ;;
  test-linux) packages+=("${test_packages[@]}") ;;
  bench) packages+=("${bench_packages[@]}" "${server_packages[@]}" postgresql-15) ;;
  package) packages+=("${package_packages[@]}") ;;
  windows) packages+=("${windows_packages[@]}") ;;
  release) packages+=("${package_packages[@]}" "${windows_packages[@]}" "${web_packages[@]}" osslsigncode) ;;
  test-windows) packages+=("${windows_packages[@]}" "${test_windows_packages[@]}" "${server_packages[@]}") ;;
  web) packages+=("${web_packages[@]}") ;;
  test-web)
    packages+=("${web_packages[@]}" "${test_web_packages[@]}")
    command -v node >/dev/null || packages+=(nodejs)
    command -v npm >/dev/null || packages+=(npm)
    ;;
  server) packages+=("${server_packages[@]}") ;;
  test-server)
    packages+=("${server_packages[@]}" "${test_server_packages[@]}" "${web_packages[@]}" "${test_web_packages[@]}")
    command -v node >/dev/null || packages+=(nodejs)
    command -v npm >/dev/null || packages+=(npm)
    ;;
esac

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

# The browser tests' library (puppeteer-core, which drives Debian's
# Chromium), exactly as tests/web/package-lock.json pins it.
browserTestLibrary() {
  (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
}

# The Windows game and its zip and installer in build-windows/, tests on or
# off; signed when a certificate is named (dist/windows/sign.sh).
buildWindows() { # ON|OFF
  local deps
  deps=$(tools/deps/build-windows-deps.sh)
  cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake -DVELSORA_WINDOWS_DEPS="$deps" \
    -DCMAKE_PREFIX_PATH="$deps" -DVELSORA_WERROR=ON -DVELSORA_TESTS="$1" >/dev/null
  cmake --build build-windows -j "$jobs" --target windows_packages
}

case "$action" in
  test)
    # The same game on every platform, each platform's tests in turn while
    # the next one's libraries are built (tools/test-all.sh schedules them).
    exec tools/test-all.sh
    ;;
  run)
    cmake -S . -B build -DVELSORA_WERROR=ON -DVELSORA_TESTS=OFF -DVELSORA_TOOLS=OFF >/dev/null
    cmake --build build -j "$jobs" --target zenvalo
    exec ./build/zenvalo
    ;;
  test-linux)
    # Each build's tests run in two parts. Everything but the real-window
    # tests runs once: a failure there is a fault. The real-window tests
    # (label "display") depend on an X server, a window manager and their
    # timing on a small, busy machine (the sanitizers slow them several times
    # over), so one whose timing slipped gets one more try; anything that
    # fails twice still fails the run. No test may hold up the run: one
    # without a time limit of its own is stopped after 600 s (--timeout).
    runTests() { # build-dir
      xvfb-run -a -s "-screen 0 1024x768x24" ctest --test-dir "$1" --output-on-failure -j "$jobs" --timeout 600 \
        -LE display
      xvfb-run -a -s "-screen 0 1024x768x24" ctest --test-dir "$1" --output-on-failure -j "$jobs" --timeout 600 \
        -L display --repeat until-pass:2
    }
    # Tests and tools on by name: `./setup.sh run` turns them off in build/.
    build build -DVELSORA_TESTS=ON -DVELSORA_TOOLS=ON
    runTests build
    build build-sanitize -DVELSORA_SANITIZE=ON -DVELSORA_TESTS=ON -DVELSORA_TOOLS=ON
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
    export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    runTests build-sanitize
    ;;
  bench)
    build build-bench -DVELSORA_TESTS=OFF -DVELSORA_BENCH=ON -DVELSORA_SERVER=ON
    xvfb-run -a -s "-screen 0 1024x768x24" bench/run.sh build-bench
    ;;
  package)
    deb=$(tools/package.sh build-package | tail -n 1)
    cp "$deb" .
    echo "setup: built $(basename "$deb") (lintian: no error, no warning)"
    echo "setup: install it with: sudo apt-get install ./$(basename "$deb")"
    ;;
  windows | test-windows)
    tests=OFF
    [ "$action" = test-windows ] && tests=ON
    buildWindows $tests
    [ "$action" = windows ] && {
      cp build-windows/velsora-*-windows-x64.zip build-windows/velsora-*-setup.exe .
      echo "setup: built $(ls velsora-*-windows-x64.zip velsora-*-setup.exe | tr '\n' ' ')"
      exit 0
    }
    tests/windows/run-tests.sh build-windows build "$jobs"
    ;;
  release)
    # Every artefact from its own build folder (the Debian package's with
    # Debian's flags), then gathered with their sums (tools/release.sh).
    version=$(sed -n 's/^project(Velsora VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
    if [ -n "${VELSORA_SIGN_PKCS12:-}" ]; then
      echo "setup: the Windows files will be signed with $VELSORA_SIGN_PKCS12"
    else
      echo "setup: no certificate (VELSORA_SIGN_PKCS12 unset): the Windows files will be left unsigned"
    fi
    deb=$(tools/package.sh build-package | tail -n 1)
    buildWindows OFF
    tools/web/build.sh build-web
    out=$(tools/release.sh "$version" "release/$version" "$deb" "build-windows/velsora-$version-windows-x64.zip" \
      "build-windows/velsora-$version-setup.exe" build-web | tail -n 1)
    grep -q '^VELSORA_HOMEPAGE_URL:.*example' build-windows/CMakeCache.txt build-package/CMakeCache.txt &&
      echo "setup: the packages name placeholder publisher values (example.org): set VELSORA_APP_ID," \
        "VELSORA_HOMEPAGE_URL and VELSORA_MAINTAINER (docs/HACKING.md, Packaging)"
    signed="unsigned (no certificate named)"
    [ -n "${VELSORA_SIGN_PKCS12:-}" ] && signed="signed"
    echo "setup: release $version in $out/ (the Windows files $signed); check it with: (cd $out && sha256sum -c SHA256SUMS)"
    ;;
  web | test-web)
    tools/web/build.sh build-web
    if [ "$action" = test-web ]; then
      # The shared Linux build keeps its tests: turning them off here would
      # leave a later test-windows or test-linux without its targets.
      cmake -S . -B build -DVELSORA_WERROR=ON >/dev/null
      cmake --build build -j "$jobs" --target zenvalo-sim zenvalo-sim-debug
      browserTestLibrary
      tools/web/test.sh build build-web
    else
      echo "setup: the page is in build-web/; serve it with: python3 -m http.server -d build-web 8000"
    fi
    ;;
  server)
    # The web build is optional: without it the board still works and
    # Watch says the page is not installed.
    if [ ! -d build-web ]; then
      tools/web/build.sh build-web || echo "setup: the web page could not be built; the board runs without /play/" >&2
    fi
    cmake -S . -B build-server -DVELSORA_WERROR=ON -DVELSORA_SERVER=ON -DVELSORA_TESTS=OFF -DVELSORA_TOOLS=OFF >/dev/null
    cmake --build build-server -j "$jobs" --target velsora-server
    web=()
    [ -d build-web ] && web=(--web build-web)
    exec ./build-server/server/velsora-server serve --listen 127.0.0.1:8080 "${web[@]}"
    ;;
  test-server)
    # The server's own tests (its API and threats over SQLite and PostgreSQL,
    # its rules, the real simulator's ranked replays, servers and workers on
    # one database), then the board page and Watch in headless Chromium: a
    # server of this build serving the web page, runs played and verified.
    started=$SECONDS
    trap 'echo "setup: test-server failed after $((SECONDS - started)) s" >&2' ERR
    cmake -S . -B build-server -DVELSORA_WERROR=ON -DVELSORA_SERVER=ON -DVELSORA_TESTS=ON >/dev/null
    cmake --build build-server -j "$jobs" --target server_tests
    ctest --test-dir build-server -L server --output-on-failure -j "$jobs" --timeout 600
    echo "setup: the server's tests passed $((SECONDS - started)) s after the start"
    # Once more under AddressSanitizer and UBSan, all but the scale-out run
    # (its processes are the same code, and it spends its time waiting out
    # a killed worker's lease).
    t=$SECONDS
    cmake -S . -B build-server-sanitize -DVELSORA_WERROR=ON -DVELSORA_SERVER=ON -DVELSORA_SANITIZE=ON -DVELSORA_TESTS=ON >/dev/null
    cmake --build build-server-sanitize -j "$jobs" --target server_tests
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0 \
      ctest --test-dir build-server-sanitize -L server -E ScaleOut --output-on-failure -j "$jobs" --timeout 900
    echo "setup: the server's tests under the sanitizers passed in $((SECONDS - t)) s"
    tools/web/build.sh build-web
    browserTestLibrary
    t=$SECONDS
    tools/server/test-board.sh build-server build-web
    echo "setup: the board page's test passed in $((SECONDS - t)) s"
    echo "setup: test-server passed in $((SECONDS - started)) s"
    ;;
  *)
    echo "usage: $0 run|test|test-linux|bench|package|windows|test-windows|release|web|test-web|server|test-server" >&2
    exit 2
    ;;
esac
