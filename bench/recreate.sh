#!/usr/bin/env bash
# Table re-creation by the table window against the server doing the same change, on the same
# table, for two shapes of it.
#   bench/recreate.sh [path to recreate_bench]
# Needs the sandbox server and a build with -DVELMORA_BENCH=ON. Fills a table of 1,000,000 rows
# (VLM_BENCH_ROWS) with columns id (primary key), a, c, b, once without a secondary index
# ("plain") and once with an index on a ("indexed"; VLM_BENCH_SHAPES names the shapes to run);
# then, on a fresh copy of it before every run, moves b before c. Whole processes in pairs
# (bench/pair.sh: one untimed round of each, then VLM_BENCH_RUNS (5) pairs, medians and the
# median of the per-pair ratios), for each shape:
#   recreate_bench t b     the table window: b one place up, compiled with the keep-the-rows
#                          option on (new table, rows copied, indexes, swap)
#   vs mariadb -e 'alter table t modify b int after a, algorithm=copy'   goal A/B <= 1.3
#   vs mariadb -e 'insert into n select id, a, b, c from t'             goal A/B <= 1.3
#                          (n: an empty table of the new shape, made before the run, untimed)
# After every run the columns must be in the new order and the rows unchanged, else it fails.
# Beside each wall time the CPU seconds of the side's process and of the sandbox server: on a
# loaded machine the wall is mostly the wait for a core, the CPU the work. After each comparison,
# the window's compile alone (its own figure, without the process's start, connection and
# window opening, which the peers do not pay) over B's median.
set -euo pipefail
PAIR="$(cd "$(dirname "$0")" && pwd)/pair.sh"
BENCH=${1:-build/bench/recreate_bench}
ROWS=${VLM_BENCH_ROWS:-1000000}
SHAPES=${VLM_BENCH_SHAPES:-plain indexed}
. "$(dirname "$0")/benchsetup.sh" vlm_recreate_bench
DIGEST="SELECT COUNT(*), SUM(CRC32(CONCAT_WS('|', id, a, c, b))) FROM"
MY="mariadb --defaults-extra-file=$CNF $DB"
export VLM_BENCH_DB=$DB QT_QPA_PLATFORM=offscreen
SERVER=$(cat "$VLM_SANDBOX_DIR/mysqld.pid")
WORK=$(mktemp -d)
sql -e "CREATE DATABASE $DB"
compiled() {
  local b
  b=$(sed -n 's/^median: A [0-9.]*s  B \([0-9.]*\)s.*/\1/p' "$WORK/$1.out")
  tail -n +2 "$WORK/$1" | sed -n 's/^seconds=\([0-9.]*\) cpu=\([0-9.]*\).*/\1 \2/p' | awk -v b="$b" '
    function med(v, n) { return (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2 }
    {w[NR] = $1; c[NR] = $2} END {n = asort(w); asort(c)
      printf "   the compile alone (inside A): median %.3fs wall, its process CPU %.2fs; over B median %.3f\n",
        med(w, n), med(c, n), med(w, n) / b}'
}
for SHAPE in $SHAPES; do
  case $SHAPE in
    plain) KEYS= ;;
    indexed) KEYS=", KEY ix_a (a)" ;;
    *) echo "recreate.sh: unknown shape $SHAPE" >&2; exit 2 ;;
  esac
  BASE=base_$SHAPE
  sql "$DB" -e "CREATE TABLE $BASE (id INT PRIMARY KEY, a VARCHAR(40), c DATETIME, b INT$KEYS) ENGINE=InnoDB"
  sql "$DB" -e "INSERT INTO $BASE SELECT seq, CONCAT('name ', seq), '2024-01-01' + INTERVAL seq SECOND, seq % 1000 FROM seq_1_to_$ROWS"
  WANT=$(sql -N "$DB" -e "$DIGEST $BASE")
  # The fresh copy's pages are written out before the run (FLUSH … FOR EXPORT): left dirty, the
  # server flushes them in the background during whichever side runs next, and that side pays.
  FRESH="$MY -e 'DROP TABLE IF EXISTS t, n; CREATE TABLE t LIKE $BASE; INSERT INTO t SELECT * FROM $BASE;
    CREATE TABLE n (id INT PRIMARY KEY, a VARCHAR(40), b INT, c DATETIME$KEYS) ENGINE=InnoDB;
    FLUSH TABLES t FOR EXPORT; UNLOCK TABLES'"
  # check TABLE: its columns in the new order, its rows those of the base table
  check() {
    printf '%s' "test \"\$($MY -N -e \"SELECT GROUP_CONCAT(column_name ORDER BY ordinal_position) FROM information_schema.columns WHERE table_schema = '$DB' AND table_name = '$1'\")\" = id,a,b,c"
    printf '%s' " && test \"\$($MY -N -e \"$DIGEST $1\")\" = \"$WANT\""
  }
  # the window leaves no table of its own behind
  TABLES="test \"\$($MY -N -e \"SELECT COALESCE(GROUP_CONCAT(table_name ORDER BY table_name), 'none') FROM information_schema.tables WHERE table_schema = '$DB' AND table_name NOT LIKE 'base%'\")\" = n,t"
  # The window's own line after each run kept: the compile alone (from the command to the end of
  # the run, without the process's start, connection and window) is the part the peers do too.
  keep() { printf '%s' "tee -a $WORK/$1 | grep -q 'messages=0 errors=0'"; }
  echo "== $SHAPE: $ROWS rows${KEYS:+ with an index on a}, column b moved before c: the table window (A) vs ALTER TABLE … ALGORITHM=COPY (B)"
  "$PAIR" -n "$RUNS" --timeout 1800 --server-pid "$SERVER" --goal "A/B <= 1.3" --prepare "$FRESH" \
    --check-a "$(check t) && $TABLES && $(keep alter_$SHAPE)" --check-b "$(check t)" \
    --vs "exec $MY -e 'ALTER TABLE t MODIFY b INT AFTER a, ALGORITHM=COPY'" -- "$BENCH" t b | tee "$WORK/alter_$SHAPE.out"
  compiled alter_$SHAPE
  echo "== $SHAPE, the same: the table window (A) vs one INSERT … SELECT of the rows into the new shape (B)"
  "$PAIR" -n "$RUNS" --timeout 1800 --server-pid "$SERVER" --goal "A/B <= 1.3" --prepare "$FRESH" \
    --check-a "$(check t) && $TABLES && $(keep insert_$SHAPE)" --check-b "$(check n)" \
    --vs "exec $MY -e 'INSERT INTO n SELECT id, a, b, c FROM t'" -- "$BENCH" t b | tee "$WORK/insert_$SHAPE.out"
  compiled insert_$SHAPE
  sql "$DB" -e "DROP TABLE IF EXISTS t, n, $BASE"
done
echo "   tables left: $(sql -N "$DB" -e "SELECT COALESCE(GROUP_CONCAT(table_name ORDER BY table_name), 'none') FROM information_schema.tables WHERE table_schema = '$DB'")"
