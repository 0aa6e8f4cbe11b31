#!/usr/bin/env bash
# The SQL window's semicolon mode over a 10 MB script of 100,000 INSERTs whose literals hold ";",
# with comments and backtick names, in one transaction that the script commits, result messages
# quieted, against `mariadb db < file` on the same file; then the splitter alone over the script
# and over four times it.
#   bench/sqlwindow.sh [path to sqlwindow_bench]
# Needs the sandbox server (scripts/sandbox start) and a build with -DVELMORA_BENCH=ON. Both
# sides run as whole processes in pairs (bench/sqlwindow_pairs.py), the table emptied before
# and its rows counted after every run. Goals: wall time A/B <= 1.2, the window's peak memory
# <= 4 x the script's size; the splitter's rate the same at 1x and 4x (linear). Memory is then
# shown whole and by kind, on the script and on a one-statement script, with what the script adds.
set -euo pipefail
BENCH=${1:-build/bench/sqlwindow_bench}
. "$(dirname "$0")/benchsetup.sh" vlm_sqlwin_bench
WORK=$(mktemp -d)
FILE=$WORK/script.sql
N=100000
sql -e "CREATE DATABASE $DB CHARACTER SET utf8mb4"
sql "$DB" -e "CREATE TABLE \`b t\` (id INT PRIMARY KEY, note VARCHAR(120), v INT)"
python3 - "$FILE" "$N" <<'PY'
import sys
with open(sys.argv[1], "w", encoding="utf-8") as f:
    f.write("SET autocommit = 0;\n")
    for i in range(int(sys.argv[2])):
        if i % 10 == 0:
            f.write("-- row %d; a comment with ';'\n" % i)
        f.write("insert into `b t` (id, note, v) values (%d, 'a;b ''c'' /* no */ 備考;%d %s', %d); /* ; */\n"
                % (i, i, "x" * 12, i % 97))
    f.write("COMMIT;\n")
PY
SIZE=$(stat -c %s "$FILE")
# One settings and history folder for every run of the window, as a user's stays between starts
# (made by the untimed first round); the entries the runs record go with $WORK.
export VLM_BENCH_HOME=$WORK/home
mkdir -p "$VLM_BENCH_HOME"
echo "script: $N INSERTs, $SIZE bytes, one transaction committed by the script"
echo "== semicolon-mode run: sqlwindow_bench (A) vs mariadb db < file (B), whole processes"
VLM_BENCH_DB=$DB python3 bench/sqlwindow_pairs.py --runs "$RUNS" --goal 1.2 --peak-goal $((4 * SIZE)) \
  --reset "mariadb --defaults-extra-file=$CNF $DB -e 'TRUNCATE TABLE \`b t\`'" \
  --check "mariadb --defaults-extra-file=$CNF -N $DB -e 'SELECT COUNT(*) FROM \`b t\`'" --expect "$N" \
  --a "$BENCH $FILE" --b "mariadb --defaults-extra-file=$CNF $DB" --b-stdin "$FILE"
echo "== memory: the window on the script and on a one-statement script, $RUNS runs each, medians"
printf 'DO 1;\n' > "$WORK/one.sql"
VLM_BENCH_DB=$DB python3 bench/sqlwindow_memory.py --runs "$RUNS" --size "$SIZE" \
  --reset "mariadb --defaults-extra-file=$CNF $DB -e 'TRUNCATE TABLE \`b t\`'" \
  --script "$BENCH $FILE" --one "$BENCH $WORK/one.sql"
echo "== splitter alone"
"$BENCH" --split "$FILE"
