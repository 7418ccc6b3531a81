#!/usr/bin/env bash
# Builds the libraries the Windows game links (SDL2, SDL2_image, SDL2_mixer,
# SDL2_ttf with FreeType) with the MinGW-w64 cross compiler, from Debian's
# source packages of the same versions as the installed Linux -dev packages
# (fetched and checked by fetch-source.sh). Only what the game uses is
# compiled: PNG through SDL2_image's own stb_image, MP3 through SDL2_mixer's
# own dr_mp3, FreeType without zlib, bzip2, libpng, HarfBuzz or Brotli (the
# game draws plain outlines). No zlib or libpng is needed.
#   build-windows-deps.sh
# prints the prefix (bin/ holds the DLLs, lib/cmake and lib/pkgconfig the
# descriptions). The prefix is named after the versions and the compiler, so
# a second call, or one after the other libraries changed nothing, costs
# nothing; a changed version builds a new prefix beside the old one.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
cache=${VELSORA_CACHE:-$HOME/.cache/velsora}
jobs=${VELSORA_JOBS:-$(nproc)}
toolchain=$root/cmake/toolchain-mingw64.cmake

command -v x86_64-w64-mingw32-g++-posix >/dev/null || {
  echo "build-windows-deps: the cross compiler is missing (apt-get install g++-mingw-w64-x86-64-posix)" >&2
  exit 1
}

# Source package and version of each library, from the Linux -dev packages.
libs=(libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev libfreetype-dev)
key=$(x86_64-w64-mingw32-g++-posix -dumpfullversion)
for p in "${libs[@]}"; do
  v=$(dpkg-query -W -f='${source:Package}-${source:Version}' "$p" 2>/dev/null) || {
    echo "build-windows-deps: $p is not installed; the Windows libraries follow its version" >&2
    exit 1
  }
  key+=" $v"
done
# The script itself is part of the key: a changed option builds anew.
key+=" $(sha256sum "$0" "$toolchain" | sha256sum | cut -c1-12)"
hash=$(echo "$key" | sha256sum | cut -c1-16)
prefix=$cache/windows-x64/deps-$hash
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

# One build at a time per prefix (two developers or CI sharing the cache).
mkdir -p "$cache/windows-x64"
exec 9>"$cache/windows-x64/.lock-$hash"
flock 9
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

src() { "$here/fetch-source.sh" "$1"; }
work=$(mktemp -d "$cache/windows-x64/.build-$hash.XXXXXX")
trap 'rm -rf "$work"' EXIT
rm -rf "$prefix"
echo "build-windows-deps: building into $prefix ($key)" >&2

build() { # name, source folder, cmake options...
  local name=$1 dir=$2; shift 2
  echo "build-windows-deps: $name" >&2
  cmake -S "$dir" -B "$work/$name" -G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DVELSORA_WINDOWS_DEPS="$prefix" "$@" >"$work/$name.log" 2>&1 &&
    cmake --build "$work/$name" -j "$jobs" >>"$work/$name.log" 2>&1 &&
    cmake --install "$work/$name" >>"$work/$name.log" 2>&1 || {
    tail -n 40 "$work/$name.log" >&2
    echo "build-windows-deps: $name failed (log above)" >&2
    exit 1
  }
}

# SDL2 as SDL2.dll; no test library, no Vulkan or GLES, nothing the game
# never calls (haptics, sensors, power, locale, the file-system helpers are
# kept: SDL_GetBasePath).
build SDL2 "$(src libsdl2-dev)" -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF \
  -DSDL_VULKAN=OFF -DSDL_OPENGLES=OFF -DSDL_HAPTIC=ON -DSDL_SENSOR=OFF -DSDL_POWER=OFF -DSDL_LOCALE=OFF \
  -DSDL_MISC=OFF -DSDL_HIDAPI=ON

# FreeType, static, linked into SDL2_ttf.dll.
build freetype "$(src libfreetype-dev)" -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
  -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON

build SDL2_image "$(src libsdl2-image-dev)" -DBUILD_SHARED_LIBS=ON -DSDL2IMAGE_VENDORED=OFF \
  -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_TESTS=OFF -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_BACKEND_STB=ON \
  -DSDL2IMAGE_BACKEND_WIC=OFF -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_PNG_SAVE=OFF -DSDL2IMAGE_JPG=OFF \
  -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_BMP=OFF -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_LBM=OFF \
  -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_SVG=OFF -DSDL2IMAGE_TGA=OFF \
  -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF

build SDL2_mixer "$(src libsdl2-mixer-dev)" -DBUILD_SHARED_LIBS=ON -DSDL2MIXER_VENDORED=OFF \
  -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF \
  -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_DRMP3=ON -DSDL2MIXER_MP3_MPG123=OFF \
  -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS= -DSDL2MIXER_WAVE=ON

build SDL2_ttf "$(src libsdl2-ttf-dev)" -DBUILD_SHARED_LIBS=ON -DSDL2TTF_VENDORED=OFF -DSDL2TTF_SAMPLES=OFF \
  -DSDL2TTF_HARFBUZZ=OFF

# The licences the package ships beside the DLLs, by library.
mkdir -p "$prefix/licenses"
for p in libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev; do
  d=$(src "$p")
  n=$(basename "$d")
  cp "$d/LICENSE.txt" "$prefix/licenses/${n%%-[0-9]*}.txt"
done
ft=$(src libfreetype-dev)
cp "$ft/docs/FTL.TXT" "$prefix/licenses/freetype-FTL.txt"
cp "$(src libsdl2-mixer-dev)/src/codecs/dr_libs/LICENSE" "$prefix/licenses/dr_libs.txt"
touch "$prefix/.complete"
echo "$prefix"
