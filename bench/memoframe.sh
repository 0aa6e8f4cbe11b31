#!/usr/bin/env bash
# The editor frame's reverse lookup over 50,000 columns (VLM_BENCH_TABLES tables of 50 columns,
# 1,000 by default), against the mysql command-line client running the same statement.
#   bench/memoframe.sh [path to memoframe_bench]
# Needs the sandbox server (scripts/sandbox start), a build with -DVELMORA_BENCH=ON.
# Whole process against whole process (bench/pair.sh: medians, ratio pair by pair):
#   memoframe_bench lookup c   start, connect, show the frame, type "c" + Enter until the list of
#                              every column (all match) is filled
#                              vs mysql -B with the statement the frame runs, values written in
# then the in-process time from the Enter key to the filled list, and the client's time alone.
set -euo pipefail
PAIR="$(cd "$(dirname "$0")" && pwd)/pair.sh"
BENCH=${1:-build/bench/memoframe_bench}
TABLES=${VLM_BENCH_TABLES:-1000}
. "$(dirname "$0")/benchsetup.sh" vlm_frame_bench

sql -e "CREATE DATABASE $DB"
python3 - "$TABLES" <<'PY' | sql "$DB"
import sys
cols = ", ".join(f"c{j:02d} INT" for j in range(50))
for i in range(int(sys.argv[1])):
    print(f"CREATE TABLE t{i:04d} ({cols}) ENGINE=MyISAM;")
PY
echo "$TABLES tables, $(sql -N -e "select count(*) from information_schema.columns where table_schema = '$DB'") columns"

export VLM_BENCH_DB=$DB QT_QPA_PLATFORM=offscreen
WORK=$(mktemp -d)
"$BENCH" --sql c > "$WORK/lookup.sql"
mysql_cmd="sh -c 'exec mariadb --defaults-extra-file=$CNF -B $DB < $WORK/lookup.sql > /dev/null'"

echo "== reverse lookup \"c\": memoframe_bench lookup c (A) vs mysql -B (B); goal A/B <= 1.5"
"$PAIR" -n "$RUNS" --timeout 900 --vs "$mysql_cmd" -- "$BENCH" lookup c
echo "== in process, median of $RUNS: Enter to the filled list"
for _ in $(seq "$RUNS"); do "$BENCH" lookup c 2>/dev/null; done | sort -t= -k2,2n |
  awk '{l[NR]=$0} END {print l[int((NR+1)/2)]}'
echo "== mysql -B alone, median of $RUNS (whole process)"
for _ in $(seq "$RUNS"); do
  python3 -c 'import subprocess, sys, time
t = time.monotonic(); subprocess.run(sys.argv[1:], check=True); print(f"{time.monotonic() - t:.4f}")' \
    sh -c "mariadb --defaults-extra-file=$CNF -B $DB < $WORK/lookup.sql > /dev/null"
done | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)] " s"}'
