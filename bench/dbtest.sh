#!/usr/bin/env bash
# The load test against mariadb-slap: 100 users (VLM_BENCH_USERS) each running the same 1,000
# primary-key SELECTs (VLM_BENCH_QUERIES) once, VLM_BENCH_RUNS rounds of each side in turn.
#   A: dbtest_bench FILE         the window's time from 実行 to the last user's end, and the
#                                interface thread's event-loop delay while it runs
#   B: mariadb-slap --concurrency=100 --iterations=1 --query=FILE
#                                its own "Average number of seconds to run all queries"
# Goal: median A/B <= 1.2, and the 99th percentile of the event-loop delay under 100 ms.
#   bench/dbtest.sh [build folder]
# Needs the sandbox server (scripts/sandbox start) and a build with -DVELMORA_BENCH=ON. Raises
# max_connections for the run and puts it back afterwards.
set -euo pipefail
BUILD=${1:-build}
BENCH=$BUILD/bench/dbtest_bench
. "$(dirname "$0")/benchsetup.sh" vlm_dbtest_bench
BENCH=$(cd "$(dirname "$BENCH")" && pwd)/$(basename "$BENCH")
USERS=${VLM_BENCH_USERS:-100}
QUERIES=${VLM_BENCH_QUERIES:-1000}
WORK=$(mktemp -d)
OLD_MAX=$(sql -N -e "SELECT @@global.max_connections")
sql -e "SET GLOBAL max_connections = $((USERS * 2 + 100))"
trap 'sql -e "SET GLOBAL max_connections = $OLD_MAX" || true; sql -e "DROP DATABASE IF EXISTS $DB" || true; rm -rf "$WORK"' EXIT
sql -e "CREATE DATABASE $DB; USE $DB; CREATE TABLE t (id int primary key, v varchar(40)) engine=InnoDB;
        INSERT INTO t SELECT seq, concat('value ', seq) FROM seq_1_to_$QUERIES"
for i in $(seq 1 "$QUERIES"); do printf 'select v from t where id = %d\n;\n' "$i"; done > "$WORK/q.sql"
export VLM_BENCH_DB=$DB VLM_BENCH_USERS=$USERS QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

A=(); B=()
for r in $(seq 1 "$RUNS"); do
  a=$("$BENCH" "$WORK/q.sql")
  echo "A: $a"
  echo "$a" | grep -q "done=$USERS " || { echo "dbtest.sh: not every user finished" >&2; exit 1; }
  A+=("$a")
  b=$(mariadb-slap --defaults-extra-file="$CNF" --create-schema="$DB" --concurrency="$USERS" --iterations=1 \
        --query="$WORK/q.sql" --delimiter=";" | awk '/Average number of seconds to run all queries/ { print $(NF-1) }')
  echo "B: seconds=$b"
  B+=("$b")
done
printf '%s\n' "${A[@]}" | sed 's/.*seconds=\([0-9.]*\).*/\1/' | sort -n > "$WORK/a"
printf '%s\n' "${B[@]}" | sort -n > "$WORK/b"
printf '%s\n' "${A[@]}" | sed 's/.*delay_p99_ms=\([0-9]*\).*/\1/' | sort -n > "$WORK/d"
ma=$(awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }' "$WORK/a")
mb=$(awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }' "$WORK/b")
worst=$(tail -1 "$WORK/d")
ratio=$(awk -v a="$ma" -v b="$mb" 'BEGIN { printf "%.2f", a / b }')
echo "== $USERS users x $QUERIES primary-key selects: load test median ${ma}s, mariadb-slap median ${mb}s, A/B $ratio (goal <= 1.2); worst p99 event-loop delay ${worst} ms (goal < 100)"
awk -v r="$ratio" -v d="$worst" 'BEGIN { exit !(r <= 1.2 && d < 100) }'
