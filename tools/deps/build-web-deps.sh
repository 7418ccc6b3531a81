#!/usr/bin/env bash
# Builds SDL2, SDL2_image, SDL2_mixer and SDL2_ttf (with FreeType) for the web
# with Emscripten, from Debian's source packages of the versions installed on
# this machine (tools/deps/fetch-source.sh), as static libraries in a prefix.
#   build-web-deps.sh
# prints the prefix. Each prefix is named by the versions of the five sources,
# of emcc and of this script, and kept in $VELSORA_CACHE (default
# ~/.cache/velsora), so a second call costs nothing. Debian's emscripten
# ships its system libraries (libc, libc++) built, in a frozen cache.
#
# Only what the game uses is built: PNG pictures through stb_image and saved
# screenshots through SDL2_image's miniz (no libpng, no zlib), MP3 through dr_mp3, TrueType through FreeType without its
# compressed-font and colour-glyph helpers, nor its drivers of other font
# formats. No threads, no shared libraries.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cache=${VELSORA_CACHE:-$HOME/.cache/velsora}
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
# emcc is a Python program started a few hundred times by the configure
# checks: the system's Python, not whatever python3 is first on the PATH
# (a version manager's shim costs more than the compile).
export EMSDK_PYTHON=${EMSDK_PYTHON:-/usr/bin/python3}
jobs=$(nproc)

command -v emcc >/dev/null || { echo "build-web-deps: emcc not found (apt-get install emscripten)" >&2; exit 1; }
emversion=$(emcc -dumpversion)

sources=()
for pkg in libsdl2-dev libfreetype-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev; do
  sources+=("$("$here/fetch-source.sh" "$pkg")")
done
sdl=${sources[0]} freetype=${sources[1]} image=${sources[2]} mixer=${sources[3]} ttf=${sources[4]}

key=$( (printf '%s\n' "$emversion" "${sources[@]##*/}"; cat "$0") | sha256sum | cut -c1-12)
prefix=$cache/web/deps-$key
if [ -f "$prefix/.built" ]; then
  echo "$prefix"
  exit 0
fi

work=$(mktemp -d "$cache/web/.build.XXXXXX" 2>/dev/null || { mkdir -p "$cache/web" && mktemp -d "$cache/web/.build.XXXXXX"; })
trap 'rm -rf "$work"' EXIT
stage=$work/prefix

# One CMake build of a source tree into the staged prefix; messages go to a
# log that is shown when the step fails.
step() { # name source-dir cmake-options...
  local name=$1 src=$2
  shift 2
  echo "build-web-deps: $name" >&2
  if ! { emcmake cmake -S "$src" -B "$work/$name" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
      -DCMAKE_INSTALL_PREFIX="$stage" -DCMAKE_PREFIX_PATH="$stage" -DCMAKE_FIND_ROOT_PATH="$stage" \
      -DCMAKE_C_FLAGS="-O2" "$@" &&
    cmake --build "$work/$name" -j "$jobs" &&
    cmake --install "$work/$name"; } >"$work/$name.log" 2>&1; then
    tail -n 40 "$work/$name.log" >&2
    echo "build-web-deps: $name failed (log above)" >&2
    exit 1
  fi
}

# SDL's own text conversions (UTF-8, UTF-16, UCS-4, Latin-1) rather than the
# C library's iconv, whose tables for every legacy Chinese, Japanese and
# Korean code page (some 110 kB compressed) the page would otherwise carry;
# no OpenGL ES renderer (the kit draws in software and puts the picture on a
# 2D canvas), no haptics, sensors, power, locale or URL opening.
step sdl2 "$sdl" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF -DSDL_SYSTEM_ICONV=OFF \
  -DSDL_OPENGLES=OFF -DSDL_OPENGL=OFF -DSDL_HAPTIC=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF -DSDL_LOCALE=OFF \
  -DSDL_MISC=OFF
# FreeType with the modules a TrueType face needs (the TrueType driver and
# its tables, the autofitter, the anti-aliased and monochrome rasterisers):
# a copy of the source with its own module list.
cp -r "$freetype" "$work/freetype-src"
cat >"$work/freetype-src/include/freetype/config/ftmodule.h" <<'MODULES'
FT_USE_MODULE( FT_Module_Class, autofit_module_class )
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Module_Class, psnames_module_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
FT_USE_MODULE( FT_Renderer_Class, ft_raster1_renderer_class )
MODULES
step freetype "$work/freetype-src" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
step sdl2_image "$image" -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF \
  -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_PNG_SAVE=ON -DSDL2IMAGE_JPG=OFF \
  -DSDL2IMAGE_BMP=OFF -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF \
  -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_SVG=OFF -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF \
  -DSDL2IMAGE_XV=OFF
step sdl2_mixer "$mixer" -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
  -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF \
  -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVE=ON -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_DRMP3=ON \
  -DSDL2MIXER_MP3_MPG123=OFF
step sdl2_ttf "$ttf" -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF

# The licences travel with the build of the page.
mkdir -p "$stage/share/licenses"
cp "$sdl/LICENSE.txt" "$stage/share/licenses/SDL2.txt"
cp "$image/LICENSE.txt" "$stage/share/licenses/SDL2_image.txt"
cp "$mixer/LICENSE.txt" "$stage/share/licenses/SDL2_mixer.txt"
cp "$ttf/LICENSE.txt" "$stage/share/licenses/SDL2_ttf.txt"
cp "$freetype/docs/FTL.TXT" "$stage/share/licenses/FreeType.txt"
touch "$stage/.built"
rm -rf "$prefix"
mv "$stage" "$prefix"
echo "$prefix"
