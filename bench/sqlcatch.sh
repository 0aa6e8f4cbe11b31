#!/usr/bin/env bash
# The slow-query window's list of 200,000 logged statements (VLM_BENCH_STATEMENTS) against the
# command-line client running the same query, whole processes in pairs (bench/pair.sh,
# VLM_BENCH_RUNS pairs):
#   sqlcatch_bench --once                start, connect, the window, 表示 of every execution (every
#                                        row read and listed; texts are made for the rows the view
#                                        shows, as in the program, not for all 200,000)
#   mariadb -B -e '<listing query>'      start, connect, the query, rows to a file
# The statements are logged for real: long_query_time 0 while the client runs them. Each run
# must list them all, else the benchmark fails. Goal: A/B <= 2.
#   bench/sqlcatch.sh [build folder]
# Needs the sandbox server (scripts/sandbox start) and a build with -DVELMORA_BENCH=ON. Empties
# mysql.slow_log before and after, and puts the log settings back.
set -euo pipefail
BUILD=${1:-build}
BENCH=$BUILD/bench/sqlcatch_bench
. "$(dirname "$0")/benchsetup.sh" vlm_sqlcatch_bench
BENCH=$(cd "$(dirname "$BENCH")" && pwd)/$(basename "$BENCH")
STATEMENTS=${VLM_BENCH_STATEMENTS:-200000}
WORK=$(mktemp -d)

SAVED=$(sql -N -e "SELECT CONCAT('SET GLOBAL slow_query_log=', @@global.slow_query_log, ', long_query_time=',
  @@global.long_query_time, ', log_output=''', @@global.log_output, '''')")
cleanup() {
  sql -e "SET GLOBAL slow_query_log=0; $SAVED; TRUNCATE TABLE mysql.slow_log" || true
  sql -e "DROP DATABASE IF EXISTS $DB" || true
  rm -rf "$WORK"
}
trap cleanup EXIT
sql -e "CREATE DATABASE $DB; SET GLOBAL slow_query_log=0; TRUNCATE TABLE mysql.slow_log"
seq 1 "$STATEMENTS" | awk '{ print "select " $1 " as n, '"'"'row'"'"';" }' > "$WORK/script.sql"
sql -e "SET GLOBAL log_output='TABLE', long_query_time=0, slow_query_log=1"
sql "$DB" < "$WORK/script.sql" > /dev/null
sql -e "SET GLOBAL slow_query_log=0"
LOGGED=$(sql -N -e "SELECT COUNT(*) FROM mysql.slow_log")
[ "$LOGGED" -ge "$STATEMENTS" ] || { echo "sqlcatch.sh: only $LOGGED statements were logged" >&2; exit 1; }
export VLM_BENCH_DB=$DB QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
printf '%s\n' "$("$BENCH" --sql)" > "$WORK/query.sql"

PAIR=$PWD/bench/pair.sh
echo "== $LOGGED logged statements: slow-query window's list (A) vs mariadb -B with the same query (B)"
"$PAIR" -n "$RUNS" --timeout 900 --goal "A/B <= 2" \
  --check-a "awk -F'rows=' '{ exit !(\$2 + 0 >= $LOGGED) }'" \
  --check-b "test \$(wc -l < $WORK/list.tsv) -gt $LOGGED" \
  --vs "exec mariadb --defaults-extra-file=$CNF --default-character-set=utf8mb4 -B $DB -e \"\$(cat $WORK/query.sql)\" > $WORK/list.tsv" \
  -- "$BENCH" --once
