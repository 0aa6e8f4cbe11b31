#!/usr/bin/env bash
# The script output of a database into folders against the server's dump program writing the
# same definitions, whole processes in pairs (bench/pair.sh), VLM_BENCH_RUNS pairs:
#   scriptout_bench DIR                            every object of the database, Dir on
#   mariadb-dump --no-data --triggers DB > file
# on 1,000 tables (VLM_BENCH_TABLES) with two indexes and a trigger each; goal: ratio <= 3.
#   bench/scriptout.sh [build folder]
# Needs the sandbox server (scripts/sandbox start) and a build with -DVELMORA_BENCH=ON.
set -euo pipefail
BUILD=${1:-build}
BENCH=$BUILD/bench/scriptout_bench
. "$(dirname "$0")/benchsetup.sh" vlm_db_scriptout
BENCH=$(cd "$(dirname "$BENCH")" && pwd)/$(basename "$BENCH")
TABLES=${VLM_BENCH_TABLES:-1000}
WORK=$(mktemp -d)

sql -e "CREATE DATABASE $DB CHARACTER SET utf8mb4"
for i in $(seq 1 "$TABLES"); do
  echo "CREATE TABLE t$i (id INT PRIMARY KEY, a INT, b VARCHAR(20), note VARCHAR(20), KEY ix_a$i (a), KEY ix_b$i (b));"
  echo "CREATE TRIGGER tr$i BEFORE INSERT ON t$i FOR EACH ROW SET NEW.note = 'x';"
done | sql "$DB"
export VLM_BENCH_DB=$DB

PAIR=$PWD/bench/pair.sh
echo "== $TABLES tables, two indexes and a trigger each: script output into folders (A) vs mariadb-dump (B)"
"$PAIR" -n "$RUNS" --timeout 1800 --goal "A/B <= 3" --prepare "rm -rf $WORK/ours" \
  --check-a "grep -q 'message=スクリプトが出力されました。'" \
  --vs "mariadb-dump --defaults-extra-file=$CNF --no-data --triggers $DB > $WORK/dump.sql" -- "$BENCH" "$WORK/ours"
