#!/usr/bin/env bash
# The object comparison of two databases against the server's dump program writing both and diff
# comparing the dumps, whole processes in pairs (bench/pair.sh), VLM_BENCH_RUNS pairs:
#   objectcompare_bench DB1 DB2
#   mariadb-dump --no-data --routines --triggers --skip-dump-date DB1 > f1; the same of DB2; diff f1 f2
# on two databases of 2,000 tables (VLM_BENCH_TABLES) with two indexes each, 500 routines and 200
# triggers, the second differing in a tenth of them; goal: ratio <= 5.
#   bench/objectcompare.sh [build folder]
# Needs the sandbox server (scripts/sandbox start) and a build with -DVELMORA_BENCH=ON.
set -euo pipefail
BUILD=${1:-build}
BENCH=$BUILD/bench/objectcompare_bench
. "$(dirname "$0")/benchsetup.sh" vlm_comp
BENCH=$(cd "$(dirname "$BENCH")" && pwd)/$(basename "$BENCH")
TABLES=${VLM_BENCH_TABLES:-2000}
ROUTINES=$((TABLES / 4))
TRIGGERS=$((TABLES / 10))
WORK=$(mktemp -d)
DB2=${DB}_2
trap 'sql -e "DROP DATABASE IF EXISTS $DB; DROP DATABASE IF EXISTS $DB2" || true; rm -rf "$WORK"' EXIT

for db in "$DB" "$DB2"; do
  sql -e "CREATE DATABASE $db CHARACTER SET utf8mb4"
  {
    for i in $(seq 1 "$TABLES"); do
      # Every tenth object of the second database differs.
      if [ "$db" = "$DB2" ] && [ $((i % 10)) -eq 0 ]; then b="VARCHAR(30)"; else b="VARCHAR(20)"; fi
      echo "CREATE TABLE t$i (id INT PRIMARY KEY, a INT, b $b, note VARCHAR(20), KEY ix_a$i (a), KEY ix_b$i (b));"
    done
    echo "DELIMITER //"
    for i in $(seq 1 "$ROUTINES"); do
      if [ "$db" = "$DB2" ] && [ $((i % 10)) -eq 0 ]; then v=2; else v=1; fi
      if [ $((i % 2)) -eq 0 ]; then
        echo "CREATE PROCEDURE p$i(IN a INT, IN b VARCHAR(20), OUT c INT) BEGIN SET c = a + $v; END //"
      else
        echo "CREATE FUNCTION f$i(a INT, b INT) RETURNS INT DETERMINISTIC RETURN a + b + $v //"
      fi
    done
    echo "DELIMITER ;"
    for i in $(seq 1 "$TRIGGERS"); do
      if [ "$db" = "$DB2" ] && [ $((i % 10)) -eq 0 ]; then v=y; else v=x; fi
      echo "CREATE TRIGGER tr$i BEFORE INSERT ON t$i FOR EACH ROW SET NEW.note = '$v';"
    done
  } | sql "$db"
done

PAIR=$PWD/bench/pair.sh
DUMP="mariadb-dump --defaults-extra-file=$CNF --no-data --routines --triggers --skip-dump-date"
echo "== two databases of $TABLES tables, $((TABLES * 2)) indexes, $ROUTINES routines, $TRIGGERS triggers: comparison (A) vs two dumps and diff (B)"
"$PAIR" -n "$RUNS" --timeout 1800 --goal "A/B <= 5" \
  --check-a "grep -q 'message=オブジェクト比較を終了しました。'" \
  --vs "$DUMP $DB > $WORK/1.sql; $DUMP $DB2 > $WORK/2.sql; diff $WORK/1.sql $WORK/2.sql > $WORK/diff.txt || true" \
  -- "$BENCH" "$DB" "$DB2"
