#!/usr/bin/env bash
# The connection window's text search against the server's dump program writing the same
# definitions, as whole processes in pairs (bench/pair.sh: one untimed round of each, then
# VLM_BENCH_RUNS (5) pairs, medians):
#   grep_bench GREP_HIT          scope 2 on the database node: every table, index, constraint and
#                                trigger of the database scripted in memory and searched
#   mariadb-dump --no-data --triggers DB > file
# on a database of 2,000 tables (VLM_BENCH_TABLES), each with a primary key, one further index
# and one trigger; the text stands in every 100th table's comment and every 50th trigger's body,
# and each run must find exactly those. Goal: A/B <= 3.
#   bench/grep.sh [path to grep_bench]
# Needs the sandbox server (scripts/sandbox start) and a build with -DVELMORA_BENCH=ON.
set -euo pipefail
PAIR="$(cd "$(dirname "$0")" && pwd)/pair.sh"
BENCH=${1:-build/bench/grep_bench}
TABLES=${VLM_BENCH_TABLES:-2000}
. "$(dirname "$0")/benchsetup.sh" vlm_grep_bench
BENCH=$(cd "$(dirname "$BENCH")" && pwd)/$(basename "$BENCH")

sql -e "CREATE DATABASE $DB"
python3 - "$TABLES" <<'PY' | sql "$DB"
import sys
n = int(sys.argv[1])
for i in range(n):
    comment = "grep_hit table" if i % 100 == 0 else f"table {i}"
    print(f"CREATE TABLE t{i:05d} (id INT PRIMARY KEY, name VARCHAR(40), grp INT, KEY ix{i:05d} (grp)) ENGINE=MyISAM COMMENT '{comment}';")
    word = "grep_hit" if i % 50 == 0 else "plain"
    print(f"CREATE TRIGGER tr{i:05d} BEFORE INSERT ON t{i:05d} FOR EACH ROW SET NEW.name = CONCAT('{word}', NEW.id);")
PY
FOUND=$((TABLES / 100 + TABLES / 50))

export VLM_BENCH_DB=$DB QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
WORK=$(mktemp -d)
echo "== $TABLES tables with an index and a trigger each: grep_bench scope 2 (A) vs mariadb-dump --no-data --triggers (B)"
"$PAIR" -n "$RUNS" --timeout 1800 --goal "A/B <= 3" \
  --check-a "grep -q 'completed=1 rows=$FOUND\$'" \
  --check-b "test \$(grep -c '^CREATE TABLE' $WORK/dump.sql) -eq $TABLES && test \$(grep -c 'TRIGGER' $WORK/dump.sql) -ge $TABLES" \
  --vs "exec mariadb-dump --defaults-extra-file=$CNF --no-data --triggers $DB > $WORK/dump.sql" \
  -- "$BENCH" GREP_HIT
