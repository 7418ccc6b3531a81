#!/usr/bin/env bash
# Every key list a player reads, against the program's own key tables (the
# game's keys, the program's own keys and the settings' key rows, printed by
# key_table_dump): each list must name exactly those keys, so a key of
# another game ("X slows down"), a misspelt one ("Esc") or one left out
# fails here, naming the document and the key. The metainfo only mentions
# keys in passing; each one it names must be a key of the program.
#   keys_docs_test.sh KEY_TABLE_DUMP ZENVALO SOURCE_DIR
set -uo pipefail
dump=$1
zenvalo=$2
root=$3

table=$("$dump" | awk '{ print $1 }' | LC_ALL=C sort -u) || {
  echo "FAIL key_table_dump"
  exit 1
}
# The Windows program has no scoreboard client yet: its document leaves out
# the ranked game's key.
offline=$("$dump" | awk '$2 != "ranked" || NF > 2 { print $1 }' | LC_ALL=C sort -u)
help=$(env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 "$zenvalo" --help) || {
  echo "FAIL zenvalo --help"
  exit 1
}

# The key cells of a document, one a line, as its readers see them ("Z / C
# (hold)", "F11 or Alt+Enter", "← →"), made into key names, one a line:
# what stands in brackets goes, arrows are named, and /, commas and "or"
# separate keys.
keyNames() {
  sed -E 's/\([^)]*\)//g; s/←/ Left /g; s/→/ Right /g; s/↑/ Up /g; s/↓/ Down /g; s#[/,]# #g' |
    tr -s ' \t' '\n' | sed '/^$/d; /^or$/d' | LC_ALL=C sort -u
}

# A block as --help prints it ("Keys:", then lines indented by two spaces
# whose left column, up to two spaces, names the keys; a line indented
# further goes on with the text); README.txt keeps the same.
helpBlock() {
  awk '/^Keys:/ { on = 1; next } on && /^[^ ]/ { on = 0 } on && /^  [^ ]/ { print }' | sed -E 's/^ +//; s/  .*//'
}
# The manual page's KEYS section up to its game pads: the .B lines.
manKeys() {
  awk '/^\.SH KEYS/ { on = 1; next } on && /^\.S[HS] / { on = 0 } on && /^\.B / { sub(/^\.B /, ""); print }' |
    sed 's/\\-/-/g'
}
# The README's key tables: every table whose first column is headed "Key".
readmeKeys() {
  awk -F'|' '/^\| *Key *\|/ { on = 1; next } on && /^\|/ { print $2; next } { on = 0 }' | sed '/^ *-*$/d'
}
# The web page's key table, but for its row of the pad's buttons.
webKeys() {
  awk '/<table class="keys">/ { on = 1 } on { print } /<\/table>/ { on = 0 }' |
    grep -o '<th>[^<]*</th>' | sed 's/<[^>]*>//g' | grep -vx 'Pad'
}
# Keys the metainfo names in passing: "a screenshot key (F12)".
metainfoKeys() {
  grep -oE 'keys? \([^)]*\)' | sed -E 's/^keys? \(//; s/\)$//'
}

failures=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}
# check NAME COMPLETE [KEYS]: the keys read from stdin against the table
# (or KEYS); COMPLETE (yes) also wants every key of it.
check() {
  local name=$1 complete=$2 table=${3:-$table} named key
  named=$(keyNames)
  [ -n "$named" ] || {
    fail "$name: no key list found"
    return
  }
  while read -r key; do
    grep -qxF -- "$key" <<<"$table" || fail "$name names '$key', which is no key of the program"
  done <<<"$named"
  [ "$complete" = yes ] || return 0
  while read -r key; do
    grep -qxF -- "$key" <<<"$named" || fail "$name lacks the key '$key'"
  done <<<"$table"
}

# (Each reads its own input, not a pipe: its failures count in this shell.)
check "zenvalo --help" yes < <(helpBlock <<<"$help")
check "the manual page's KEYS" yes < <(manKeys <"$root/dist/zenvalo.6.in")
check "README.md's key tables" yes < <(readmeKeys <"$root/README.md")
check "the Windows README.txt" yes "$offline" < <(helpBlock <"$root/dist/windows/README.txt.in")
check "the web page's key table" yes < <(webKeys <"$root/web/index.html")
check "the metainfo" no < <(metainfoKeys <"$root/dist/velsora.metainfo.xml.in")

# The pads are documented beside the keys as well.
grep -q '^\.SS Game pads' "$root/dist/zenvalo.6.in" || fail "the manual page has no game pad buttons"
grep -q '^| Pad |' "$root/README.md" || fail "README.md has no table of the pad's buttons"

[ "$failures" -eq 0 ] || exit 1
echo "every key list names the program's keys: $(tr '\n' ' ' <<<"$table")"
