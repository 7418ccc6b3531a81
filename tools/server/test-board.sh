#!/usr/bin/env bash
# The scoreboard's page in Debian's headless Chromium
# (tests/server/board_page.test.mjs, driven through its DevTools protocol by
# the web tests' own client): a velsora-server of SERVER-BUILD on 127.0.0.1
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
cd "$root/tests/server"
VELSORA_SERVER_BUILD=$server VELSORA_WEB_BUILD=$web exec node board_page.test.mjs
