#!/usr/bin/env bash
# The import window's run of the command-line client against the client run directly.
#   bench/importclient.sh [path to importclient_bench]
# Needs the sandbox server and a build with -DVELMORA_BENCH=ON. Dumps a table (rows of 1,000
# characters, Japanese and four-byte ones among them, and a blob each) into one SQL file of about
# VLM_BENCH_MB (1024) MB, then loads it VLM_BENCH_RUNS (5) times on each side as whole processes in
# pairs (bench/sqlwindow_pairs.py) into a database emptied before every run and counted after it:
#   importclient_bench db file log           the option file, the argument list and the run
#   mariadb db < file
# and reports the medians of wall time, CPU and peak memory, and the wall ratio (goal <= 1.05).
set -euo pipefail
BENCH=${1:-build/bench/importclient_bench}
MB=${VLM_BENCH_MB:-1024}
. "$(dirname "$0")/benchsetup.sh" vlm_imp_bench
WORK=$(mktemp -d)
# A dumped row takes about 1,300 bytes of SQL (hex blob, escapes, four-byte characters).
ROWS=$((MB * 800))
SRC=${DB}_src
trap 'sql -e "DROP DATABASE IF EXISTS $DB; DROP DATABASE IF EXISTS $SRC" || true; rm -rf "$WORK"' EXIT
sql -e "CREATE DATABASE $SRC; CREATE TABLE $SRC.t (id INT PRIMARY KEY, s VARCHAR(1000) CHARACTER SET utf8mb4, b BLOB) ENGINE=InnoDB"
sql --default-character-set=utf8mb4 "$SRC" -e "INSERT INTO t SELECT seq, CONCAT('日本語😀', REPEAT(MD5(seq), 31)), UNHEX(REPEAT(MD5(seq), 16)) FROM seq_1_to_$ROWS"
FILE=$WORK/import.sql
mariadb-dump --defaults-extra-file="$CNF" --tables "$SRC" t > "$FILE"
sql -e "DROP DATABASE $SRC"
echo "$ROWS rows, $(($(stat -c %s "$FILE") / 1048576)) MB of SQL"
echo "== importclient_bench (A) vs mariadb db < file (B), whole processes"
python3 bench/sqlwindow_pairs.py --runs "$RUNS" --goal 1.05 \
  --reset "mariadb --defaults-extra-file=$CNF -e 'DROP DATABASE IF EXISTS $DB; CREATE DATABASE $DB'" \
  --check "mariadb --defaults-extra-file=$CNF -N -e 'SELECT COUNT(*) FROM $DB.t'" --expect "$ROWS" \
  --a "$BENCH $DB $FILE $WORK/import.log" \
  --b "mariadb --defaults-extra-file=$CNF $DB" --b-stdin "$FILE"
