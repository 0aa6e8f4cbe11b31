#!/usr/bin/env bash
# The script-file runner against the mysql command-line client on the same file.
#   bench/execscript.sh [path to execscript_bench]
# Needs the sandbox server and a build with -DVELMORA_BENCH=ON. Writes a file of 100,000
# single-row INSERT statements (VLM_BENCH_STATEMENTS) between "SET autocommit=0;" and "COMMIT;",
# with a procedure defined in a DELIMITER // block halfway and called at the end. Both run it
# VLM_BENCH_RUNS (5) times as whole processes in pairs (bench/sqlwindow_pairs.py), the table
# emptied and the procedure dropped before every run and its rows counted after it:
#   mariadb db < file       the client
#   execscript_bench file   the runner's process: file read, split and run with its progress reports
# and reports the medians of wall time, CPU and peak memory, and the wall ratio (goal <= 1.2).
# Both sides talk to the server over the sandbox's Unix socket.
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
EXPECT=$((N + 10))
echo "$N INSERT statements + DELIMITER block, one transaction committed by the script"
echo "== execscript_bench (A) vs mariadb db < file (B), whole processes"
VLM_BENCH_DB=$DB python3 bench/sqlwindow_pairs.py --runs "$RUNS" --goal 1.2 \
  --reset "mariadb --defaults-extra-file=$CNF -e 'TRUNCATE TABLE $DB.t; DROP PROCEDURE IF EXISTS $DB.add_rows'" \
  --check "mariadb --defaults-extra-file=$CNF -N -e 'SELECT COUNT(*) FROM $DB.t'" --expect "$EXPECT" \
  --a "$BENCH $WORK/script.sql" --b "mariadb --defaults-extra-file=$CNF $DB" --b-stdin "$WORK/script.sql"
