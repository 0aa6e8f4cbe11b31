#!/usr/bin/env bash
# Copy and paste of the data grid against the mysql command-line client doing the same work.
#   bench/gridcopy.sh [path to gridcopy_bench]
# Needs the sandbox server (scripts/sandbox start), a build with -DVELMORA_BENCH=ON.
# Side by side, whole process against whole process (bench/pair.sh: medians, ratio pair by pair):
#   copy   100,000 records x 20 columns (VLM_BENCH_ROWS) selected and copied as text
#          vs  mysql -B writing the same rows to /dev/null                      goal A/B <= 1.5
#   paste  10,000 tab-separated lines (VLM_BENCH_PASTE) pasted into an empty table, committed
#          vs  mysql running the same 10,000 single-row INSERT statements from a file   goal A/B <= 1.5
# Both sides read and write in utf8mb4, the program's character set, and both end as whole
# processes do. Every run is checked: the copy must have selected every record, and after each
# paste (either side) the table must hold every line.
set -euo pipefail
PAIR="$(cd "$(dirname "$0")" && pwd)/pair.sh"
cd "$(dirname "$0")/.."
BENCH=${1:-build/bench/gridcopy_bench}
ROWS=${VLM_BENCH_ROWS:-100000}
PASTE=${VLM_BENCH_PASTE:-10000}
RUNS=${VLM_BENCH_RUNS:-5}
[ -x "$BENCH" ] || { echo "gridcopy.sh: $BENCH not built (configure with -DVELMORA_BENCH=ON)" >&2; exit 2; }
eval "$(scripts/sandbox env)"
CNF=$VLM_SANDBOX_DIR/client.cnf
DB=vlm_db_copybench_$RANDOM$RANDOM
WORK=$(mktemp -d)
sql() { mariadb --defaults-extra-file="$CNF" --default-character-set=utf8mb4 "$@"; }
trap 'sql -e "DROP DATABASE IF EXISTS $DB" || true; rm -rf "$WORK"' EXIT

cols=""; sel=""
for i in $(seq 1 20); do
  if ((i % 2)); then cols+=", c$i VARCHAR(40)"; sel+=", CONCAT('値', seq * $i, IF(seq % 50 = 0, '\t\"q\"', ''))";
  else cols+=", c$i INT"; sel+=", seq * $i"; fi
done
sql -e "CREATE DATABASE $DB CHARACTER SET utf8mb4"
sql "$DB" -e "CREATE TABLE b (id INT PRIMARY KEY $cols);
CREATE TABLE p (id INT PRIMARY KEY, name VARCHAR(40), qty INT, note VARCHAR(60));
INSERT INTO b SELECT seq $sel FROM seq_1_to_$ROWS;"
# The same records as pasted text and as INSERT statements.
sql "$DB" -N -B -e "SELECT seq, CONCAT('品名', seq), seq % 1000, CONCAT('note ', seq) FROM seq_1_to_$PASTE" |
  sed 's/$/\r/' > "$WORK/paste.txt"
sql "$DB" -N -B -e "SELECT CONCAT('INSERT INTO p VALUES (', seq, ', ''品名', seq, ''', ', seq % 1000, ', ''note ', seq, ''');') FROM seq_1_to_$PASTE" > "$WORK/insert.sql"
export VLM_BENCH_DB=$DB QT_QPA_PLATFORM=offscreen

MARIADB="mariadb --defaults-extra-file=$CNF --default-character-set=utf8mb4"
PASTED="test \$($MARIADB -N $DB -e 'SELECT COUNT(*) FROM p') -eq $PASTE"

echo "== copy $ROWS records x 20 columns: gridcopy_bench copy (A) vs mysql -B (B)"
VLM_BENCH_SQL="select * from b" "$PAIR" -n "$RUNS" --timeout 900 --goal "A/B <= 1.5" \
  --check-a "grep -q '^records=$ROWS '" \
  --vs "sh -c 'exec $MARIADB -B $DB -e \"select * from b\" > /dev/null'" -- "$BENCH" copy
echo "== paste $PASTE lines: gridcopy_bench paste (A) vs mysql < $PASTE INSERTs (B)"
# Each run starts from the empty table: the pair's own run empties it first.
VLM_BENCH_SQL="select * from p" "$PAIR" -n "$RUNS" --timeout 900 --goal "A/B <= 1.5" \
  --check-a "$PASTED" --check-b "$PASTED" \
  --vs "sh -c '$MARIADB $DB -e \"DELETE FROM p\" && exec $MARIADB $DB < $WORK/insert.sql'" \
  -- sh -c "$MARIADB $DB -e 'DELETE FROM p' && exec $BENCH paste $WORK/paste.txt"
