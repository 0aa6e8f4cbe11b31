#!/usr/bin/env bash
# The result exports against programs doing the same work, as whole processes in pairs
# (bench/pair.sh: one untimed round of each, then VLM_BENCH_RUNS (5) pairs, medians and the
# median of the per-pair ratios, the load average beside each pair):
#   csv   1,000,000 rows x 10 columns of every kind (VLM_BENCH_ROWS)  export_bench csv  vs  mysql -B > file   goal <= 0.9
#   xlsx  the same rows, and as many of a table of 14 columns of every number, date and text kind,
#         and of a table of 20 columns (DECIMAL(30,10), DATETIME(6), TIMESTAMP(3), TIME(2), BIGINT
#         UNSIGNED, JSON, SET, utf8mb4 text with emoji among them; NULL in every 7th row)
#                                                       export_bench xlsx vs  export_xlsx_peer   goal <= 1.1
#   clip  200,000 rows (VLM_BENCH_CLIP)                 export_bench clip vs  export_bench csv   goal <= 1.2
# Every run's file must hold every row (lines of the text files, the last row of the workbook's
# sheet), else the benchmark fails. Both sides read in utf8mb4. The program opens the result as
# the frame does (a first block, the rest read into the grid's row store as it streams). The
# peer of the workbook streams the result with the client library (mysql_use_result), writing
# each row through libxlsxwriter's constant-memory (streaming) mode as it comes, the same cells
# as the program (texts under the "@" format, numbers of more than 15 digits as text);
# VLM_BENCH_PEER_PLAIN=1 runs it without those (the peer as first written).
# Then the CSV export's memory at 250,000, 500,000 and all the rows (VLM_BENCH_MEMRUNS (3) runs
# each, medians): the export holds the result as the grid does, in its row store, and keeps no
# more of its own than a block of text (1 MiB) on its way to the file. Its growth over the
# process before the statement (the program's own memory, the same at every size) against the
# result's text as mysql -B writes it: goal <= 1.1 at every size; beside it the row store and
# what the process holds beyond it.
# VLM_BENCH_BUSY=N (0) is the loaded row (bench/busyload.sh): N busy loops, and both sides of
# every pair held to the same N cores. VLM_BENCH_PARTS ("csv xlsx clip memory") runs some of the
# rows only, to take one again; VLM_BENCH_XLSX_TABLES ("b k w") some of the workbook's tables.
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
MEMRUNS=${VLM_BENCH_MEMRUNS:-3}
WORK=$(mktemp -d)
. "$(dirname "$0")/busyload.sh"
PARTS=" ${VLM_BENCH_PARTS:-csv xlsx clip memory} "
part() { [[ $PARTS == *" $1 "* ]]; }
# The same cores for the commands pair.sh runs through a shell.
ON=${PIN[*]:-}

sql -e "CREATE DATABASE $DB CHARACTER SET utf8mb4"
# Every kind of column a result holds: integers, DECIMAL, DOUBLE, text, DATE, DATETIME, TIME, NULLs.
sql "$DB" -e "CREATE TABLE b (id INT PRIMARY KEY, c1 VARCHAR(40), c2 INT, c3 VARCHAR(40), c4 DECIMAL(12,2),
  c5 DATE, c6 DOUBLE, c7 DATETIME, c8 TIME, c9 BIGINT);
INSERT INTO b SELECT seq, CONCAT('値', seq), seq * 3,
  IF(seq % 10 = 0, NULL, CONCAT('name ', seq, IF(seq % 50 = 0, ',\"q\"', ''))),
  seq / 7, '2000-01-01' + INTERVAL seq % 10000 DAY, seq / 3, '2020-01-01 00:00:00' + INTERVAL seq * 7 SECOND,
  SEC_TO_TIME(seq % 86400), IF(seq % 7 = 0, NULL, seq * 1000003)
  FROM seq_1_to_$ROWS;"
# The second shape of the workbook: 14 columns, one of every kind of number, date and text.
if part xlsx; then
  sql "$DB" -e "CREATE TABLE k (id INT PRIMARY KEY, t TINYINT, s SMALLINT, m MEDIUMINT, g BIGINT,
    d DECIMAL(14,4), f FLOAT, r DOUBLE, y YEAR, dt DATE, ts DATETIME, tm TIME, v VARCHAR(40), x TEXT);
  INSERT INTO k SELECT seq, seq % 128, seq % 30000, seq % 8000000, IF(seq % 7 = 0, NULL, seq * 1000003),
    seq / 3, seq / 7, seq / 11, 1901 + seq % 254, '2000-01-01' + INTERVAL seq % 10000 DAY,
    '2020-01-01 00:00:00' + INTERVAL seq * 7 SECOND, SEC_TO_TIME(seq % 86400), CONCAT('値', seq),
    IF(seq % 10 = 0, NULL, REPEAT(CHAR(97 + seq % 26), seq % 60))
    FROM seq_1_to_$ROWS;"
  # The third: 20 columns, the kinds whose text the program turns into cells of its own (long
  # decimals, fractions of seconds, unsigned 64-bit, JSON, SET, 4-byte characters); every
  # column but the key NULL in every 7th row.
  sql --default-character-set=utf8mb4 "$DB" -e "CREATE TABLE w (id INT PRIMARY KEY, a DECIMAL(30,10), b DATETIME(6), c TIMESTAMP(3) NULL,
    d TIME(2), e BIGINT UNSIGNED, f JSON, g SET('a','b','c','d'), h TEXT CHARACTER SET utf8mb4, i TINYINT,
    j SMALLINT, k MEDIUMINT, l FLOAT, m DOUBLE, n DATE, o YEAR, p VARCHAR(40), q CHAR(10), r ENUM('x','y','z'),
    s DECIMAL(8,2));
  INSERT INTO w SELECT seq, IF(seq % 7 = 0, NULL, v.a), IF(seq % 7 = 0, NULL, v.b), IF(seq % 7 = 0, NULL, v.c),
    IF(seq % 7 = 0, NULL, v.d), IF(seq % 7 = 0, NULL, v.e), IF(seq % 7 = 0, NULL, v.f), IF(seq % 7 = 0, NULL, v.g),
    IF(seq % 7 = 0, NULL, v.h), IF(seq % 7 = 0, NULL, v.i), IF(seq % 7 = 0, NULL, v.j), IF(seq % 7 = 0, NULL, v.k),
    IF(seq % 7 = 0, NULL, v.l), IF(seq % 7 = 0, NULL, v.m), IF(seq % 7 = 0, NULL, v.n), IF(seq % 7 = 0, NULL, v.o),
    IF(seq % 7 = 0, NULL, v.p), IF(seq % 7 = 0, NULL, v.q), IF(seq % 7 = 0, NULL, v.r), IF(seq % 7 = 0, NULL, v.s)
    FROM (SELECT seq, seq * 1234567.0123456789 / 7 AS a,
      '2020-01-01 00:00:00.000000' + INTERVAL seq * 7777 MICROSECOND + INTERVAL seq SECOND AS b,
      '2021-01-01 00:00:00' + INTERVAL seq * 3 SECOND + INTERVAL seq % 1000 * 1000 MICROSECOND AS c,
      SEC_TO_TIME(CAST(seq % 300000 AS SIGNED) - 100000 + (seq % 100) / 100) AS d, 18446744073709551615 - seq * 12345 AS e,
      JSON_OBJECT('id', seq, 'name', CONCAT('名前', seq), 'tags', JSON_ARRAY(seq % 5, 'x')) AS f,
      ELT(1 + seq % 4, 'a', 'a,b', 'b,c,d', '') AS g, CONCAT('絵文字 😀 ', seq, ' 🍣 ', REPEAT('あ', seq % 20)) AS h,
      CAST(seq % 256 AS SIGNED) - 128 AS i, CAST(seq % 65536 AS SIGNED) - 32768 AS j,
      CAST(seq % 16777216 AS SIGNED) - 8388608 AS k, seq / 13 AS l,
      seq / 17 AS m, '1990-01-01' + INTERVAL seq % 20000 DAY AS n, 1901 + seq % 254 AS o,
      CONCAT('v', seq) AS p, LPAD(seq % 100000, 10, '0') AS q, ELT(1 + seq % 3, 'x', 'y', 'z') AS r,
      (seq % 1000000) / 100 AS s FROM seq_1_to_$ROWS) v;"
fi
export VLM_BENCH_DB=$DB QT_QPA_PLATFORM=offscreen
echo "load at the start: $(cut -d' ' -f1-3 /proc/loadavg)"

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

if part csv; then
  echo "== csv, $ROWS rows: export_bench csv (A) vs mysql -B > file (B)"
  VLM_BENCH_SQL="select * from b" "$PAIR" -n "$RUNS" --goal "A/B <= 0.9" \
    --check-a "$(lines "$WORK/a.csv" "$ROWS") && cat >> $WORK/csv.out" --check-b "$(lines "$WORK/b.tsv" "$ROWS")" \
    --vs "exec $ON mariadb --defaults-extra-file=$CNF --default-character-set=utf8mb4 -B $DB -e 'select * from b' > $WORK/b.tsv" \
    -- ${PIN[@]+"${PIN[@]}"} "$BENCH" csv "$WORK/a.csv"
  echo "   files: $(stat -c %s "$WORK/a.csv") bytes (A), $(stat -c %s "$WORK/b.tsv") bytes (B); $(peak csv)"
fi
if part xlsx; then
  for table in ${VLM_BENCH_XLSX_TABLES:-b k w}; do
    echo "== xlsx, $ROWS rows of table $table ($(sql -N "$DB" -e "select count(*) from information_schema.columns where table_schema = '$DB' and table_name = '$table'") columns): export_bench xlsx (A) vs a bare libxlsxwriter program (B)"
    VLM_BENCH_SQL="select * from $table" "$PAIR" -n "$RUNS" --goal "A/B <= 1.1" \
      --check-a "$(sheet "$WORK/a.xlsx" "$ROWS") && cat >> $WORK/xlsx.out" --check-b "$(sheet "$WORK/b.xlsx" "$ROWS")" \
      --vs "exec $ON $PEER $WORK/b.xlsx" -- ${PIN[@]+"${PIN[@]}"} "$BENCH" xlsx "$WORK/a.xlsx"
    echo "   files: $(stat -c %s "$WORK/a.xlsx") bytes (A), $(stat -c %s "$WORK/b.xlsx") bytes (B); $(peak xlsx)"
  done
fi
if part clip; then
  echo "== clipboard, $CLIP rows: export_bench clip (A) vs export_bench csv (B)"
  VLM_BENCH_SQL="select * from b where id <= $CLIP" "$PAIR" -n "$RUNS" --goal "A/B <= 1.2" \
    --check-a "grep -q '^clip $CLIP records'" --check-b "$(lines "$WORK/c.csv" "$CLIP")" \
    --vs "exec $ON $BENCH csv $WORK/c.csv" -- ${PIN[@]+"${PIN[@]}"} "$BENCH" clip
fi

if part memory; then
  echo "== csv memory: export_bench csv's growth over the process before the statement, against the result's text"
  for n in 250000 500000 "$ROWS"; do
    [ "$n" -le "$ROWS" ] || continue
    q="select * from b where id <= $n"
    text=$(sql --default-character-set=utf8mb4 -B --quick "$DB" -e "$q" | wc -c)
    : > "$WORK/mem.out"
    for _ in $(seq "$MEMRUNS"); do
      VLM_BENCH_SQL=$q ${PIN[@]+"${PIN[@]}"} "$BENCH" csv "$WORK/m.csv" >> "$WORK/mem.out"
      [ "$(wc -l < "$WORK/m.csv")" -eq $((n + 1)) ] || { echo "export.sh: the CSV file lacks rows of $n" >&2; exit 1; }
    done
    python3 - "$WORK/mem.out" "$n" "$text" "$BUSY" <<'PY'
import re, statistics as st, sys
out, rows, text, busy = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
rs = [dict((k, int(v)) for k, v in re.findall(r"(\w+_kib)=(\d+)", l)) for l in open(out) if "peak_kib=" in l]
growth = st.median(r["peak_kib"] - r["rss_before_kib"] for r in rs) * 1024
store = st.median(r["store_kib"] for r in rs) * 1024
peak = st.median(r["peak_kib"] for r in rs) * 1024
mib = lambda b: f"{b / 2**20:.1f} MiB"
ratio = growth / text
print(f"   {rows:,} rows, text {mib(text)}: growth {mib(growth)} = {ratio:.2f} x text "
      f"(goal <= 1.1: {'met' if ratio <= 1.1 else 'MISSED'}); row store {mib(store)} = {store / text:.2f} x; "
      f"beyond the row store {mib(growth - store)}; process peak {mib(peak)} ({len(rs)} runs; "
      f"load {open('/proc/loadavg').read().split()[0]}, {busy} busy loops)")
PY
  done
fi
echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
