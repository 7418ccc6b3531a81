#!/bin/sh
# One bot run of the simulator in a private directory (it writes data.dat);
# under the sanitizer build any report makes it fail.
#   run_sim_bot.sh SIMULATOR SOURCE_DIR FRAMES DIFFICULTY
set -eu
sim=$1 src=$2 frames=$3 difficulty=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/velsora-simbot.XXXXXX")
trap 'rm -rf "$work"' EXIT
ln -s "$src/resource" "$work/resource"
ln -s "$src/BGM" "$work/BGM"
cd "$work"
"$sim" --bot --difficulty "$difficulty" --frames "$frames"
