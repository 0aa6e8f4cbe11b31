#!/usr/bin/env bash
# Fetch benchmark of the data-access layer against the mysql command-line client.
#   bench/db_fetch.sh [path to db_fetch_bench]
# Needs the sandbox server (scripts/sandbox start) and a build with -DVELMORA_BENCH=ON.
# Fills a scratch database with 1,000,000 rows x 10 columns, then times
#   mysql -B -e 'select * from b' > /dev/null        (best of 3)
#   db_fetch_bench --once                            (best of 3; whole result into a DataSet)
# and reports the time ratio and the memory the DataSet took against the raw text size.
set -euo pipefail
cd "$(dirname "$0")/.."
BENCH=${1:-build/bench/db_fetch_bench}
ROWS=${VLM_BENCH_ROWS:-1000000}
[ -x "$BENCH" ] || { echo "db_fetch.sh: $BENCH not built (configure with -DVELMORA_BENCH=ON)" >&2; exit 2; }
eval "$(scripts/sandbox env)"
CNF=$VLM_SANDBOX_DIR/client.cnf
DB=vlm_db_bench_$RANDOM$RANDOM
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
TEXT_BYTES=$(sql -B "$DB" -e "$QUERY" | wc -c)

best() { sort -n | head -1; }
cli_times=""; cli_rss=""
for _ in 1 2 3; do
  out=$( { /usr/bin/time -f "%e %M" mariadb --defaults-extra-file="$CNF" -B "$DB" -e "$QUERY" >/dev/null; } 2>&1 )
  cli_times+="$(echo "$out" | tail -1 | cut -d' ' -f1)"$'\n'
  cli_rss+="$(echo "$out" | tail -1 | cut -d' ' -f2)"$'\n'
done
CLI_S=$(printf '%s' "$cli_times" | best)
CLI_RSS=$(printf '%s' "$cli_rss" | best)

ours=""
for _ in 1 2 3; do
  ours+="$(VLM_BENCH_DB=$DB VLM_BENCH_SQL="$QUERY" "$BENCH" --once)"$'\n'
done
OUR_S=$(printf '%s' "$ours" | sed -n 's/.*seconds=\([0-9.]*\).*/\1/p' | best)
line=$(printf '%s' "$ours" | grep "seconds=$OUR_S " | head -1)
val() { echo "$line" | sed -n "s/.*$1=\([0-9]*\).*/\1/p"; }
BEFORE=$(val rss_before_kib); PEAK=$(val peak_rss_kib); STORE=$(val store_kib)

python3 - "$ROWS" "$TEXT_BYTES" "$CLI_S" "$CLI_RSS" "$OUR_S" "$BEFORE" "$PEAK" "$STORE" <<'PY'
import sys
rows, text, cli_s, cli_rss, our_s, before, peak, store = sys.argv[1:]
text = int(text); cli_s = float(cli_s); our_s = float(our_s)
mib = lambda kib: int(kib) / 1024
growth = int(peak) - int(before)
print(f"rows {int(rows):,} x 10 columns; mysql -B text {text / 2**20:.1f} MiB")
print(f"time:   mysql -B {cli_s:.2f} s, DataSet {our_s:.2f} s, ratio {our_s / cli_s:.2f} (goal <= 1.2)")
print(f"memory: DataSet peak growth {growth / 1024:.1f} MiB = {growth * 1024 / text:.2f} x text (goal <= 1.5);"
      f" row store {mib(store):.1f} MiB = {int(store) * 1024 / text:.2f} x text")
print(f"        process peak RSS {mib(peak):.1f} MiB (before the fetch {mib(before):.1f} MiB);"
      f" mysql -B peak RSS {mib(cli_rss):.1f} MiB")
PY
