#!/usr/bin/env bash
# The scoreboard server's figures, against a build made with
# -DVELSORA_SERVER=ON -DVELSORA_BENCH=ON (bench/run.sh calls it when the
# build has the server; it runs alone too). Everything talks to 127.0.0.1
# only and stops by itself.
#
#   bench/server/run.sh BUILD_DIR
#   SERVER_BENCH_VERIFY_RUNS  timed verifications of the three-minute game (default 10)
#   SERVER_BENCH_DATABASES    back ends to load (default "sqlite postgresql")
#   SERVER_BENCH_ROUNDS       rounds of uploads and reads per back end (default 3)
#   SERVER_BENCH_UPLOADS      uploads per round (default 1000)
#   SERVER_BENCH_READ_SECONDS seconds of board reads at 500 a second per phase (default 15)
#
# It prints the measured lines (one per measurement, key=value) and then a
# Markdown table of them.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: bench/server/run.sh BUILD_DIR}" && pwd)
sim=$build/tools/sim/zenvalo-sim
server=$build/server/velsora-server
load=$build/bench/server/velsora-server-load
verifyRuns=${SERVER_BENCH_VERIFY_RUNS:-10}
databases=${SERVER_BENCH_DATABASES:-sqlite postgresql}
rounds=${SERVER_BENCH_ROUNDS:-3}
uploads=${SERVER_BENCH_UPLOADS:-1000}
readSeconds=${SERVER_BENCH_READ_SECONDS:-15}
for program in "$sim" "$server" "$load"; do
  [ -x "$program" ] || { echo "server bench: $program is missing (build with -DVELSORA_SERVER=ON -DVELSORA_BENCH=ON)" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/velsora-server-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
lines=$work/lines.txt
: >"$lines"
say() { echo "$*" | tee -a "$lines"; }

# (a) CPU of one verification of a three-minute ranked game, as a worker
# runs it: the replay alone in an empty folder, the ticket's clock given.
clock=1765860000
echo "server bench: a three-minute ranked game on clock $clock ..." >&2
"$here/make_replay.sh" "$sim" "$clock" "$work/game.replay" 10800
mkdir "$work/verify"
cp "$work/game.replay" "$work/verify/run.replay"
passes=$(awk '/^@end/ { print $2 }' "$work/game.replay")
bytes=$(wc -c <"$work/game.replay")
gzipBytes=$(gzip -9 -c "$work/game.replay" | wc -c)
loadBefore=$(cut -d' ' -f1-3 /proc/loadavg)
(cd "$work/verify" && hyperfine --style none --warmup 2 --runs "$verifyRuns" --export-json "$work/verify.json" \
  "$sim --verify run.replay --json --ranked-clock $clock" >/dev/null 2>&1)
loadAfter=$(cut -d' ' -f1-3 /proc/loadavg)
read -r user system wall < <(python3 -c '
import json, sys
r = json.load(open(sys.argv[1]))["results"][0]
print(r["user"], r["system"], r["median"])' "$work/verify.json")
# GNU time on one more run, as a check on hyperfine's figure.
gnu=$(cd "$work/verify" && { /usr/bin/time -f '%U %S' "$sim" --verify run.replay --json --ranked-clock "$clock" >/dev/null; } 2>&1 | tail -n 1)
say "verify passes=$passes bytes=$bytes gzip_bytes=$gzipBytes runs=$verifyRuns user_s=$user system_s=$system" \
  "cpu_s=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.4f", u + s }') wall_median_s=$wall" \
  "gnu_time_user_sys=${gnu// /+} load=$loadBefore/$loadAfter"

# (b) and (c) against a real server, per back end.
for db in $databases; do
  echo "server bench: uploads and board reads on $db (about $((4 + rounds)) minutes) ..." >&2
  "$load" --server "$server" --sim "$sim" --make-replay "$here/make_replay.sh" --db "$db" --rounds "$rounds" \
    --uploads "$uploads" --read-seconds "$readSeconds" | tee -a "$lines"
done

# The table.
echo
echo "| Measure | Result | Notes |"
echo "|---|---|---|"
awk '
  function v(k,   i, kv) { for (i = 2; i <= NF; i++) { split($i, kv, "="); if (kv[1] == k) return kv[2] } return "" }
  # A failed request counts as slower than any answer.
  function ms(x) { return x + 0 >= 1e8 ? "failed" : x " ms" }
  # "load=1 5 15/1 5 15": the one-minute load average before and after.
  function load(   text, parts, a, b) {
    text = substr($0, index($0, "load=") + 5); split(text, parts, "/"); split(parts[1], a, " "); split(parts[2], b, " ")
    return "load average " a[1] " to " b[1]
  }
  $1 == "verify" {
    printf "| CPU of one verification, %s passes (%s bytes, %s gzip -9) | %.3f s | user %s + system %s, mean of %s hyperfine runs; GNU time %s; %s |\n",
      v("passes"), v("bytes"), v("gzip_bytes"), v("cpu_s"), v("user_s"), v("system_s"), v("runs"), v("gnu_time_user_sys"), load()
  }
  $1 == "accept" {
    printf "| Uploads accepted, %s, round %s | %s/s | %s of %s in %s s, 8 clients (%s), server CPU %s ms an upload, %s |\n",
      v("db"), v("round"), v("per_second"), v("accepted"), v("uploads"), v("seconds"), v("statuses"), v("server_cpu_per_upload_ms"), load()
  }
  $1 == "reads" {
    extra = v("verifying") == "yes" ? sprintf("while verifying (%s runs finished, simulators %s s CPU)", v("runs_finished"), v("simulator_cpu_s")) \
                                    : sprintf("nothing verifying, server CPU %s ms a read, %s bytes an answer", v("server_cpu_per_read_ms"), v("board_bytes"))
    printf "| Board reads at %s/s, %s, round %s | p50 %s, p99 %s | %s achieved, %s failed, max %s, board of %s verified runs, %s; %s |\n",
      v("rate"), v("db"), v("round"), ms(v("p50_ms")), ms(v("p99_ms")), v("achieved"), v("failed"), ms(v("max_ms")), v("board_runs"), extra, load()
  }
  $1 == "stored" {
    printf "| Database per stored run, %s | %s bytes | %s runs, %s bytes in all |\n", v("db"), v("per_run_bytes"), v("runs"), v("database_bytes")
  }' "$lines"
