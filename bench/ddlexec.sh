#!/usr/bin/env bash
# The statement execution window against the mysql command-line client on the same file.
#   bench/ddlexec.sh [path to ddlexec_bench]
# Needs the sandbox server and a build with -DVELMORA_BENCH=ON. Writes a file of 10,000 single-row
# INSERT statements (VLM_BENCH_STATEMENTS), each followed by a line ";" (the window's separator,
# which the client reads as the end of the statement too), then a COMMIT. Both run it with
# autocommit off (the window's session never commits by itself), VLM_BENCH_RUNS (5) times each,
# the table emptied before every run:
#   mariadb --init-command='set autocommit=0' db < file   timed as a whole process
#   ddlexec_bench file     window shown, every statement and result logged, closed by itself
# and reports the medians of wall and own CPU time, and the wall ratio (goal <= 1.5).
set -euo pipefail
BENCH=${1:-build/bench/ddlexec_bench}
N=${VLM_BENCH_STATEMENTS:-10000}
. "$(dirname "$0")/benchsetup.sh" vlm_ddl_bench
WORK=$(mktemp -d)
sql -e "CREATE DATABASE $DB; CREATE TABLE $DB.t (id INT PRIMARY KEY, name VARCHAR(40)) ENGINE=InnoDB"
python3 - "$N" > "$WORK/inserts.sql" <<'PY'
import sys
for i in range(int(sys.argv[1])):
    print(f"INSERT INTO t VALUES ({i}, 'row {i}')")
    print(";")
print("COMMIT")
print(";")
PY
export VLM_BENCH_DB=$DB
cli=""; ours=""
for _ in $(seq "$RUNS"); do
  sql -e "TRUNCATE TABLE $DB.t"
  cli+="$( { /usr/bin/time -f "%e %U %S" mariadb --defaults-extra-file="$CNF" --init-command='set autocommit=0' "$DB" < "$WORK/inserts.sql" >/dev/null; } 2>&1 | tail -1)"$'\n'
  [ "$(sql -N -e "SELECT COUNT(*) FROM $DB.t")" = "$N" ] || { echo "ddlexec.sh: the client left the table short" >&2; exit 1; }
  sql -e "TRUNCATE TABLE $DB.t"
  ours+="$("$BENCH" "$WORK/inserts.sql")"$'\n'
  [ "$(sql -N -e "SELECT COUNT(*) FROM $DB.t")" = "$N" ] || { echo "ddlexec.sh: the window left the table short" >&2; exit 1; }
done
python3 - "$N" "$cli" "$ours" <<'PY'
import re, statistics as st, sys
n, cli, ours = int(sys.argv[1]), sys.argv[2].split("\n"), sys.argv[3].split("\n")
cli = [list(map(float, l.split())) for l in cli if l.strip()]
ours = [dict((k, float(v)) for k, v in re.findall(r"(\w+)=([0-9.]+)", l)) for l in ours if "seconds=" in l]
med, rng = st.median, lambda xs: f"{min(xs):.2f}–{max(xs):.2f}"
cw, cc = [c[0] for c in cli], [c[1] + c[2] for c in cli]
ow, oc = [o["seconds"] for o in ours], [o["cpu"] for o in ours]
print(f"{n:,} INSERT statements (+ COMMIT), {int(ours[0]['errors'])} errors; {len(ours)} runs, medians (range)")
print(f"mysql client (whole process): wall {med(cw):.2f} s ({rng(cw)}), its own CPU {med(cc):.2f} s ({rng(cc)})")
print(f"execution window:             wall {med(ow):.2f} s ({rng(ow)}), its own CPU {med(oc):.2f} s ({rng(oc)})")
ratio = [o / max(c, 0.01) for o, c in zip(ow, cw)]
print(f"wall ratio {med(ratio):.2f} ({rng(ratio)}) (goal <= 1.5)")
PY
