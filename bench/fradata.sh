#!/usr/bin/env bash
# The result-data frame over 1,000,000 rows x 10 columns (VLM_BENCH_ROWS): open the statement in
# the frame and press the last-record button, against the mysql command-line client writing the
# same rows to /dev/null; then the memory the open result takes beside the rows' text size.
#   bench/fradata.sh [path to fradata_bench]
# Needs the sandbox server (scripts/sandbox start), a build with -DVELMORA_BENCH=ON.
# Goals: time A/B <= 1.3; memory growth / text size <= 1.5.
set -euo pipefail
PAIR="$(cd "$(dirname "$0")" && pwd)/pair.sh"
cd "$(dirname "$0")/.."
BENCH=${1:-build/bench/fradata_bench}
ROWS=${VLM_BENCH_ROWS:-1000000}
RUNS=${VLM_BENCH_RUNS:-5}
[ -x "$BENCH" ] || { echo "fradata.sh: $BENCH not built (configure with -DVELMORA_BENCH=ON)" >&2; exit 2; }
eval "$(scripts/sandbox env)"
CNF=$VLM_SANDBOX_DIR/client.cnf
DB=vlm_db_framebench_$RANDOM$RANDOM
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
MYSQL="sh -c 'exec mariadb --defaults-extra-file=$CNF -B $DB -e \"$QUERY\" > /dev/null'"

echo "== open and move to the last record: fradata_bench (A) vs mysql -B (B); goal A/B <= 1.3"
"$PAIR" -n "$RUNS" --timeout 900 --vs "$MYSQL" -- "$BENCH"
echo "== memory of the open result against the text of its rows; goal <= 1.5"
CLIENT_BYTES=$(sql -B "$DB" -e "$QUERY" | wc -c)
"$BENCH" | awk -v client="$CLIENT_BYTES" '{
  for (i = 1; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] }
  printf "rows %d, rss growth %.1f MiB, text %.1f MiB (mysql -B output %.1f MiB): ratio %.2f\n",
    v["rows"], v["rss_kib"] / 1024, v["text_bytes"] / 1048576, client / 1048576, v["rss_kib"] * 1024 / client }'
