#!/usr/bin/env bash
# The command line of the real program with no display at all: each row is
# the arguments, the exit status, which stream speaks, and its first line.
# A row that opened a window (or tried to) would end with 255 and fail.
#   options_test.sh ZENVALO VERSION
set -uo pipefail
zenvalo=$1
version=$2
work=$(mktemp -d /tmp/velsora-options-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/folder"
: >"$work/file"
failures=0

# status|stream|first line|arguments (one per field, separated by spaces)
rows=(
  "0|out|Usage: zenvalo [OPTION]...|--help"
  "0|out|Usage: zenvalo [OPTION]...|-h"
  "0|out|zenvalo (Velsora) $version|--version"
  "0|out|zenvalo (Velsora) $version|-V"
  "2|err|zenvalo: unknown option '--bogus'|--bogus"
  "2|err|zenvalo: unknown option '-x'|-x"
  "2|err|zenvalo: unexpected argument 'stray'|stray"
  "2|err|zenvalo: unexpected argument 'stray'|--help stray"
  "2|err|zenvalo: unknown option '--bogus'|--help --bogus"
  "2|err|zenvalo: --data-dir: no such folder: '$work/missing'|--data-dir $work/missing"
  "2|err|zenvalo: --save-dir: no such folder: '$work/missing'|--save-dir $work/missing"
  "2|err|zenvalo: --data-dir: no such folder: '$work/file'|--data-dir $work/file"
  "2|err|zenvalo: --save-dir: no such folder: '$work/file'|--save-dir=$work/file"
  "2|err|zenvalo: option '--data-dir' needs a value|--data-dir"
  "2|err|zenvalo: --scale needs a whole number from 1 to 16, got '0'|--scale 0"
  "2|err|zenvalo: --volume needs a whole number from 0 to 100, got '101'|--volume 101"
  "2|err|zenvalo: --lang needs en or ja, got 'fr'|--lang fr"
  "2|err|zenvalo: option '--lang' needs a value|--lang"
  "0|out|zenvalo (Velsora) $version|--lang en --version"
  "0|out|zenvalo (Velsora) $version|--data-dir $work/folder --save-dir $work/folder --version"
)

for row in "${rows[@]}"; do
  IFS='|' read -r want stream first args <<<"$row"
  read -r -a argv <<<"$args"
  (cd "$work/folder" && env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 \
    timeout 10 "$zenvalo" "${argv[@]}" >"$work/out" 2>"$work/err")
  status=$?
  got=$(head -n 1 "$work/$stream")
  other=out
  [ "$stream" = out ] && other=err
  problem=""
  [ "$status" = "$want" ] || problem+=" status $status (want $want);"
  [ "$got" = "$first" ] || problem+=" first line '$got' (want '$first');"
  [ -s "$work/$other" ] && problem+=" unexpected std$other: '$(head -c 200 "$work/$other")';"
  if [ "$stream" = err ] && [ "$(sed -n 2p "$work/err")" != "Try 'zenvalo --help' for more information." ]; then
    problem+=" no 'Try zenvalo --help' line;"
  fi
  if [ -n "$(ls -A "$work/folder")" ]; then
    problem+=" left files in the working folder;"
  fi
  if [ -n "$problem" ]; then
    echo "FAIL zenvalo $args:$problem"
    failures=$((failures + 1))
  else
    echo "ok   zenvalo $args"
  fi
done

# The help names the keys and every file the game reads or writes.
env -u DISPLAY "$zenvalo" --help >"$work/help"
for needle in "Keys:" "Escape" "Files:" "resource/" "BGM/" "data.dat" ".local/share/velsora" \
  "share/games/velsora" "--data-dir DIR" "--save-dir DIR" "--lang LANG" "F12"; do
  if ! grep -qF -- "$needle" "$work/help"; then
    echo "FAIL --help does not mention '$needle'"
    failures=$((failures + 1))
  fi
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all rows passed"
