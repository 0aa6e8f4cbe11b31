#!/usr/bin/env bash
# The data grid over 1,000,000 rows x 10 columns (VLM_BENCH_ROWS) against the mysql command-line
# client writing the same rows to /dev/null.
#   bench/dbgrid.sh [path to dbgrid_bench]
# Needs the sandbox server (scripts/sandbox start), a build with -DVELMORA_BENCH=ON.
# Side by side, whole process against whole process (bench/pair.sh: one untimed round of each,
# then pairs, medians, ratio pair by pair), every process closing as a user's close does:
#   dbgrid_bench first   start, connect, show the grid, first rows painted, close (which reads and
#                        drops the rest of the result)                       vs  mysql -B -e
#                        goal: launch to the first rows painted <= 0.1 of the client's whole run;
#                        launch to exit (the close included) is printed beside it
#   dbgrid_bench end     the same, then Ctrl+End until the last row is painted, then close
#                        vs mysql -B -e                                      goal A/B <= 1.3
# then the Shift+click from the first to the last record, timed inside the process, at four
# sizes so that its growth shows (linear: the time per row stays flat).
set -euo pipefail
PAIR="$(cd "$(dirname "$0")" && pwd)/pair.sh"
cd "$(dirname "$0")/.."
BENCH=${1:-build/bench/dbgrid_bench}
ROWS=${VLM_BENCH_ROWS:-1000000}
RUNS=${VLM_BENCH_RUNS:-5}
[ -x "$BENCH" ] || { echo "dbgrid.sh: $BENCH not built (configure with -DVELMORA_BENCH=ON)" >&2; exit 2; }
eval "$(scripts/sandbox env)"
CNF=$VLM_SANDBOX_DIR/client.cnf
DB=vlm_db_gridbench_$RANDOM$RANDOM
sql() { mariadb --defaults-extra-file="$CNF" "$@"; }
trap 'sql -e "DROP DATABASE IF EXISTS $DB" || true' EXIT

sql -e "CREATE DATABASE $DB CHARACTER SET utf8mb4"
sql "$DB" -e "
CREATE TABLE b (id INT PRIMARY KEY, qty INT, big BIGINT, price DECIMAL(12,2), ratio DOUBLE,
  code VARCHAR(20), name VARCHAR(60), note VARCHAR(100), made DATETIME, day DATE);
INSERT INTO b SELECT seq, seq % 1000, seq * 1000003, (seq % 100000) / 100, seq / 7,
  CONCAT('C', LPAD(seq, 9, '0')), CONCAT('品名 ', seq, ' テスト'), REPEAT(CHAR(97 + seq % 26), seq % 40),
  '2024-01-01 00:00:00' + INTERVAL seq SECOND, '2024-01-01' + INTERVAL (seq % 3000) DAY
  FROM seq_1_to_$ROWS;"
QUERY="select * from b"
export VLM_BENCH_DB=$DB VLM_BENCH_SQL=$QUERY QT_QPA_PLATFORM=offscreen
MYSQL="sh -c 'exec mariadb --defaults-extra-file=$CNF --default-character-set=utf8mb4 -B $DB -e \"$QUERY\" > /dev/null'"

echo "== first painted rows: dbgrid_bench first (A) vs mysql -B (B)"
"$PAIR" -n "$RUNS" --timeout 600 --goal "A/B <= 0.1" --mark first --check-a "grep -q '^seconds='" \
  --vs "$MYSQL" -- "$BENCH" first
echo "== scroll to the last row: dbgrid_bench end (A) vs mysql -B (B)"
"$PAIR" -n "$RUNS" --timeout 900 --goal "A/B <= 1.3" --check-a "grep -q ' rows=$ROWS '" \
  --vs "$MYSQL" -- "$BENCH" end
echo "== Shift+click from the first to the last record (in-process seconds, median of $RUNS)"
for n in $((ROWS / 8)) $((ROWS / 4)) $((ROWS / 2)) "$ROWS"; do
  for _ in $(seq "$RUNS"); do "$BENCH" select "$n" 2>/dev/null | sed -n 's/.*select_seconds=//p'; done |
    sort -n | awk -v n="$n" '{a[NR]=$1} END {m=a[int((NR+1)/2)]; printf "%9d rows: %.4f s, %.1f ns/row\n", n, m, m / n * 1e9}'
done
