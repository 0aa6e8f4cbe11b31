#!/usr/bin/env bash
# Code completion over a schema of 5,000 tables (VLM_BENCH_TABLES) with four indexes each
# (20,000, PRIMARY included), against the mysql command-line client running the same catalog
# statements.
#   bench/codeassist.sh [path to codeassist_bench]
# Needs the sandbox server (scripts/sandbox start), a build with -DVELMORA_BENCH=ON.
# Whole process against whole process (bench/pair.sh: medians, ratio pair by pair):
#   codeassist_bench sel   start, connect, "sel" + Ctrl+Space until the popup shows
#                          vs mysql -B with the object statement
#   codeassist_bench t1.   "t1." + Ctrl+Space until the column popup shows
#                          vs mysql -B with the table test, column and key statements
# Both sides talk utf8mb4 (the program's session character set), so that the server converts the
# catalog's text alike for both. Then the popup's refilter per keystroke at 5,000, 10,000 and 20,000 candidates (in-process).
set -euo pipefail
PAIR="$(cd "$(dirname "$0")" && pwd)/pair.sh"
BENCH=${1:-build/bench/codeassist_bench}
TABLES=${VLM_BENCH_TABLES:-5000}
. "$(dirname "$0")/benchsetup.sh" vlm_assist_bench

sql -e "CREATE DATABASE $DB"
python3 - "$TABLES" <<'PY' | sql "$DB"
import sys
for i in range(int(sys.argv[1])):
    print(f"CREATE TABLE t{i} (id INT PRIMARY KEY, a INT, b INT, c INT, KEY ia (a), KEY ib (b), KEY ic (c)) ENGINE=MyISAM;")
PY
echo "$TABLES tables, $(sql -N -e "select count(*) from information_schema.statistics where index_schema = '$DB'") index columns"

OBJECTS="$(python3 - "$DB" <<'PY'
import sys, re
db = sys.argv[1]
src = open("src/ui/vlcodeassist.cpp").read()
body = src[src.index("QString GetSchemaObjectListSQL(bool MariaDB)"):]
body = body[body.index("QStringLiteral(") + len("QStringLiteral("):body.index("\");") + 1]
# The sandbox is MariaDB: its table types as the program sends them.
body = body.replace("TableTypesSQL(MariaDB)", "\"'BASE TABLE', 'SYSTEM VIEW', 'SYSTEM VERSIONED'\"")
text = "".join(re.findall(r'"((?:[^"\\]|\\.)*)"', body))
print(text.replace(":OWNER", f"'{db}'"))
PY
)"
COLUMNS="select table_name from information_schema.tables where table_schema = '$DB' and table_name = 't1' and table_type in ('BASE TABLE', 'SYSTEM VIEW', 'SYSTEM VERSIONED', 'VIEW'); select column_name, column_type from information_schema.columns where table_schema = '$DB' and table_name = 't1' order by ordinal_position; select column_name from information_schema.key_column_usage where table_schema = '$DB' and table_name = 't1' and constraint_name = 'PRIMARY' order by ordinal_position"
export VLM_BENCH_DB=$DB QT_QPA_PLATFORM=offscreen
WORK=$(mktemp -d)
printf '%s;\n' "$OBJECTS" > "$WORK/objects.sql"
printf '%s;\n' "$COLUMNS" > "$WORK/columns.sql"
mysql_cmd() { printf "sh -c 'exec mariadb --defaults-extra-file=%s --default-character-set=utf8mb4 -B %s < %s > /dev/null'" "$CNF" "$DB" "$1"; }
mysql_time() {  # the statements' wall time in one client process, median
  for _ in $(seq "$RUNS"); do
    python3 -c 'import subprocess, sys, time
t = time.monotonic(); subprocess.run(sys.argv[1:], check=True); print(f"{time.monotonic() - t:.4f}")' \
      sh -c "mariadb --defaults-extra-file=$CNF --default-character-set=utf8mb4 -B $DB < $1 > /dev/null"
  done | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
}
latency() {
  for _ in $(seq "$RUNS"); do "$BENCH" "$1" 2>/dev/null | sed -n 's/^latency=//p'; done |
    sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
}

echo "== sel + Ctrl+Space: codeassist_bench sel (A) vs mysql -B objects (B); goal A/B <= 1.5"
"$PAIR" -n "$RUNS" --timeout 900 --goal "A/B <= 1.5" --vs "$(mysql_cmd "$WORK/objects.sql")" -- "$BENCH" sel
echo "   in-process: key to popup $(latency sel) s; mysql -B whole process $(mysql_time "$WORK/objects.sql") s"
echo "== t1. + Ctrl+Space: codeassist_bench t1. (A) vs mysql -B table test, columns, key (B); goal A/B <= 1.5"
"$PAIR" -n "$RUNS" --timeout 300 --goal "A/B <= 1.5" --vs "$(mysql_cmd "$WORK/columns.sql")" -- "$BENCH" t1.
echo "   in-process: key to popup $(latency t1.) s; mysql -B whole process $(mysql_time "$WORK/columns.sql") s"
echo "== refilter per keystroke (seconds for a, _, o, r, d), median of $RUNS runs"
for n in 5000 10000 20000; do
  for _ in $(seq "$RUNS"); do "$BENCH" filter "$n" 2>/dev/null; done | sort -t' ' -k1,1n |
    awk -v n="$n" '{l[NR]=$0} END {print n " candidates: " l[int((NR+1)/2)]}'
done
