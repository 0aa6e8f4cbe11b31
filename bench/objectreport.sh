#!/usr/bin/env bash
# The connection window's object-list report against libxlsxwriter writing the same cells.
#   bench/objectreport.sh [path to objectreport_bench]
# Needs the sandbox server, python3-openpyxl and a build with -DVELMORA_BENCH=ON. Creates a
# scratch database of 5,000 tables (VLM_BENCH_TABLES); the program times both sides in one
# process, one untimed round of each and VLM_BENCH_RUNS (5) pairs, and prints the medians and
# A/B (goal <= 2). Then the two workbooks' cells are compared: both sides must have written the
# same values, or the script fails.
set -euo pipefail
BENCH=${1:-build/bench/objectreport_bench}
TABLES=${VLM_BENCH_TABLES:-5000}
# The sheet is named "TABLE.<database>" and a sheet name holds at most 31 characters: with the
# prefix vlm_report_bench_ and ten random digits it held 33, the report stopped on its error box,
# and that box, offscreen, waited until the run was killed. "TABLE.vlm_rep_" and ten digits fit.
. "$(dirname "$0")/benchsetup.sh" vlm_rep
WORK=$(mktemp -d)

sql -e "CREATE DATABASE $DB"
python3 - "$TABLES" <<'PY' | sql "$DB"
import sys
for i in range(int(sys.argv[1])):
    print(f"CREATE TABLE t{i:05d} (id INT PRIMARY KEY) ENGINE=MyISAM COMMENT 'bench {i}';")
PY
export VLM_BENCH_DB=$DB VLM_BENCH_RUNS=$RUNS QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
uptime
"$BENCH" "$WORK"
uptime
/usr/bin/python3 - "$WORK/a.xlsx" "$WORK/b.xlsx" "$TABLES" <<'PY'
import sys, openpyxl
a, b = (openpyxl.load_workbook(f).active for f in sys.argv[1:3])
cells = lambda s: {(c.row, c.column): c.value for row in s.iter_rows() for c in row if c.value is not None}
ca, cb = cells(a), cells(b)
if ca != cb or a.title != b.title:
    diff = sorted(set(ca.items()) ^ set(cb.items()))[:5]
    sys.exit(f"objectreport.sh: the two workbooks differ ({a.title} / {b.title}): {diff}")
if ca.get((2 + int(sys.argv[3]), 2)) is None:
    sys.exit("objectreport.sh: the last table is missing")
print(f"cells compared: {len(ca)} equal")
PY
