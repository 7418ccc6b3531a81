#!/usr/bin/env bash
# Builds the libraries the Windows game links (SDL2, SDL2_image, SDL2_mixer,
# SDL2_ttf with FreeType and HarfBuzz) with the MinGW-w64 cross compiler, from
# Debian's source packages of the same versions as the installed Linux -dev
# packages (fetched and checked by fetch-source.sh), configured as Debian
# configures what the game's pictures depend on: SDL2_ttf shapes with
# HarfBuzz, as Debian's does, so texts are laid out to the same pixel. Only
# what the game uses is compiled: PNG through SDL2_image's own stb_image (and
# its own miniz for saving screenshots), MP3
# through SDL2_mixer's own dr_mp3, FreeType and HarfBuzz without zlib, bzip2,
# libpng, Brotli, GLib or ICU; no zlib or libpng is needed.
#   build-windows-deps.sh
# prints the prefix (bin/ holds the DLLs, licenses/ their licences). The
# prefix is named after the versions and the compiler; each library leaves a
# stamp named after its build options, so a second call costs nothing and a
# changed option rebuilds that library (and those built on it) only.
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
libs=(libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev libfreetype-dev libharfbuzz-dev)
compiler=$(x86_64-w64-mingw32-g++-posix -dumpfullversion)
key="gcc-$compiler"
declare -A version
for p in "${libs[@]}"; do
  v=$(dpkg-query -W -f='${source:Package}-${source:Version}' "$p" 2>/dev/null) || {
    echo "build-windows-deps: $p is not installed; the Windows libraries follow its version" >&2
    exit 1
  }
  version[$p]=$v
  key+=" $v"
done
prefix=$cache/windows-x64/deps-$(echo "$key" | sha256sum | cut -c1-16)
mkdir -p "$prefix"

# One build at a time per prefix (two developers or CI sharing the cache).
exec 9>"$prefix.lock"
flock 9

src() { "$here/fetch-source.sh" "$1"; }
work=$(mktemp -d "$cache/windows-x64/.build.XXXXXX")
trap 'rm -rf "$work"' EXIT
toolchainHash=$(sha256sum "$toolchain" | cut -c1-12)
rebuilt=""

# Builds one library unless its stamp (version, options, toolchain and the
# stamps of what it is built on) is there.
build() { # name, package, depends-on (space-separated names or -), cmake options...
  local name=$1 package=$2 deps=$3; shift 3
  local options="${version[$package]} $toolchainHash $*"
  local d
  for d in $deps; do
    [ "$d" = - ] || options+=" $(cat "$prefix/.stamp-$d")"
  done
  local stamp
  stamp=$(echo "$options" | sha256sum | cut -c1-16)
  if [ "$(cat "$prefix/.stamp-$name" 2>/dev/null)" = "$stamp" ]; then
    return 0
  fi
  echo "build-windows-deps: $name (${version[$package]})" >&2
  local dir
  dir=$(src "$package")
  cmake -S "$dir" -B "$work/$name" -G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DVELSORA_WINDOWS_DEPS="$prefix" "$@" >"$work/$name.log" 2>&1 &&
    cmake --build "$work/$name" -j "$jobs" >>"$work/$name.log" 2>&1 &&
    cmake --install "$work/$name" >>"$work/$name.log" 2>&1 || {
    tail -n 40 "$work/$name.log" >&2
    echo "build-windows-deps: $name failed (log above)" >&2
    exit 1
  }
  echo "$stamp" > "$prefix/.stamp-$name"
  rebuilt+=" $name"
}

# SDL2 as SDL2.dll; no test library, no Vulkan or GLES, nothing the game
# never calls (sensors, power, locale, URLs). Its two hundred configure
# probes have known answers for this version and compiler: given as an
# initial cache, they take no time.
sdl2Checks=()
sdlVersion=${version[libsdl2-dev]#libsdl2-}
checks=$here/sdl2-${sdlVersion%%+*}-mingw64-gcc$compiler.cmake
[ -f "$checks" ] && sdl2Checks=(-C "$checks")
build SDL2 libsdl2-dev - "${sdl2Checks[@]}" -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF -DSDL_VULKAN=OFF \
  -DSDL_OPENGLES=OFF -DSDL_HAPTIC=ON -DSDL_SENSOR=OFF -DSDL_POWER=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF \
  -DSDL_HIDAPI=ON

# FreeType and HarfBuzz, static, linked into SDL2_ttf.dll.
build freetype libfreetype-dev - -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
  -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
build harfbuzz libharfbuzz-dev freetype -DBUILD_SHARED_LIBS=OFF -DHB_HAVE_FREETYPE=ON -DHB_BUILD_SUBSET=OFF \
  -DHB_HAVE_GLIB=OFF -DHB_HAVE_ICU=OFF -DHB_HAVE_GOBJECT=OFF -DHB_BUILD_UTILS=OFF

build SDL2_image libsdl2-image-dev SDL2 -DBUILD_SHARED_LIBS=ON -DSDL2IMAGE_VENDORED=OFF \
  -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_TESTS=OFF -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_BACKEND_STB=ON \
  -DSDL2IMAGE_BACKEND_WIC=OFF -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_PNG_SAVE=ON -DSDL2IMAGE_JPG=OFF \
  -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_BMP=OFF -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_LBM=OFF \
  -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_SVG=OFF -DSDL2IMAGE_TGA=OFF \
  -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF

build SDL2_mixer libsdl2-mixer-dev SDL2 -DBUILD_SHARED_LIBS=ON -DSDL2MIXER_VENDORED=OFF \
  -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF \
  -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_DRMP3=ON -DSDL2MIXER_MP3_MPG123=OFF \
  -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS= -DSDL2MIXER_WAVE=ON

# HarfBuzz is C++: its runtime goes into the DLL too, so no compiler DLL ships.
build SDL2_ttf libsdl2-ttf-dev "SDL2 freetype harfbuzz" -DBUILD_SHARED_LIBS=ON -DSDL2TTF_VENDORED=OFF \
  -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_HARFBUZZ=ON -DCMAKE_SHARED_LINKER_FLAGS=-static

# The licences the package ships beside the DLLs, by library.
mkdir -p "$prefix/licenses"
for p in libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev; do
  d=$(src "$p")
  n=$(basename "$d")
  cp "$d/LICENSE.txt" "$prefix/licenses/${n%%-[0-9]*}.txt"
done
cp "$(src libfreetype-dev)/docs/FTL.TXT" "$prefix/licenses/freetype-FTL.txt"
cp "$(src libharfbuzz-dev)/COPYING" "$prefix/licenses/harfbuzz.txt"
cp "$(src libsdl2-mixer-dev)/src/codecs/dr_libs/LICENSE" "$prefix/licenses/dr_libs.txt"
[ -z "$rebuilt" ] || echo "build-windows-deps: built$rebuilt" >&2
echo "$prefix"
