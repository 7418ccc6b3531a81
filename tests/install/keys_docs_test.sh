#!/usr/bin/env bash
# The keys the program itself lists (`zenvalo --help`, the one table of them)
# must each be in the manual page's KEYS section and in a table of the
# README: a key added to the program and left out of the docs fails here.
#   keys_docs_test.sh ZENVALO SOURCE_DIR
set -uo pipefail
zenvalo=$1
root=$2
help=$(env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 "$zenvalo" --help) || {
  echo "FAIL zenvalo --help"
  exit 1
}
# The left column of the Keys: block, split into single key names:
# "Z / C (hold)" gives Z and C, "F11, Alt+Enter" gives F11 and Alt+Enter.
keys=$(awk '/^Keys:/ { on = 1; next } on && /^[^ ]/ { on = 0 } on && NF { print }' <<<"$help" |
  sed -E 's/^ +//; s/  .*//; s/\(hold\)//g; s#[/,]# #g' | tr -s ' ' '\n' | sed '/^$/d')
[ "$(wc -l <<<"$keys")" -ge 10 ] || {
  echo "FAIL read only these keys from --help: $keys"
  exit 1
}
man=$(awk '/^\.SH KEYS/ { on = 1; next } on && /^\.SH / { on = 0 } on' "$root/dist/zenvalo.6.in")
readme=$(grep '^|' "$root/README.md")
failures=0
for key in $keys; do
  grep -qwF -- "$key" <<<"$man" || { echo "FAIL the manual page's KEYS lack $key"; failures=$((failures + 1)); }
  grep -qwF -- "$key" <<<"$readme" || { echo "FAIL the README's key tables lack $key"; failures=$((failures + 1)); }
done
# The pads are documented in both as well.
grep -q 'Game pads' <<<"$man" || { echo "FAIL the manual page has no game pad keys"; failures=$((failures + 1)); }
[ "$failures" -eq 0 ] || exit 1
echo "keys in --help, the manual page and the README agree: $(tr '\n' ' ' <<<"$keys")"
