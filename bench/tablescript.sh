#!/usr/bin/env bash
# A table's rows as INSERT statements against the server's dump program doing the same, whole-
# process medians of VLM_BENCH_RUNS runs each (hyperfine when installed, else /usr/bin/time):
#   tablescript_bench DIR b        the table script with its data file (one INSERT per row)
#   mariadb-dump --skip-extended-insert --no-create-info DB b > file
# on a table of 1,000,000 rows (VLM_BENCH_ROWS) x 10 columns; goal: ratio <= 1.5.
#   bench/tablescript.sh [build folder]
# Needs the sandbox server (scripts/sandbox start) and a build with -DVELMORA_BENCH=ON.
set -euo pipefail
BUILD=${1:-build}
BENCH=$BUILD/bench/tablescript_bench
. "$(dirname "$0")/benchsetup.sh" vlm_db_scriptbench
BENCH=$(cd "$(dirname "$BENCH")" && pwd)/$(basename "$BENCH")
ROWS=${VLM_BENCH_ROWS:-1000000}
WORK=$(mktemp -d)

sql -e "CREATE DATABASE $DB CHARACTER SET utf8mb4"
sql "$DB" -e "CREATE TABLE b (id INT PRIMARY KEY, c1 VARCHAR(40), c2 INT, c3 VARCHAR(40), c4 DECIMAL(12,2),
  c5 VARBINARY(16), c6 DOUBLE, c7 VARCHAR(40), c8 BIGINT, c9 DATETIME);
INSERT INTO b SELECT seq, CONCAT('値', seq), seq * 3, CONCAT('it''s ', seq, IF(seq % 50 = 0, '\\\\\"q\"', '')),
  seq / 7, UNHEX(HEX(seq)), seq / 3, REPEAT('a', seq % 20), seq * 1000003,
  '2024-01-01' + INTERVAL seq SECOND
  FROM seq_1_to_$ROWS;"
export VLM_BENCH_DB=$DB

ours="$BENCH $WORK/ours b"
dump="mariadb-dump --defaults-extra-file=$CNF --skip-extended-insert --no-create-info $DB b > $WORK/dump.sql"
mkdir -p "$WORK/ours"
if command -v hyperfine > /dev/null; then
  hyperfine --runs "$RUNS" --warmup 1 --export-json "$WORK/h.json" -n ours "$ours" -n dump "$dump" > /dev/null
  read -r A B < <(python3 -c "import json,sys; r={x['command']:x['median'] for x in json.load(open(sys.argv[1]))['results']}; print(r['ours'], r['dump'])" "$WORK/h.json")
else
  median() {
    local times=()
    for _ in $(seq 1 "$RUNS"); do
      /usr/bin/time -f %e -o "$WORK/t" sh -c "$1" > /dev/null
      times+=("$(cat "$WORK/t")")
    done
    printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
  }
  A=$(median "$ours"); B=$(median "$dump")
fi
OURS_LINES=$(grep -c '^insert into' "$WORK/ours/$DB/DATA/b.SQL")
DUMP_LINES=$(grep -c '^INSERT INTO' "$WORK/dump.sql")
echo "$ROWS rows: table script $A s ($OURS_LINES statements, $(stat -c %s "$WORK/ours/$DB/DATA/b.SQL") bytes)," \
  "mariadb-dump $B s ($DUMP_LINES statements, $(stat -c %s "$WORK/dump.sql") bytes)," \
  "ratio $(awk -v a="$A" -v b="$B" 'BEGIN {printf "%.2f", a / b}') (goal <= 1.5)"
