#!/usr/bin/env bash
# The table and column browser's table list and the comment check against the mysql client.
#   bench/field.sh [path to field_bench]
# Needs the sandbox server and a build with -DVELMORA_BENCH=ON. Creates a scratch database of
# 20,000 tables (VLM_BENCH_TABLES) and, in a second schema, 1,000 procedures (VLM_BENCH_ROUTINES) of a few comment
# lines each, then runs, VLM_BENCH_RUNS (5) times each and reports whole-process medians:
#   mysql -B -e '<the browser's table statement>'  against  field_bench --tables   (goal <= 1.5)
#   mysqldump --no-data --no-create-info --routines  against  field_bench --comment (goal <= 3)
set -euo pipefail
BENCH=${1:-build/bench/field_bench}
TABLES=${VLM_BENCH_TABLES:-20000}
ROUTINES=${VLM_BENCH_ROUTINES:-1000}
. "$(dirname "$0")/benchsetup.sh" vlm_field_bench

# The routines get a schema of their own, so the dump reads no tables.
RDB=${DB}_r
# The driver's settings outlive a run, as a user's do: only the warm-up run below starts afresh.
WORK=$(mktemp -d)
export VLM_BENCH_HOME=$WORK
trap 'sql -e "DROP DATABASE IF EXISTS $DB; DROP DATABASE IF EXISTS $RDB" || true; rm -rf "$WORK"' EXIT
sql -e "CREATE DATABASE $DB; CREATE DATABASE $RDB"
python3 - "$TABLES" <<'PY' | sql "$DB"
import sys
for i in range(int(sys.argv[1])):
    print(f"CREATE TABLE t{i:05d} (id INT PRIMARY KEY, name VARCHAR(20)) ENGINE=MyISAM;")
PY
python3 - "$ROUTINES" <<'PY' | sql --comments "$RDB"
import sys
routines = int(sys.argv[1])
print("DELIMITER //")
for i in range(routines):
    print(f"CREATE PROCEDURE p{i:04d}(x INT)\nBEGIN\n  /* purpose\n     of p{i} */\n"
          f"  SELECT x; -- echo\n  SELECT '--', x + 1;\nEND//")
print("DELIMITER ;")
PY

export VLM_BENCH_DB=$DB
QUERY=$("$BENCH" --sql)
VLM_BENCH_DB=$RDB "$BENCH" --comment > /dev/null
time1() { /usr/bin/time -f "%e" "$@" 2>&1 >/dev/null | tail -1; }
cli=""; ours=""; dump=""; check=""
for _ in $(seq "$RUNS"); do
  cli+="$(time1 mariadb --defaults-extra-file="$CNF" -B "$DB" -e "$QUERY")"$'\n'
  ours+="$(time1 "$BENCH" --tables)"$'\n'
  dump+="$(time1 mariadb-dump --defaults-extra-file="$CNF" --no-data --no-create-info --routines "$RDB")"$'\n'
  check+="$(VLM_BENCH_DB=$RDB time1 "$BENCH" --comment)"$'\n'
done
python3 - "$TABLES" "$ROUTINES" "$cli" "$ours" "$dump" "$check" <<'PY'
import statistics as st, sys
tables, routines = int(sys.argv[1]), int(sys.argv[2])
cli, ours, dump, check = ([float(x) for x in a.split()] for a in sys.argv[3:7])
med = st.median
print(f"{tables:,} tables, {routines:,} procedures; {len(cli)} runs, whole-process medians")
print(f"mysql -B table statement {med(cli):.2f} s; browser table list {med(ours):.2f} s;"
      f" ratio {med(ours) / max(med(cli), 0.01):.2f} (goal <= 1.5)")
print(f"mysqldump --routines {med(dump):.2f} s; comment check {med(check):.2f} s;"
      f" ratio {med(check) / max(med(dump), 0.01):.2f} (goal <= 3)")
PY
