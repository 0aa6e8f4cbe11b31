#!/usr/bin/env bash
# Table picker fill against the mysql command-line client running the same catalog statement.
#   bench/tablelist.sh [path to tablelist_bench]
# Needs the sandbox server and a build with -DVELMORA_BENCH=ON. Creates a scratch database of
# 20,000 tables (VLM_BENCH_TABLES), then runs in turn, VLM_BENCH_RUNS (5) times each,
#   mysql -B -e '<catalog statement>' > /dev/null   timed as a whole process (wall and CPU)
#   tablelist_bench --once      the picker opened: schema list, statement, rows into the sorted list
# and reports medians of the wall times and the wall ratio (goal <= 1.5).
set -euo pipefail
BENCH=${1:-build/bench/tablelist_bench}
TABLES=${VLM_BENCH_TABLES:-20000}
. "$(dirname "$0")/benchsetup.sh" vlm_pick_bench

sql -e "CREATE DATABASE $DB"
python3 - "$TABLES" <<'PY' | sql "$DB"
import sys
for i in range(int(sys.argv[1])):
    print(f"CREATE TABLE t{i:05d} (id INT PRIMARY KEY) ENGINE=MyISAM;")
PY

export VLM_BENCH_DB=$DB
QUERY=$("$BENCH" --sql)
cli=""; ours=""
for _ in $(seq "$RUNS"); do
  cli+="$( { /usr/bin/time -f "%e %U %S" mariadb --defaults-extra-file="$CNF" -B "$DB" -e "$QUERY" >/dev/null; } 2>&1 | tail -1)"$'\n'
  ours+="$("$BENCH" --once)"$'\n'
done
python3 - "$TABLES" "$cli" "$ours" <<'PY'
import re, statistics as st, sys
tables, cli, ours = int(sys.argv[1]), sys.argv[2].split("\n"), sys.argv[3].split("\n")
cli = [list(map(float, l.split())) for l in cli if l.strip()]
ours = [dict((k, float(v)) for k, v in re.findall(r"(\w+)=([0-9.]+)", l)) for l in ours if "seconds=" in l]
med, rng = st.median, lambda xs: f"{min(xs):.2f}–{max(xs):.2f}"
cw, cc = [c[0] for c in cli], [c[1] + c[2] for c in cli]
ow, oc = [o["seconds"] for o in ours], [o["cpu"] for o in ours]
print(f"{tables:,} tables, {int(ours[0]['rows']):,} rows listed; {len(ours)} runs, medians (range)")
print(f"mysql -B (whole process): wall {med(cw):.2f} s ({rng(cw)}), its own CPU {med(cc):.2f} s ({rng(cc)})")
print(f"table picker fill:        wall {med(ow):.2f} s ({rng(ow)}), its own CPU {med(oc):.2f} s ({rng(oc)})")
ratio = [o / max(c, 0.01) for o, c in zip(ow, cw)]
print(f"wall ratio {med(ratio):.2f} ({rng(ratio)}) (goal <= 1.5)")
PY
