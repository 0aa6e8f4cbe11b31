#!/usr/bin/env bash
# The connection window's object-list report against libxlsxwriter writing the same cells.
#   bench/objectreport.sh [path to objectreport_bench]
# Needs the sandbox server and a build with -DVELMORA_BENCH=ON. Creates a scratch database of
# 5,000 tables (VLM_BENCH_TABLES); the program times both writers in one process, VLM_BENCH_RUNS
# (5) rounds, and prints the medians and A/B (goal <= 2).
set -euo pipefail
BENCH=${1:-build/bench/objectreport_bench}
TABLES=${VLM_BENCH_TABLES:-5000}
. "$(dirname "$0")/benchsetup.sh" vlm_report_bench

sql -e "CREATE DATABASE $DB"
python3 - "$DB" "$TABLES" <<'PY' | sql "$DB"
import sys
db, n = sys.argv[1], int(sys.argv[2])
for i in range(n):
    print(f"CREATE TABLE t{i:05d} (id INT PRIMARY KEY) ENGINE=MyISAM COMMENT 'bench {i}';")
PY
export VLM_BENCH_DB=$DB VLM_BENCH_RUNS=$RUNS QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
"$BENCH"
