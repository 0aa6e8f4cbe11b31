#!/usr/bin/env bash
# The table-access window's 表示 over 500,000 general-log rows (VLM_BENCH_ROWS) holding 5,000
# distinct statements over 300 tables, all checked, against the command-line client reading the
# same log, whole processes in pairs (bench/pair.sh, VLM_BENCH_RUNS pairs):
#   sqlcrud_bench --once                start, connect, the window, 表示
#   mariadb -B -e '<log query>'         start, connect, the query, rows to /dev/null
# The rows are logged for real (the general log on while the client runs the statements). Each
# run must list every statement once per table, else the benchmark fails. Goal: A/B <= 2.
#   bench/sqlcrud.sh [build folder]
# Needs the sandbox server (scripts/sandbox start) and a build with -DVELMORA_BENCH=ON. Empties
# mysql.general_log before and after, and puts the log settings back.
set -euo pipefail
BUILD=${1:-build}
BENCH=$BUILD/bench/sqlcrud_bench
. "$(dirname "$0")/benchsetup.sh" vlm_sqlcrud_bench
BENCH=$(cd "$(dirname "$BENCH")" && pwd)/$(basename "$BENCH")
ROWS=${VLM_BENCH_ROWS:-500000}
TABLES=300
DISTINCT=5000
WORK=$(mktemp -d)

SAVED=$(sql -N -e "SELECT CONCAT('SET GLOBAL general_log=', @@global.general_log, ', log_output=''', @@global.log_output, '''')")
cleanup() {
  sql -e "SET GLOBAL general_log=0; $SAVED; TRUNCATE TABLE mysql.general_log" || true
  sql -e "DROP DATABASE IF EXISTS $DB" || true
  rm -rf "$WORK"
}
trap cleanup EXIT
sql -e "CREATE DATABASE $DB; SET GLOBAL general_log=0; TRUNCATE TABLE mysql.general_log"
seq 0 $((TABLES - 1)) | awk '{ print "create table t" $1 " (id int primary key, b int);" }' | sql "$DB"
# Statement i of the 5,000 names table i mod 300 and stays distinct with its literals ignored
# (the alias c<i>); the run repeats them until ROWS are logged.
awk -v rows="$ROWS" -v distinct="$DISTINCT" -v tables="$TABLES" 'BEGIN {
  for (r = 0; r < rows; ++r) { i = r % distinct; print "select b as c" i " from t" (i % tables) " where id = " i ";" } }' \
  > "$WORK/script.sql"
sql -e "SET GLOBAL log_output='TABLE', general_log=1"
sql "$DB" < "$WORK/script.sql" > /dev/null
sql -e "SET GLOBAL general_log=0"
LOGGED=$(sql -N -e "SELECT COUNT(*) FROM mysql.general_log")
[ "$LOGGED" -ge "$ROWS" ] || { echo "sqlcrud.sh: only $LOGGED rows were logged" >&2; exit 1; }
export VLM_BENCH_DB=$DB QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
printf '%s\n' "$("$BENCH" --sql)" > "$WORK/query.sql"

PAIR=$PWD/bench/pair.sh
echo "== $LOGGED general-log rows, $DISTINCT statements, $TABLES tables: table-access window (A) vs mariadb -B (B)"
"$PAIR" -n "$RUNS" --timeout 900 --goal "A/B <= 2" \
  --check-a "awk -F'rows=' '{ exit !(\$2 + 0 >= $DISTINCT) }'" \
  --vs "exec mariadb --defaults-extra-file=$CNF --default-character-set=utf8mb4 -B $DB -e \"\$(cat $WORK/query.sql)\" > /dev/null" \
  -- "$BENCH" --once
