#!/usr/bin/env bash
# The result exports against programs doing the same work, whole-process medians of
# VLM_BENCH_RUNS runs each (/usr/bin/time):
#   csv   1,000,000 rows x 10 columns (VLM_BENCH_ROWS)  export_bench csv  vs  mysql -B > file   goal <= 1.3
#   xlsx  the same rows                                 export_bench xlsx vs  export_xlsx_peer   goal <= 2
#   clip  200,000 rows (VLM_BENCH_CLIP)                 export_bench clip vs  export_bench csv   goal <= 1.2
#   bench/export.sh [build folder]
# Needs the sandbox server (scripts/sandbox start) and a build with -DVELMORA_BENCH=ON.
set -euo pipefail
BUILD=${1:-build}
BENCH=$BUILD/bench/export_bench
PEER=$BUILD/bench/export_xlsx_peer
. "$(dirname "$0")/benchsetup.sh" vlm_db_exportbench
ROWS=${VLM_BENCH_ROWS:-1000000}
CLIP=${VLM_BENCH_CLIP:-200000}
WORK=$(mktemp -d)

sql -e "CREATE DATABASE $DB CHARACTER SET utf8mb4"
sql "$DB" -e "CREATE TABLE b (id INT PRIMARY KEY, c1 VARCHAR(40), c2 INT, c3 VARCHAR(40), c4 DECIMAL(12,2),
  c5 VARCHAR(40), c6 DOUBLE, c7 VARCHAR(40), c8 BIGINT, c9 VARCHAR(40));
INSERT INTO b SELECT seq, CONCAT('値', seq), seq * 3, CONCAT('name ', seq, IF(seq % 50 = 0, ',\"q\"', '')),
  seq / 7, CONCAT('x', seq % 977), seq / 3, REPEAT('a', seq % 20), seq * 1000003, CONCAT('全角　', seq % 31)
  FROM seq_1_to_$ROWS;"
export VLM_BENCH_DB=$DB QT_QPA_PLATFORM=offscreen

# median seconds of RUNS runs of a command
median() {
  local times=()
  for _ in $(seq 1 "$RUNS"); do
    /usr/bin/time -f %e -o "$WORK/t" "$@" > /dev/null
    times+=("$(cat "$WORK/t")")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

A=$(VLM_BENCH_SQL="select * from b" median "$BENCH" csv "$WORK/a.csv")
B=$(median sh -c "exec mariadb --defaults-extra-file=$CNF -B $DB -e 'select * from b' > $WORK/b.tsv")
echo "csv  $ROWS rows: export_bench $A s, mysql -B $B s, ratio $(ratio "$A" "$B") (goal <= 1.3)"
A=$(VLM_BENCH_SQL="select * from b" median "$BENCH" xlsx "$WORK/a.xlsx")
B=$(VLM_BENCH_SQL="select * from b" median "$PEER" "$WORK/b.xlsx")
echo "xlsx $ROWS rows: export_bench $A s, libxlsxwriter alone $B s, ratio $(ratio "$A" "$B") (goal <= 2)"
A=$(VLM_BENCH_SQL="select * from b where id <= $CLIP" median "$BENCH" clip)
B=$(VLM_BENCH_SQL="select * from b where id <= $CLIP" median "$BENCH" csv "$WORK/c.csv")
echo "clip $CLIP rows: clipboard $A s, CSV $B s, ratio $(ratio "$A" "$B") (goal <= 1.2)"
