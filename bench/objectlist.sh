#!/usr/bin/env bash
# Object-list fill against the mysql command-line client running the same catalog statement.
#   bench/objectlist.sh [path to objectlist_bench]
# Needs the sandbox server and a build with -DVELMORA_BENCH=ON. Creates a scratch database of
# 20,000 tables (VLM_BENCH_TABLES), then times, as whole processes in pairs (bench/pair.sh: one
# untimed round of each, then VLM_BENCH_RUNS (5) pairs, medians),
#   objectlist_bench --once      start, connect, statement, rows into the shown list with progress
#                                repaints, sort, close
#   mysql -B -e '<catalog statement>' > file
# Each run must list every table (the work happened), else the benchmark fails. Goal A/B <= 1.5.
set -euo pipefail
PAIR="$(cd "$(dirname "$0")" && pwd)/pair.sh"
BENCH=${1:-build/bench/objectlist_bench}
TABLES=${VLM_BENCH_TABLES:-20000}
. "$(dirname "$0")/benchsetup.sh" vlm_list_bench

sql -e "CREATE DATABASE $DB"
python3 - "$DB" "$TABLES" <<'PY' | sql "$DB"
import sys
db, n = sys.argv[1], int(sys.argv[2])
for i in range(n):
    print(f"CREATE TABLE t{i:05d} (id INT PRIMARY KEY, name VARCHAR(20)) ENGINE=MyISAM COMMENT 'bench {i}';")
PY

export VLM_BENCH_DB=$DB QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
WORK=$(mktemp -d)
printf '%s;\n' "$("$BENCH" --sql)" > "$WORK/query.sql"
echo "== $TABLES tables: objectlist_bench --once (A) vs mysql -B with the same catalog statement (B)"
"$PAIR" -n "$RUNS" --timeout 900 --goal "A/B <= 1.5" \
  --check-a "grep -q ' rows=$TABLES '" \
  --check-b "test \$(wc -l < $WORK/list.tsv) -eq $((TABLES + 1))" \
  --vs "exec mariadb --defaults-extra-file=$CNF --default-character-set=utf8mb4 -B $DB < $WORK/query.sql > $WORK/list.tsv" \
  -- "$BENCH" --once
