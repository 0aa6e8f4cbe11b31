#!/usr/bin/env bash
# The SQL window's semicolon mode over a 10 MB script of 100,000 INSERTs whose literals hold ";",
# with comments and backtick names, result messages quieted, against `mariadb db < file`; then
# the splitter alone over the script and over four times it.
#   bench/sqlwindow.sh [path to sqlwindow_bench]
# Needs the sandbox server (scripts/sandbox start), a build with -DVELMORA_BENCH=ON and hyperfine.
# Goals: time A/B <= 1.5; the splitter's rate the same at 1x and 4x (linear).
set -euo pipefail
cd "$(dirname "$0")/.."
BENCH=${1:-build/bench/sqlwindow_bench}
RUNS=${VLM_BENCH_RUNS:-5}
[ -x "$BENCH" ] || { echo "sqlwindow.sh: $BENCH not built (configure with -DVELMORA_BENCH=ON)" >&2; exit 2; }
eval "$(scripts/sandbox env)"
CNF=$VLM_SANDBOX_DIR/client.cnf
DB=vlm_sqlwin_bench_$RANDOM$RANDOM
FILE=$(mktemp --suffix=.sql)
sql() { mariadb --defaults-extra-file="$CNF" "$@"; }
trap 'sql -e "DROP DATABASE IF EXISTS $DB" || true; rm -f "$FILE"' EXIT
sql -e "CREATE DATABASE $DB CHARACTER SET utf8mb4"
sql "$DB" -e "CREATE TABLE \`b t\` (id INT PRIMARY KEY, note VARCHAR(120), v INT)"
python3 - "$FILE" <<'PY'
import sys
with open(sys.argv[1], "w", encoding="utf-8") as f:
    for i in range(100000):
        if i % 10 == 0:
            f.write("-- row %d; a comment with ';'\n" % i)
        f.write("insert into `b t` (id, note, v) values (%d, 'a;b ''c'' /* no */ 備考;%d %s', %d); /* ; */\n"
                % (i, i, "x" * 12, i % 97))
PY
ls -l "$FILE"
export VLM_BENCH_DB=$DB QT_QPA_PLATFORM=offscreen
RESET="mariadb --defaults-extra-file=$CNF $DB -e 'TRUNCATE TABLE \`b t\`'"
echo "== semicolon-mode run: sqlwindow_bench (A) vs mariadb db < file (B); goal A/B <= 1.5"
hyperfine -r "$RUNS" -p "$RESET" -n window "$BENCH $FILE" -n mariadb "sh -c 'mariadb --defaults-extra-file=$CNF $DB < $FILE'"
echo "== splitter alone"
"$BENCH" --split "$FILE"
