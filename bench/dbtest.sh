#!/usr/bin/env bash
# The load test against mariadb-slap: 100 users (VLM_BENCH_USERS) each running the same 1,000
# primary-key SELECTs (VLM_BENCH_QUERIES) once, VLM_BENCH_RUNS rounds of each side in turn.
#   A: dbtest_bench FILE         the window's time from 実行 to the last user's end, and the
#                                interface thread's event-loop delay while it runs
#   B: mariadb-slap --concurrency=100 --iterations=1 --query=FILE
#                                its own "Average number of seconds to run all queries"
# One untimed round of each side first, then A B pairs; the ratio is the median of the pairs' A/B,
# compared unrounded with the goal (printed to four places).
# Goal: median A/B <= 1.2, and the 99th percentile of the event-loop delay under 100 ms, taken as
# the median of the runs' own 99th percentiles (the worst run's is printed beside it).
#   bench/dbtest.sh [build folder]
# Needs the sandbox server (scripts/sandbox start) and a build with -DVELMORA_BENCH=ON. Raises
# max_connections for the run and puts it back afterwards.
set -euo pipefail
BUILD=${1:-build}
BENCH=$BUILD/bench/dbtest_bench
. "$(dirname "$0")/benchsetup.sh" vlm_dbtest_bench
BENCH=$(cd "$(dirname "$BENCH")" && pwd)/$(basename "$BENCH")
USERS=${VLM_BENCH_USERS:-100}
QUERIES=${VLM_BENCH_QUERIES:-1000}
WORK=$(mktemp -d)
OLD_MAX=$(sql -N -e "SELECT @@global.max_connections")
sql -e "SET GLOBAL max_connections = $((USERS * 2 + 100))"
trap 'sql -e "SET GLOBAL max_connections = $OLD_MAX" || true; sql -e "DROP DATABASE IF EXISTS $DB" || true; rm -rf "$WORK"' EXIT
sql -e "CREATE DATABASE $DB; USE $DB; CREATE TABLE t (id int primary key, v varchar(40)) engine=InnoDB;
        INSERT INTO t SELECT seq, concat('value ', seq) FROM seq_1_to_$QUERIES"
for i in $(seq 1 "$QUERIES"); do printf 'select v from t where id = %d\n;\n' "$i"; done > "$WORK/q.sql"
export VLM_BENCH_DB=$DB VLM_BENCH_USERS=$USERS QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

run_a() {
  local a
  a=$("$BENCH" "$WORK/q.sql")
  echo "$a" | grep -q "done=$USERS " || { echo "dbtest.sh: not every user finished: $a" >&2; exit 1; }
  echo "$a"
}
run_b() {
  mariadb-slap --defaults-extra-file="$CNF" --create-schema="$DB" --concurrency="$USERS" --iterations=1 \
    --query="$WORK/q.sql" --delimiter=";" | awk '/Average number of seconds to run all queries/ { print $(NF-1) }'
}
run_a >/dev/null
run_b >/dev/null
: > "$WORK/pairs"
for r in $(seq 1 "$RUNS"); do
  a=$(run_a)
  b=$(run_b)
  sa=$(echo "$a" | sed 's/.*seconds=\([0-9.]*\).*/\1/')
  d=$(echo "$a" | sed 's/.*delay_p99_ms=\([0-9]*\).*/\1/')
  echo "pair $r: A: $a"
  echo "pair $r: B: seconds=$b  A/B $(awk -v a="$sa" -v b="$b" 'BEGIN { printf "%.3f", a / b }')"
  echo "$sa $b $d" >> "$WORK/pairs"
done
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ma=$(awk '{ print $1 }' "$WORK/pairs" | median)
mb=$(awk '{ print $2 }' "$WORK/pairs" | median)
ratio=$(awk '{ print $1 / $2 }' "$WORK/pairs" | median)
delay=$(awk '{ print $3 }' "$WORK/pairs" | median)
worst=$(awk '{ print $3 }' "$WORK/pairs" | sort -n | tail -1)
verdict=$(awk -v r="$ratio" -v d="$delay" 'BEGIN { print (r <= 1.2 ? "met" : "MISSED") " / " (d < 100 ? "met" : "MISSED") }')
printf '== %s users x %s primary-key selects, %s pairs: load test median %ss, mariadb-slap median %ss, A/B %.4f (median of the pairs; goal <= 1.2); p99 event-loop delay median %s ms, worst %s ms (goal < 100): %s\n' \
  "$USERS" "$QUERIES" "$RUNS" "$ma" "$mb" "$ratio" "$delay" "$worst" "$verdict"
awk -v r="$ratio" -v d="$delay" 'BEGIN { exit !(r <= 1.2 && d < 100) }'
