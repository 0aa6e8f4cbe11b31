#!/usr/bin/env bash
# The performance window's table tab over VLM_BENCH_TABLES tables (300: about 31,500 rows of 35
# statistics per table and index) with ten snapshot files of as many lines:
#   1. in one process, the reload with 履歴数 10 against the same reload with 履歴数 0
#      (VLM_BENCH_RUNS each, alternating). Goal: at most 2×.
#   2. whole processes in pairs (bench/pair.sh): perform_bench --once (start, connect, the
#      window, one reload with the ten snapshots) against mariadb -B running the same statement.
#   bench/perform.sh [build folder]
# Needs the sandbox server (scripts/sandbox start) with the performance schema on and a build
# with -DVELMORA_BENCH=ON.
set -euo pipefail
BUILD=${1:-build}
BENCH=$BUILD/bench/perform_bench
. "$(dirname "$0")/benchsetup.sh" vlm_perform_bench
BENCH=$(cd "$(dirname "$BENCH")" && pwd)/$(basename "$BENCH")
TABLES=${VLM_BENCH_TABLES:-300}
WORK=$(mktemp -d)
sql -e "CREATE DATABASE $DB"
{
  for i in $(seq 1 "$TABLES"); do
    echo "CREATE TABLE $DB.t$i (id INT PRIMARY KEY, v INT, KEY iv (v));"
    echo "INSERT INTO $DB.t$i VALUES (1, 1), (2, 2);"
    echo "SELECT COUNT(*) FROM $DB.t$i WHERE v > 0 INTO @n;"
  done
} | sql
export VLM_BENCH_DB=$DB VLM_BENCH_DATA=$WORK/data QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
mkdir -p "$VLM_BENCH_DATA"
"$BENCH" --save 10
echo "== $TABLES tables: reload with ten snapshot files vs the same reload with 履歴数 0"
"$BENCH" --compare "$RUNS"

# The statement as the window binds it: the database typed, table and index blank.
SQL=$("$BENCH" --sql)
SQL=${SQL//:OWNER/\'$DB\'}
SQL=${SQL//:IXNAME/\'%\'}
SQL=${SQL//:NAME/\'%\'}
printf '%s\n' "$SQL" > "$WORK/query.sql"
echo "== the window with ten snapshot files (A) vs mariadb -B with the same statement (B)"
bench/pair.sh -n "$RUNS" --timeout 900 \
  --check-a "grep -q 'snapshots=10'" \
  --check-b "test \$(wc -l < $WORK/rows.tsv) -gt $TABLES" \
  --vs "exec mariadb --defaults-extra-file=$CNF --default-character-set=utf8mb4 -B $DB -e \"\$(cat $WORK/query.sql)\" > $WORK/rows.tsv" \
  -- "$BENCH" --once
