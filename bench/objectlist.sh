#!/usr/bin/env bash
# Object-list fill against the mysql command-line client running the same catalog statement.
#   bench/objectlist.sh [path to objectlist_bench]
# Needs the sandbox server and a build with -DVELMORA_BENCH=ON. Creates a scratch database of
# 20,000 tables (VLM_BENCH_TABLES), then runs in turn, VLM_BENCH_RUNS (5) times each,
#   mysql -B -e '<catalog statement>' > /dev/null   timed as a whole process (wall and CPU)
#   objectlist_bench --once      statement, rows into the shown list with progress repaints, sort
# and reports medians of the wall time (mostly the server's) and of the CPU time each client spent
# itself, and the wall ratio (goal <= 1.5).
set -euo pipefail
BENCH=${1:-build/bench/objectlist_bench}
TABLES=${VLM_BENCH_TABLES:-20000}
. "$(dirname "$0")/benchsetup.sh" vlm_list_bench

sql -e "CREATE DATABASE $DB"
python3 - "$DB" "$TABLES" <<'PY' | sql "$DB"
import sys
db, n = sys.argv[1], int(sys.argv[2])
for i in range(n):
    print(f"CREATE TABLE t{i:05d} (id INT PRIMARY KEY, name VARCHAR(20)) ENGINE=MyISAM COMMENT 'bench {i}';")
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
print(f"{tables:,} tables, {int(ours[0]['rows']):,} rows listed; {len(ours)} runs, medians (range);"
      f" window shown, progress {'on' if ours[0]['progress'] else 'off'}")
print(f"mysql -B (whole process): wall {med(cw):.2f} s ({rng(cw)}), its own CPU {med(cc):.2f} s ({rng(cc)})")
print(f"object list fill:         wall {med(ow):.2f} s ({rng(ow)}), its own CPU {med(oc):.2f} s ({rng(oc)})")
ratio = [o / max(c, 0.01) for o, c in zip(ow, cw)]
print(f"wall ratio {med(ratio):.2f} ({rng(ratio)}) (goal <= 1.5); the fill's CPU is "
      f"{100 * med(oc) / med(ow):.0f} % of its wall time, the rest waits for the server")
PY
