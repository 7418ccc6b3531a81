#!/usr/bin/env bash
# Rebuilds the asset generator and rewrites the committed pictures and
# sounds (resource/*.png, resource/*.mp3, BGM/main.mp3) and the desktop icons
# (dist/icons/velsora-*.png) from code.
#   tools/assetgen/regenerate.sh [build-dir]   (default: build-assets)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-assets}
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target assetgen -j "$(nproc)"
"$build/tools/assetgen/assetgen" "$root"
echo "assets written below $root/resource, $root/BGM and $root/dist/icons"
