#!/usr/bin/env bash
# The relation matrix's column view (項目＼表) of 1,000 selected tables (VLM_BENCH_TABLES) against
# the same catalog queries, two per table, run through `mariadb -B`, whole processes in pairs
# (bench/pair.sh), VLM_BENCH_RUNS pairs; goal: ratio <= 2.
#   bench/matrix.sh [build folder]
# Needs the sandbox server (scripts/sandbox start) and a build with -DVELMORA_BENCH=ON.
set -euo pipefail
BUILD=${1:-build}
BENCH=$BUILD/bench/matrix_bench
. "$(dirname "$0")/benchsetup.sh" vlm_matrix
BENCH=$(cd "$(dirname "$BENCH")" && pwd)/$(basename "$BENCH")
TABLES=${VLM_BENCH_TABLES:-1000}
WORK=$(mktemp -d)

sql -e "CREATE DATABASE $DB CHARACTER SET utf8mb4"
for i in $(seq 1 "$TABLES"); do
  echo "CREATE TABLE t$i (id INT PRIMARY KEY, a$i INT, b$i VARCHAR(20), c$i DATE, d$i DECIMAL(10,2));"
done | sql "$DB"
for i in $(seq 1 "$TABLES"); do
  echo "select column_name from information_schema.statistics where table_schema = '$DB' and table_name = 't$i' and index_name = 'PRIMARY';"
  echo "select column_name, column_type from information_schema.columns where table_schema = '$DB' and table_name = 't$i' order by ordinal_position;"
done > "$WORK/queries.sql"
export VLM_BENCH_DB=$DB

PAIR=$PWD/bench/pair.sh
echo "== $TABLES tables on 項目＼表: the matrix (A) vs its catalog queries through mariadb -B (B)"
"$PAIR" -n "$RUNS" --timeout 1800 --goal "A/B <= 2" --check-a "grep -q 'rows=$((TABLES * 4 + 1))'" \
  --vs "mariadb --defaults-extra-file=$CNF -B $DB < $WORK/queries.sql > /dev/null" -- "$BENCH"
