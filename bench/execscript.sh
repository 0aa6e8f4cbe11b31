#!/usr/bin/env bash
# The script-file runner against the mysql command-line client on the same file.
#   bench/execscript.sh [path to execscript_bench]
# Needs the sandbox server and a build with -DVELMORA_BENCH=ON. Writes a file of 100,000
# single-row INSERT statements (VLM_BENCH_STATEMENTS) between "SET autocommit=0;" and "COMMIT;",
# with a procedure defined in a DELIMITER // block halfway and called at the end. Both run it
# VLM_BENCH_RUNS (5) times, the table emptied and the procedure dropped before every run:
#   mariadb db < file       timed as a whole process
#   execscript_bench file   file read, split and run by the runner with its progress reports
# and reports the medians of wall and own CPU time, and the wall ratio (goal <= 1.5).
set -euo pipefail
BENCH=${1:-build/bench/execscript_bench}
N=${VLM_BENCH_STATEMENTS:-100000}
. "$(dirname "$0")/benchsetup.sh" vlm_scr_bench
WORK=$(mktemp -d)
sql -e "CREATE DATABASE $DB; CREATE TABLE $DB.t (id INT PRIMARY KEY, name VARCHAR(40)) ENGINE=InnoDB"
python3 - "$N" > "$WORK/script.sql" <<'PY'
import sys
n = int(sys.argv[1])
print("SET autocommit=0;")
for i in range(n):
    if i == n // 2:
        print("DELIMITER //")
        print("CREATE PROCEDURE add_rows(IN k INT)\nBEGIN\n  DECLARE j INT DEFAULT 0;")
        print("  WHILE j < k DO\n    INSERT INTO t VALUES (-1 - j, 'proc; row');\n    SET j = j + 1;\n  END WHILE;\nEND//")
        print("DELIMITER ;")
    print(f"INSERT INTO t VALUES ({i}, 'row {i}');")
print("CALL add_rows(10);")
print("COMMIT;")
PY
export VLM_BENCH_DB=$DB
EXPECT=$((N + 10))
reset() { sql -e "TRUNCATE TABLE $DB.t; DROP PROCEDURE IF EXISTS $DB.add_rows"; }
cli=""; ours=""
for _ in $(seq "$RUNS"); do
  reset
  cli+="$( { /usr/bin/time -f "%e %U %S" mariadb --defaults-extra-file="$CNF" "$DB" < "$WORK/script.sql" >/dev/null; } 2>&1 | tail -1)"$'\n'
  [ "$(sql -N -e "SELECT COUNT(*) FROM $DB.t")" = "$EXPECT" ] || { echo "execscript.sh: the client left the table short" >&2; exit 1; }
  reset
  ours+="$("$BENCH" "$WORK/script.sql")"$'\n'
  [ "$(sql -N -e "SELECT COUNT(*) FROM $DB.t")" = "$EXPECT" ] || { echo "execscript.sh: the runner left the table short" >&2; exit 1; }
done
python3 - "$N" "$cli" "$ours" <<'PY'
import re, statistics as st, sys
n, cli, ours = int(sys.argv[1]), sys.argv[2].split("\n"), sys.argv[3].split("\n")
cli = [list(map(float, l.split())) for l in cli if l.strip()]
ours = [dict((k, float(v)) for k, v in re.findall(r"(\w+)=([0-9.]+)", l)) for l in ours if "seconds=" in l]
med, rng = st.median, lambda xs: f"{min(xs):.2f}–{max(xs):.2f}"
cw, cc = [c[0] for c in cli], [c[1] + c[2] for c in cli]
ow, oc = [o["seconds"] for o in ours], [o["cpu"] for o in ours]
print(f"{n:,} INSERT statements + DELIMITER block, {int(ours[0]['statements']):,} completed, {int(ours[0]['errors'])} errors; {len(ours)} runs, medians (range)")
print(f"mysql client (whole process): wall {med(cw):.2f} s ({rng(cw)}), its own CPU {med(cc):.2f} s ({rng(cc)})")
print(f"script runner:                wall {med(ow):.2f} s ({rng(ow)}), its own CPU {med(oc):.2f} s ({rng(oc)})")
ratio = [o / max(c, 0.01) for o, c in zip(ow, cw)]
print(f"wall ratio {med(ratio):.2f} ({rng(ratio)}) (goal <= 1.5)")
PY
