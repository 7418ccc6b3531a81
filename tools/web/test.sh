#!/usr/bin/env bash
# The web build's tests: the WebAssembly simulators against the native ones
# (both golden runs and a bot game of 5 000 passes on each difficulty; the long
# comparisons of docs/benchmarks.md give compare_sim.sh more), then the page in
# headless Chromium (tests/web/page.test.mjs, driving Debian's Chromium
# through puppeteer-core: `npm ci` in tests/web installs it first, as
# ./setup.sh test-web does).
#   tools/web/test.sh NATIVE-BUILD WEB-BUILD
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
native=$(cd "$1" && pwd)
web=$(cd "$2" && pwd)
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
if [ ! -d "$root/tests/web/node_modules/puppeteer-core" ]; then
  echo "test: the browser tests' library is missing: (cd tests/web && npm ci)" >&2
  exit 1
fi

"$root/tools/web/compare_sim.sh" "$native" "$web" "$root" 5000 1

cd "$root/tests/web"
VELSORA_ROOT=$root VELSORA_WEB_BUILD=$web VELSORA_NATIVE_BUILD=$native node page.test.mjs
