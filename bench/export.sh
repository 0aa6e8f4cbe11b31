#!/usr/bin/env bash
# The result exports against programs doing the same work, as whole processes in pairs
# (bench/pair.sh: one untimed round of each, then VLM_BENCH_RUNS (5) pairs, medians and the
# median of the per-pair ratios):
#   csv   1,000,000 rows x 10 columns of every kind (VLM_BENCH_ROWS)  export_bench csv  vs  mysql -B > file   goal <= 0.9
#   xlsx  the same rows                                 export_bench xlsx vs  export_xlsx_peer   goal <= 1.2
#   clip  200,000 rows (VLM_BENCH_CLIP)                 export_bench clip vs  export_bench csv   goal <= 1.2
# Every run's file must hold every row (lines of the text files, the last row of the workbook's
# sheet), else the benchmark fails. Both sides read in utf8mb4. The program opens the result as
# the frame does (a first block, the rest streaming); its peak memory is printed beside: the CSV
# export writes the rows as they come and keeps none of them.
#   bench/export.sh [build folder]
# Needs the sandbox server (scripts/sandbox start) and a build with -DVELMORA_BENCH=ON.
set -euo pipefail
PAIR="$(cd "$(dirname "$0")" && pwd)/pair.sh"
BUILD=${1:-build}
BENCH=$BUILD/bench/export_bench
PEER=$BUILD/bench/export_xlsx_peer
. "$(dirname "$0")/benchsetup.sh" vlm_db_exportbench
ROWS=${VLM_BENCH_ROWS:-1000000}
CLIP=${VLM_BENCH_CLIP:-200000}
WORK=$(mktemp -d)

sql -e "CREATE DATABASE $DB CHARACTER SET utf8mb4"
# Every kind of column a result holds: integers, DECIMAL, DOUBLE, text, DATE, DATETIME, TIME, NULLs.
sql "$DB" -e "CREATE TABLE b (id INT PRIMARY KEY, c1 VARCHAR(40), c2 INT, c3 VARCHAR(40), c4 DECIMAL(12,2),
  c5 DATE, c6 DOUBLE, c7 DATETIME, c8 TIME, c9 BIGINT);
INSERT INTO b SELECT seq, CONCAT('値', seq), seq * 3,
  IF(seq % 10 = 0, NULL, CONCAT('name ', seq, IF(seq % 50 = 0, ',\"q\"', ''))),
  seq / 7, '2000-01-01' + INTERVAL seq % 10000 DAY, seq / 3, '2020-01-01 00:00:00' + INTERVAL seq * 7 SECOND,
  SEC_TO_TIME(seq % 86400), IF(seq % 7 = 0, NULL, seq * 1000003)
  FROM seq_1_to_$ROWS;"
export VLM_BENCH_DB=$DB QT_QPA_PLATFORM=offscreen

lines() { echo "test \$(wc -l < $1) -eq $(($2 + 1))"; }  # a check: the file has a title and N rows
# a check: the workbook's sheet ends with row N + 1 (the title row first)
sheet() { echo "python3 -c 'import sys, zipfile
with zipfile.ZipFile(sys.argv[1]).open(\"xl/worksheets/sheet1.xml\") as f:
    tail = b\"\"
    while chunk := f.read(1 << 20): tail = (tail + chunk)[-65536:]
sys.exit(0 if (b\"<row r=\\\"%d\\\"\" % (int(sys.argv[2]) + 1)) in tail else 1)' $1 $2"; }

# peak NAME: the median of the program's own peak memory over the runs of NAME.
peak() { echo "A's peak RSS median $(sed -n 's/.*peak_kib=\([0-9]*\).*/\1/p' "$WORK/$1.out" | sort -n |
  awk '{v[NR] = $1} END {printf "%.1f", v[int((NR + 1) / 2)] / 1024}') MiB"; }

echo "== csv, $ROWS rows: export_bench csv (A) vs mysql -B > file (B)"
VLM_BENCH_SQL="select * from b" "$PAIR" -n "$RUNS" --goal "A/B <= 0.9" \
  --check-a "$(lines "$WORK/a.csv" "$ROWS") && cat >> $WORK/csv.out" --check-b "$(lines "$WORK/b.tsv" "$ROWS")" \
  --vs "exec mariadb --defaults-extra-file=$CNF --default-character-set=utf8mb4 -B $DB -e 'select * from b' > $WORK/b.tsv" \
  -- "$BENCH" csv "$WORK/a.csv"
echo "   files: $(stat -c %s "$WORK/a.csv") bytes (A), $(stat -c %s "$WORK/b.tsv") bytes (B); $(peak csv)"
echo "== xlsx, $ROWS rows: export_bench xlsx (A) vs a bare libxlsxwriter program (B)"
VLM_BENCH_SQL="select * from b" "$PAIR" -n "$RUNS" --goal "A/B <= 1.2" \
  --check-a "$(sheet "$WORK/a.xlsx" "$ROWS") && cat >> $WORK/xlsx.out" --check-b "$(sheet "$WORK/b.xlsx" "$ROWS")" \
  --vs "exec $PEER $WORK/b.xlsx" -- "$BENCH" xlsx "$WORK/a.xlsx"
echo "   files: $(stat -c %s "$WORK/a.xlsx") bytes (A), $(stat -c %s "$WORK/b.xlsx") bytes (B); $(peak xlsx)"
echo "== clipboard, $CLIP rows: export_bench clip (A) vs export_bench csv (B)"
VLM_BENCH_SQL="select * from b where id <= $CLIP" "$PAIR" -n "$RUNS" --goal "A/B <= 1.2" \
  --check-a "grep -q '^clip $CLIP records'" --check-b "$(lines "$WORK/c.csv" "$CLIP")" \
  --vs "exec $BENCH csv $WORK/c.csv" -- "$BENCH" clip
