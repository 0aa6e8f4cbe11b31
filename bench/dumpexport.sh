#!/usr/bin/env bash
# The export window's foreground run against the dump program run directly with the same switches.
#   bench/dumpexport.sh [path to dumpexport_bench]
# Needs the sandbox server and a build with -DVELMORA_BENCH=ON. Fills a database of about
# VLM_BENCH_MB (1024) MB of InnoDB table data: rows of 1,000 characters (Japanese and four-byte
# ones among them) and a blob each, about 1,520 bytes a row on disk. Both sides dump it
# VLM_BENCH_RUNS (5) times as whole processes in pairs (bench/sqlwindow_pairs.py) into the same
# file, removed before every run and checked after it:
#   dumpexport_bench db file                the option file, the argument list and the run
#   mariadb-dump <the same arguments> --result-file=file
# and reports the medians of wall time, CPU and peak memory, and the wall ratio (goal <= 1.05).
# A's CPU and peak count the program and the dump program it waits for; one more run of A alone
# then prints the program's own peak memory, which must stay flat whatever the dump's size.
set -euo pipefail
BENCH=${1:-build/bench/dumpexport_bench}
MB=${VLM_BENCH_MB:-1024}
. "$(dirname "$0")/benchsetup.sh" vlm_dump_bench
WORK=$(mktemp -d)
ROWS=$((MB * 1048576 / 1520))
sql -e "CREATE DATABASE $DB; CREATE TABLE $DB.t (id INT PRIMARY KEY, s VARCHAR(1000) CHARACTER SET utf8mb4, b BLOB) ENGINE=InnoDB"
sql --default-character-set=utf8mb4 "$DB" -e "INSERT INTO t SELECT seq, CONCAT('日本語😀', REPEAT(MD5(seq), 31)), UNHEX(REPEAT(MD5(seq), 16)) FROM seq_1_to_$ROWS"
# The table's size is an estimate the server refreshes in the background: read it afresh.
sql -N -e "ANALYZE TABLE $DB.t" >/dev/null
echo "$ROWS rows, $(sql -N -e "SELECT ROUND(SUM(data_length + index_length)/1048576) FROM information_schema.tables WHERE table_schema='$DB'") MB of table data"
OUT=$WORK/dump.sql
# The window's own argument list for these defaults, with the sandbox's option file in place of
# the one the window writes.
SOCKARG=--protocol=SOCKET
[ -n "${VLM_TEST_SOCKET:-}" ] && SOCKARG=--socket=$VLM_TEST_SOCKET
echo "== dumpexport_bench (A) vs mariadb-dump --result-file (B), whole processes"
python3 bench/sqlwindow_pairs.py --runs "$RUNS" --goal 1.05 \
  --reset "rm -f $OUT" \
  --check "grep -c -- '-- Dump completed' $OUT" --expect 1 \
  --a "$BENCH $DB $OUT" \
  --b "mariadb-dump --defaults-file=$CNF $SOCKARG --databases --no-tablespaces --add-drop-table --no-set-names --result-file=$OUT -- $DB"
echo "dump file: $(( $(stat -c %s "$OUT") / 1048576 )) MB"
rm -f "$OUT"
echo "== the program's own share (one more run of A):"
"$BENCH" "$DB" "$OUT"
rm -f "$OUT"
