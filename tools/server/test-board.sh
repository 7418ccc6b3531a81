#!/usr/bin/env bash
# The scoreboard's page in Debian's headless Chromium
# (tests/server/board_page.test.mjs, driven by puppeteer-core through the web
# tests' tests/web/chromium.mjs; `npm ci` in tests/web installs it first, as
# ./setup.sh test-server does): a velsora-server of SERVER-BUILD on 127.0.0.1
# with SQLite in a temporary folder and WEB-BUILD under /play/, runs played
# by SERVER-BUILD's zenvalo-sim and verified by the server, the board and
# Watch. The test stops the server and the browser it started, also when it
# fails.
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
VELSORA_SERVER_BUILD=$server VELSORA_WEB_BUILD=$web exec node board_page.test.mjs
