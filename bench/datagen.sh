#!/usr/bin/env bash
# The test-data generator's value generation against the time the same rows take to load.
#   bench/datagen.sh [path to datagen_bench]
# Needs the sandbox server (scripts/sandbox start) and a build with -DVELMORA_BENCH=ON.
# Makes 1,000,000 rows (VLM_BENCH_ROWS) of the insert-run benchmark's ten columns (a sequence
# key, three random numbers, three random strings, a date, a list, a link into a 1,000-row
# table) in memory, in batches of 5,000, and times the generation alone; then times
# LOAD DATA LOCAL INFILE of the same rows, written to a file beforehand, into an empty InnoDB
# table (the ceiling of any insert run). VLM_BENCH_RUNS (5) rounds of each; medians and their
# ratio. Goal: generation at most a tenth of an insert run of the same rows. The run's own goal
# is at most 3x LOAD DATA, so until it is measured the generation's goal is at most 0.3x the
# load (and a tenth of the load would leave room for a run as fast as LOAD DATA itself).
set -euo pipefail
BENCH=${1:-build/bench/datagen_bench}
ROWS=${VLM_BENCH_ROWS:-1000000}
. "$(dirname "$0")/benchsetup.sh" vlm_db_datagen
WORK=$(mktemp -d)

. "$(dirname "$0")/datagen_tables.sh"

"$BENCH" "$ROWS" "$WORK/rows.tsv" > /dev/null
test "$(wc -l < "$WORK/rows.tsv")" -eq "$ROWS"

for _ in $(seq "$RUNS"); do
  "$BENCH" "$ROWS" | sed -n 's/.*seconds=\([0-9.]*\).*/\1/p' >> "$WORK/gen"
  sql "$DB" -e "TRUNCATE b"
  start=$(date +%s.%N)
  sql --local-infile=1 "$DB" -e "LOAD DATA LOCAL INFILE '$WORK/rows.tsv' INTO TABLE b CHARACTER SET utf8mb4"
  echo "$(date +%s.%N) - $start" | bc >> "$WORK/load"
  test "$(sql -N "$DB" -e "SELECT COUNT(*) FROM b")" -eq "$ROWS"
done
"$BENCH" "$ROWS" | tail -1

python3 - "$WORK" "$ROWS" <<'PY'
import statistics as st, sys
work, rows = sys.argv[1], int(sys.argv[2])
gen = st.median(float(x) for x in open(f"{work}/gen"))
load = st.median(float(x) for x in open(f"{work}/load"))
print(f"rows {rows}: generation {gen:.3f} s ({rows / gen:,.0f} rows/s), LOAD DATA {load:.3f} s; "
      f"ratio {gen / load:.3f} (goal <= 0.3: a tenth of a run allowed 3x LOAD DATA)")
PY
