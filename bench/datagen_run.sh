#!/usr/bin/env bash
# The test-data generator's insert run against LOAD DATA of the same rows.
#   bench/datagen_run.sh [path to datagen_bench]
# Needs the sandbox server (scripts/sandbox start) and a build with -DVELMORA_BENCH=ON.
# 1,000,000 rows (VLM_BENCH_ROWS) of ten columns (a sequence key, three random numbers, three
# random strings, a date, a list, a link into a 1,000-row table) inserted as the generator's run
# sends them, batches of 5,000 (DataGenCommit 5,000) with a commit after each, into an empty
# InnoDB table; then LOAD DATA LOCAL INFILE of the same rows, written to a file beforehand, into
# the same empty table. VLM_BENCH_RUNS (5) rounds of each; medians and their ratio.
# Goal: the run at most 3x LOAD DATA.
set -euo pipefail
BENCH=${1:-build/bench/datagen_bench}
ROWS=${VLM_BENCH_ROWS:-1000000}
. "$(dirname "$0")/benchsetup.sh" vlm_db_datagen_run
WORK=$(mktemp -d)

. "$(dirname "$0")/datagen_tables.sh"

"$BENCH" "$ROWS" "$WORK/rows.tsv" > /dev/null
test "$(wc -l < "$WORK/rows.tsv")" -eq "$ROWS"

for _ in $(seq "$RUNS"); do
  sql "$DB" -e "TRUNCATE b"
  "$BENCH" "$ROWS" insert | tee -a "$WORK/insert.out" | sed -n 's/.* seconds=\([0-9.]*\).*/\1/p' >> "$WORK/run"
  test "$(sql -N "$DB" -e "SELECT COUNT(*) FROM b")" -eq "$ROWS"
  sql "$DB" -e "TRUNCATE b"
  start=$(date +%s.%N)
  sql --local-infile=1 "$DB" -e "LOAD DATA LOCAL INFILE '$WORK/rows.tsv' INTO TABLE b CHARACTER SET utf8mb4"
  echo "$(date +%s.%N) - $start" | bc >> "$WORK/load"
  test "$(sql -N "$DB" -e "SELECT COUNT(*) FROM b")" -eq "$ROWS"
done
tail -1 "$WORK/insert.out"

python3 - "$WORK" "$ROWS" <<'PY'
import statistics as st, sys
work, rows = sys.argv[1], int(sys.argv[2])
run = st.median(float(x) for x in open(f"{work}/run"))
load = st.median(float(x) for x in open(f"{work}/load"))
print(f"rows {rows}: insert run {run:.3f} s ({rows / run:,.0f} rows/s), LOAD DATA {load:.3f} s; "
      f"ratio {run / load:.2f} (goal <= 3)")
PY
rm -rf "$WORK"
