#!/usr/bin/env bash
# Object-list fill against the mysql command-line client running the same catalog statement.
#   bench/objectlist.sh [path to objectlist_bench]
# Needs the sandbox server and a build with -DVELMORA_BENCH=ON. Creates a scratch database of
# 20,000 tables (VLM_BENCH_TABLES), then times (best of 3 each)
#   mysql -B -e '<catalog statement>' > /dev/null
#   objectlist_bench --once        (statement, rows into the list, sort)
# and reports the ratio (goal <= 1.5).
set -euo pipefail
cd "$(dirname "$0")/.."
BENCH=${1:-build/bench/objectlist_bench}
TABLES=${VLM_BENCH_TABLES:-20000}
[ -x "$BENCH" ] || { echo "objectlist.sh: $BENCH not built (configure with -DVELMORA_BENCH=ON)" >&2; exit 2; }
eval "$(scripts/sandbox env)"
CNF=$VLM_SANDBOX_DIR/client.cnf
DB=vlm_list_bench_$RANDOM$RANDOM
sql() { mariadb --defaults-extra-file="$CNF" "$@"; }
trap 'sql -e "DROP DATABASE IF EXISTS $DB" || true' EXIT

sql -e "CREATE DATABASE $DB"
python3 - "$DB" "$TABLES" <<'PY' | sql "$DB"
import sys
db, n = sys.argv[1], int(sys.argv[2])
for i in range(n):
    print(f"CREATE TABLE t{i:05d} (id INT PRIMARY KEY, name VARCHAR(20)) ENGINE=MyISAM COMMENT 'bench {i}';")
PY

export VLM_BENCH_DB=$DB
QUERY=$("$BENCH" --sql)
best() { sort -n | head -1; }
cli=""
for _ in 1 2 3; do
  cli+="$( { /usr/bin/time -f "%e" mariadb --defaults-extra-file="$CNF" -B "$DB" -e "$QUERY" >/dev/null; } 2>&1 | tail -1)"$'\n'
done
CLI_S=$(printf '%s' "$cli" | best)
ours=""
for _ in 1 2 3; do
  ours+="$("$BENCH" --once)"$'\n'
done
OUR_S=$(printf '%s' "$ours" | sed -n 's/.*seconds=\([0-9.]*\).*/\1/p' | best)
ROWS=$(printf '%s' "$ours" | sed -n 's/.*rows=\([0-9]*\).*/\1/p' | head -1)
python3 - "$TABLES" "$ROWS" "$CLI_S" "$OUR_S" <<'PY'
import sys
tables, rows, cli, ours = sys.argv[1], sys.argv[2], float(sys.argv[3]), float(sys.argv[4])
print(f"{int(tables):,} tables, {int(rows):,} rows listed")
print(f"time: mysql -B {cli:.2f} s, object list {ours:.2f} s, ratio {ours / max(cli, 0.01):.2f} (goal <= 1.5)")
PY
