#!/usr/bin/env bash
# The script output of a database into folders against the server's dump program writing the
# same definitions, whole-process medians of VLM_BENCH_RUNS runs each (hyperfine when installed,
# else /usr/bin/time):
#   scriptout_bench DIR                            every object of the database, Dir on
#   mariadb-dump --no-data --triggers DB > file
# on 1,000 tables (VLM_BENCH_TABLES) with two indexes and a trigger each; goal: ratio <= 3.
#   bench/scriptout.sh [build folder]
# Needs the sandbox server (scripts/sandbox start) and a build with -DVELMORA_BENCH=ON.
set -euo pipefail
BUILD=${1:-build}
BENCH=$BUILD/bench/scriptout_bench
. "$(dirname "$0")/benchsetup.sh" vlm_db_scriptout
BENCH=$(cd "$(dirname "$BENCH")" && pwd)/$(basename "$BENCH")
TABLES=${VLM_BENCH_TABLES:-1000}
WORK=$(mktemp -d)

sql -e "CREATE DATABASE $DB CHARACTER SET utf8mb4"
for i in $(seq 1 "$TABLES"); do
  echo "CREATE TABLE t$i (id INT PRIMARY KEY, a INT, b VARCHAR(20), note VARCHAR(20), KEY ix_a$i (a), KEY ix_b$i (b));"
  echo "CREATE TRIGGER tr$i BEFORE INSERT ON t$i FOR EACH ROW SET NEW.note = 'x';"
done | sql "$DB"
export VLM_BENCH_DB=$DB

ours="rm -rf $WORK/ours && $BENCH $WORK/ours"
dump="mariadb-dump --defaults-extra-file=$CNF --no-data --triggers $DB > $WORK/dump.sql"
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
LAST=$(sh -c "$ours")
echo "$TABLES tables: script output $A s ($LAST), mariadb-dump $B s ($(stat -c %s "$WORK/dump.sql") bytes)," \
  "ratio $(awk -v a="$A" -v b="$B" 'BEGIN {printf "%.2f", a / b}') (goal <= 3)"
