#!/usr/bin/env bash
# The scoreboard's pages in Debian's headless Chromium, driven by
# puppeteer-core through the web tests' tests/web/chromium.mjs (`npm ci` in
# tests/web installs it first, as ./setup.sh test-server does), each test
# file with a velsora-server of SERVER-BUILD of its own on 127.0.0.1 (SQLite
# in a temporary folder, WEB-BUILD under /play/):
# tests/server/board_page.test.mjs (runs played by SERVER-BUILD's zenvalo-sim
# and verified by the server, the board and Watch) and
# tests/server/ranked_page.test.mjs (ranked games played in the web build
# served by the server, their replays verified by the server and by the
# Linux simulator, the server gone). Each stops the server and the browser it
# started, also when it fails.
#   tools/server/test-board.sh SERVER-BUILD WEB-BUILD
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 SERVER-BUILD WEB-BUILD" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/../.." && pwd)
server=$(cd "$1" && pwd)
web=$(cd "$2" && pwd)
if [ ! -d "$root/tests/web/node_modules/puppeteer-core" ]; then
  echo "test-board: the browser tests' library is missing: (cd tests/web && npm ci)" >&2
  exit 1
fi
cd "$root/tests/server"
export VELSORA_SERVER_BUILD=$server VELSORA_WEB_BUILD=$web
node board_page.test.mjs
node ranked_page.test.mjs
