#!/usr/bin/env bash
# Writes the golden input scripts release.script and debug.script. Run only to
# make new scripts (after a change of the bot or of what a run must reach);
# the hashes of their traces are then rewritten with `cmake --build BUILD
# --target golden_update`.
#   tests/golden/make_scripts.sh BUILD-DIR
# Each script: the bot's first 9000 passes on EXTREME (title, three
# difficulty changes, play with bouncing and homing bullets and grazes), then
# standing still until hit (game over), the title with difficulty changes, the
# ranking page, a second game on NORMAL that ends the same way, the ranking
# page again, and idle passes up to 20000.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$root/resource" "$root/BGM" "$work/"
(cd "$work" && "$build/tools/sim/zenvalo-sim" --bot --difficulty 3 --frames 9000 --record bot.keys)

# After the first game over: the release build keeps the cursor on EXTREME,
# the debug build puts it back on EASY; both go to NORMAL by way of HARD.
release_menu=$'1 Left\n10\n1 Left\n10\n1 Right\n10\n1 Left\n10\n'
debug_menu=$'1 Right\n10\n1 Right\n10\n1 Right\n10\n1 Left\n10\n1 Left\n10\n'

write() { # variant, menu keys
  {
    echo "# Golden run of the $1 build, made by tests/golden/make_scripts.sh: the bot's"
    echo "# play on EXTREME, a game over, difficulty changes, the ranking page, a second"
    echo "# game on NORMAL, its game over and the ranking page again."
    cat "$work/bot.keys"
    echo "# stand still until hit; the game-over page"
    echo "1500"
    echo "1 Enter"
    echo "30"
    echo "# title: difficulty changes, then the ranking page and back"
    printf '%s' "$2"
    echo "1 Space"
    echo "60"
    echo "1 Space"
    echo "30"
    echo "# second game on NORMAL: a little movement, then standing still until hit"
    echo "1 Enter"
    echo "120 Z Left"
    echo "60 C Up"
    echo "2000"
    echo "1 Enter"
    echo "30"
    echo "1 Space"
    echo "60"
    echo "1 Space"
  } > "$here/$1.script"
  # Idle passes up to 20000.
  local used
  used=$(grep -v '^#' "$here/$1.script" | awk '{n += $1} END {print n}')
  echo "$((20000 - used))" >> "$here/$1.script"
}
write release "$release_menu"
write debug "$debug_menu"
