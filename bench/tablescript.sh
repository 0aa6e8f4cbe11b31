#!/usr/bin/env bash
# A table's rows as INSERT statements against the server's dump program doing the same, whole-
# process medians of VLM_BENCH_RUNS runs each (hyperfine when installed, else /usr/bin/time):
#   tablescript_bench DIR b        the table script with its data file (one INSERT per row)
#   mariadb-dump --skip-extended-insert --no-create-info DB b > file
# on a table of 1,000,000 rows (VLM_BENCH_ROWS) x 10 columns; goal: ratio <= 1.5. Then the
# restore of both files by the server's client (below).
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
# each run by the server's client into an empty database, in pairs, VLM_BENCH_RESTORE_RUNS
# (3) of them; wall seconds with the client's CPU beside. Goal: ours / the dump's <= 1.5.
RESTORE_RUNS=${VLM_BENCH_RESTORE_RUNS:-3}
mariadb-dump --defaults-extra-file="$CNF" "$DB" b > "$WORK/dump_ext.sql"
mariadb-dump --defaults-extra-file="$CNF" --skip-extended-insert "$DB" b > "$WORK/dump_rows.sql"
cat "$WORK/ours/b.sql" "$WORK/ours/$DB/DATA/b.SQL" > "$WORK/ours_full.sql"
R=${DB}_r
restore() {  # file -> "wall user+sys"
  sql -e "DROP DATABASE IF EXISTS $R; CREATE DATABASE $R CHARACTER SET utf8mb4"
  /usr/bin/time -f '%e %U %S' -o "$WORK/rt" mariadb --defaults-extra-file="$CNF" "$R" < "$1"
  sql -e "DROP DATABASE $R"
  awk '{printf "%s %.2f\n", $1, $2 + $3}' "$WORK/rt"
}
trap 'sql -e "DROP DATABASE IF EXISTS $DB; DROP DATABASE IF EXISTS $R" || true; rm -rf "$WORK"' EXIT
: > "$WORK/pairs"
for _ in $(seq 1 "$RESTORE_RUNS"); do
  echo "$(restore "$WORK/ours_full.sql") $(restore "$WORK/dump_ext.sql") $(restore "$WORK/dump_rows.sql")" >> "$WORK/pairs"
done
python3 - "$WORK/pairs" "$ROWS" <<'PY'
import statistics, sys
rows = [list(map(float, l.split())) for l in open(sys.argv[1]) if l.strip()]
med = lambda i: statistics.median(r[i] for r in rows)
ours, ext, one = med(0), med(2), med(4)
ratio_ext = statistics.median(r[0] / r[2] for r in rows)
ratio_one = statistics.median(r[0] / r[4] for r in rows)
print(f"{sys.argv[2]} rows restored by mariadb: ours {ours:.2f} s (client CPU {med(1):.2f} s), "
      f"mariadb-dump file {ext:.2f} s (CPU {med(3):.2f} s), its one-row-per-INSERT file {one:.2f} s (CPU {med(5):.2f} s)")
print(f"restore ratio vs the dump's file {ratio_ext:.2f} (goal <= 1.5: {'met' if ratio_ext <= 1.5 else 'MISSED'}), "
      f"vs its one-row-per-INSERT file {ratio_one:.2f} ({'met' if ratio_one <= 1.5 else 'MISSED'}), paired medians of {len(rows)}")
PY
