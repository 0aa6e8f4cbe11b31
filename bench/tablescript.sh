#!/usr/bin/env bash
# A table's rows as INSERT statements against the server's dump program doing the same, whole-
# process medians of VLM_BENCH_RUNS runs each (hyperfine when installed, else /usr/bin/time):
#   tablescript_bench DIR b        the table script with its data file (one INSERT per row)
#   mariadb-dump --skip-extended-insert --no-create-info DB b > file
# on a table of 1,000,000 rows (VLM_BENCH_ROWS) x 10 columns; goal: ratio <= 1.5. Then the
# restores of the files by the server's client and by the program's runner, with the floor (below).
#   bench/tablescript.sh [build folder]
# Needs the sandbox server (scripts/sandbox start) and a build with -DVELMORA_BENCH=ON.
set -euo pipefail
BUILD=${1:-build}
BENCH=$BUILD/bench/tablescript_bench
. "$(dirname "$0")/benchsetup.sh" vlm_db_scriptbench
BENCH=$(cd "$(dirname "$BENCH")" && pwd)/$(basename "$BENCH")
ROWS=${VLM_BENCH_ROWS:-1000000}
WORK=$(mktemp -d)

sql -e "CREATE DATABASE $DB CHARACTER SET utf8mb4"
sql "$DB" -e "CREATE TABLE b (id INT PRIMARY KEY, c1 VARCHAR(40), c2 INT, c3 VARCHAR(40), c4 DECIMAL(12,2),
  c5 VARBINARY(16), c6 DOUBLE, c7 VARCHAR(40), c8 BIGINT, c9 DATETIME);
INSERT INTO b SELECT seq, CONCAT('値', seq), seq * 3, CONCAT('it''s ', seq, IF(seq % 50 = 0, '\\\\\"q\"', '')),
  seq / 7, UNHEX(HEX(seq)), seq / 3, REPEAT('a', seq % 20), seq * 1000003,
  '2024-01-01' + INTERVAL seq SECOND
  FROM seq_1_to_$ROWS;"
export VLM_BENCH_DB=$DB

ours="$BENCH $WORK/ours b"
dump="mariadb-dump --defaults-extra-file=$CNF --skip-extended-insert --no-create-info $DB b > $WORK/dump.sql"
mkdir -p "$WORK/ours"
if command -v hyperfine > /dev/null; then
  hyperfine --runs "$RUNS" --warmup 1 --export-json "$WORK/h.json" -n ours "$ours" -n dump "$dump" > /dev/null
  read -r A B < <(python3 -c "import json,sys; r={x['command']:x['median'] for x in json.load(open(sys.argv[1]))['results']}; print(r['ours'], r['dump'])" "$WORK/h.json")
else
  median() {
    local times=()
    for _ in $(seq 1 "$RUNS"); do
      /usr/bin/time -f %e -o "$WORK/t" sh -c "$1" > /dev/null
      times+=("$(cat "$WORK/t")")
    done
    printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
  }
  A=$(median "$ours"); B=$(median "$dump")
fi
OURS_LINES=$(grep -c '^insert into' "$WORK/ours/$DB/DATA/b.SQL")
DUMP_LINES=$(grep -c '^INSERT INTO' "$WORK/dump.sql")
echo "$ROWS rows: table script $A s ($OURS_LINES statements, $(stat -c %s "$WORK/ours/$DB/DATA/b.SQL") bytes)," \
  "mariadb-dump $B s ($DUMP_LINES statements, $(stat -c %s "$WORK/dump.sql") bytes)," \
  "ratio $(awk -v a="$A" -v b="$B" 'BEGIN {printf "%.2f", a / b}') (goal <= 1.5:" \
  "$(awk -v a="$A" -v b="$B" 'BEGIN {print (a / b <= 1.5 ? "met" : "MISSED")}'))"

# Restores: the table's script and data file (one INSERT per row) against the dump tool's file
# of the same table as it writes one by default (extended inserts) and with one INSERT per row,
# each run into an empty database in rounds of VLM_BENCH_RESTORE_RUNS (3); wall seconds with the
# running process's CPU beside:
#   ours      our file by the server's client (mariadb)
#   runner    our file by the program's own runner (bench/execscript_bench: read, cut, sent with
#             progress reports, as the script window runs it)
#   floor     our statements as they are, a thousand to a packet between `delimiter` lines: the
#             server's own cost of one INSERT per row when no round trip is paid per statement
#             (a measure only; the program never writes it: a failing row would lose the rest of
#             its packet)
#   dump      the dump tool's file; dump_rows its one-row-per-INSERT file
# Every restored table's CHECKSUM TABLE ... EXTENDED must equal the source's, or the bench stops.
# The sandbox's general log (a row per statement) is off for the restores and put back after.
# Goals: ours / dump <= 1.5; runner / ours <= 1.0 (no slower than the client). VLM_BENCH_PIN
# (e.g. "taskset -c 0,1") runs every client under that command.
RESTORE_RUNS=${VLM_BENCH_RESTORE_RUNS:-3}
PIN=${VLM_BENCH_PIN:-}
EXEC=$(cd "$BUILD/bench" && pwd)/execscript_bench
[ -x "$EXEC" ] || { echo "tablescript.sh: $EXEC not built" >&2; exit 2; }
mariadb-dump --defaults-extra-file="$CNF" "$DB" b > "$WORK/dump_ext.sql"
mariadb-dump --defaults-extra-file="$CNF" --skip-extended-insert "$DB" b > "$WORK/dump_rows.sql"
cat "$WORK/ours/b.sql" "$WORK/ours/$DB/DATA/b.SQL" > "$WORK/ours_full.sql"
python3 - "$WORK/ours_full.sql" "$WORK/floor.sql" <<'PY'
import re, sys
text = open(sys.argv[1], 'rb').read()
# Our statements end at a line holding only ";"; the rows lie between "start transaction" and
# "commit".
parts = [p for p in re.split(rb'\r?\n;\r?\n', text) if p.strip()]
rows = [p for p in parts if p.lstrip().lower().startswith(b'insert')]
head = [p for p in parts if not p.lstrip().lower().startswith(b'insert')]
assert head[-1].strip().lower() == b'commit' and head[-2].strip().lower() == b'start transaction'
out = [p + b'\n;\n' for p in head[:-1]] + [b'delimiter $$\n']
for i in range(0, len(rows), 1000):
    out.append(b';\n'.join(rows[i:i + 1000]) + b'\n$$\n')
out.append(b'delimiter ;\ncommit\n;\n')
open(sys.argv[2], 'wb').write(b''.join(out))
PY
SUM=$(sql -N -e "CHECKSUM TABLE $DB.b EXTENDED" | awk '{print $2}')
R=${DB}_r
LOG=$(sql -N -e "SELECT @@GLOBAL.general_log")
trap 'sql -e "SET GLOBAL general_log = $LOG; DROP DATABASE IF EXISTS $DB; DROP DATABASE IF EXISTS $R" || true; rm -rf "$WORK"' EXIT
sql -e "SET GLOBAL general_log = 0"
restore() {  # mariadb|runner file -> "wall cpu"
  sql -e "DROP DATABASE IF EXISTS $R; CREATE DATABASE $R CHARACTER SET utf8mb4"
  if [ "$1" = runner ]; then
    VLM_BENCH_DB=$R $PIN /usr/bin/time -f '%e %U %S' -o "$WORK/rt" "$EXEC" "$2" > "$WORK/runner.out" 2>&1
    grep -q 'errors=0' "$WORK/runner.out" || { cat "$WORK/runner.out" >&2; exit 1; }
  else
    $PIN /usr/bin/time -f '%e %U %S' -o "$WORK/rt" mariadb --defaults-extra-file="$CNF" "$R" < "$2"
  fi
  local sum
  sum=$(sql -N -e "CHECKSUM TABLE $R.b EXTENDED" | awk '{print $2}')
  [ "$sum" = "$SUM" ] || { echo "tablescript.sh: $2 restored by $1 gave checksum $sum, the source $SUM" >&2; exit 1; }
  sql -e "DROP DATABASE $R"
  awk '{printf "%s %.2f\n", $1, $2 + $3}' "$WORK/rt"
}
: > "$WORK/pairs"
for _ in $(seq 1 "$RESTORE_RUNS"); do
  echo "$(restore mariadb "$WORK/ours_full.sql") $(restore runner "$WORK/ours_full.sql") $(restore mariadb "$WORK/floor.sql")" \
    "$(restore mariadb "$WORK/dump_ext.sql") $(restore mariadb "$WORK/dump_rows.sql")" >> "$WORK/pairs"
done
python3 - "$WORK/pairs" "$ROWS" <<'PY'
import statistics, sys
rows = [list(map(float, l.split())) for l in open(sys.argv[1]) if l.strip()]
names = ['ours', 'runner', 'floor', 'dump', 'dump_rows']
wall = {n: statistics.median(r[2 * i] for r in rows) for i, n in enumerate(names)}
cpu = {n: statistics.median(r[2 * i + 1] for r in rows) for i, n in enumerate(names)}
ratio = lambda a, b: statistics.median(r[2 * names.index(a)] / r[2 * names.index(b)] for r in rows)
verdict = lambda x, goal: f"goal <= {goal}: {'met' if x <= goal else 'MISSED'}"
print(f"{sys.argv[2]} rows restored, medians of {len(rows)} rounds (wall s, CPU s of the running process):")
print("  " + ", ".join(f"{n} {wall[n]:.2f} (CPU {cpu[n]:.2f})" for n in names))
print(f"  ours / dump {ratio('ours', 'dump'):.2f} ({verdict(ratio('ours', 'dump'), 1.5)}); "
      f"runner / ours by mariadb {ratio('runner', 'ours'):.2f} ({verdict(ratio('runner', 'ours'), 1.0)})")
print(f"  floor / dump {ratio('floor', 'dump'):.2f} (one INSERT per row with no round trip each: "
      f"{'1.5 reachable' if ratio('floor', 'dump') <= 1.5 else '1.5 out of reach'}); ours / floor {ratio('ours', 'floor'):.2f}; "
      f"ours / dump_rows {ratio('ours', 'dump_rows'):.2f}")
PY
