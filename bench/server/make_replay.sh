#!/usr/bin/env bash
# Makes a ranked replay of one real EASY game of about PASSES passes (default
# 10 800: three minutes at 60 a second) on a ticket's clock, as a player's
# game would be uploaded: a fresh program, the game started from the title,
# played, lost, and a second on the game-over page.
#
#   bench/server/make_replay.sh ZENVALO_SIM CLOCK OUT [PASSES]
#
# The simulator's bot plays the game, but it cannot be told when to lose:
# its keys end PASSES - 60 passes in, and the player standing still from
# there is hit within a few dozen passes on EASY. Some clocks make the bot
# lose early; the game is then started k seconds later (60 k idle passes on
# the title page, which read nothing the game keeps), which is the bot's
# game on the clock CLOCK + k.
set -euo pipefail
sim=${1:?usage: make_replay.sh ZENVALO_SIM CLOCK OUT [PASSES]}
clock=${2:?usage: make_replay.sh ZENVALO_SIM CLOCK OUT [PASSES]}
out=${3:?usage: make_replay.sh ZENVALO_SIM CLOCK OUT [PASSES]}
total=${4:-10800}
# The work happens in a scratch folder.
sim=$(realpath "$sim")
out=$(realpath -m "$out")

work=$(mktemp -d "${TMPDIR:-/tmp}/velsora-make-replay.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# Passes and the first game over's pass of a replay: "PASSES GAMEOVER" (0
# when none).
passesOf() {
  awk '/^[0-9]/ { p += $1 } /^@gameover/ && !g { g = p } /^@end/ { e = $2 } END { print e + 0, g + 0 }' "$1"
}
# Plays a plain script on the ticket's clock into a replay, from a fresh
# program (no data.dat).
play() {
  rm -f data.dat
  "$sim" --input "$1" --ranked-clock "$clock" --write-replay "$2" >/dev/null 2>&1
}

for k in 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15; do
  lead=$((60 * k))
  botPasses=$((total - lead - 60))
  rm -f data.dat
  "$sim" --bot --difficulty 0 --frames "$botPasses" --ranked-clock $((clock + k)) \
    --write-replay bot.replay >/dev/null 2>&1
  read -r _ lost < <(passesOf bot.replay)
  [ "$lost" -eq 0 ] || continue
  # The bot's steps (no header, clock, checkpoint or footer lines), then
  # standing still until the game is lost.
  { [ "$lead" -eq 0 ] || echo "$lead"; grep -v -e '^@' -e '^velsora-replay' bot.replay; echo 600; } >try.txt
  play try.txt try.replay
  read -r _ lost < <(passesOf try.replay)
  [ "$lost" -gt 0 ] || continue
  # The same game, ending one second after the game over.
  { [ "$lead" -eq 0 ] || echo "$lead"; grep -v -e '^@' -e '^velsora-replay' bot.replay
    echo $((lost + 60 - lead - botPasses)); } >game.txt
  play game.txt game.replay
  read -r passes lost < <(passesOf game.replay)
  if [ "$lost" -gt 0 ] && [ "$(grep -c '^@gameover' game.replay)" -eq 1 ]; then
    cp game.replay "$out"
    echo "make_replay: $out: $passes passes, the game lost at pass $lost (started $k s late)" >&2
    exit 0
  fi
done
echo "make_replay: no game of about $total passes found for clock $clock" >&2
exit 1
