#!/usr/bin/env bash
# Builds the web page (index.html, zenvalo.js, .wasm and .data, the web app
# manifest and its icons, the service worker for offline play) and the
# WebAssembly simulators in BUILD-DIR with Emscripten, SDL2 and its
# libraries coming from tools/deps/build-web-deps.sh.
#   tools/web/build.sh BUILD-DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
dir=$1
# Debian's emcc finds its own JavaScript modules there.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
# emcc is a Python program started a few hundred times by the configure
# checks: the system's Python, not whatever python3 is first on the PATH
# (a version manager's shim costs more than the compile).
export EMSDK_PYTHON=${EMSDK_PYTHON:-/usr/bin/python3}
deps=$("$root/tools/deps/build-web-deps.sh")
emcmake cmake -S "$root" -B "$dir" -DVELSORA_WERROR=ON -DVELSORA_TESTS=OFF -DVELSORA_WEB_DEPS="$deps" >/dev/null
cmake --build "$dir" -j "$(nproc)" --target zenvalo web_offline zenvalo-sim zenvalo-sim-debug
