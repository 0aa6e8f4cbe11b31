#!/usr/bin/env bash
# Table re-creation by the table window against the server's own ALTER, on the same table.
#   bench/recreate.sh [path to recreate_bench]
# Needs the sandbox server and a build with -DVELMORA_BENCH=ON. Fills a table of 1,000,000 rows
# (VLM_BENCH_ROWS) with columns id (primary key), a, c, b, then, VLM_BENCH_RUNS (5) times each and
# on a fresh copy of it every time, moves b before c:
#   mariadb -e 'alter table t modify b int after a'                  the server's way (in place)
#   mariadb -e 'alter table t modify b int after a, algorithm=copy'  the server copying the rows
#   recreate_bench t b     the table window: b one place up, compiled with the backup option on
#                          (backup copy, drop, create, copy back, commit, backup dropped)
# Each is timed as a whole process (start-up and connection included); after each the columns
# must be in the new order and the rows unchanged. Reports medians and the wall ratio against the
# in-place ALTER (goal <= 2), and against the copying ALTER.
set -euo pipefail
BENCH=${1:-build/bench/recreate_bench}
ROWS=${VLM_BENCH_ROWS:-1000000}
. "$(dirname "$0")/benchsetup.sh" vlm_recreate_bench
sql -e "CREATE DATABASE $DB; CREATE TABLE $DB.base (id INT PRIMARY KEY, a VARCHAR(40), c DATETIME, b INT) ENGINE=InnoDB"
sql "$DB" -e "INSERT INTO base SELECT seq, CONCAT('name ', seq), '2024-01-01' + INTERVAL seq SECOND, seq % 1000 FROM seq_1_to_$ROWS"
DIGEST="SELECT COUNT(*), SUM(CRC32(CONCAT_WS('|', id, a, c, b))) FROM"
want=$(sql -N "$DB" -e "$DIGEST base")
fresh() { sql "$DB" -e "DROP TABLE IF EXISTS t; CREATE TABLE t LIKE base; INSERT INTO t SELECT * FROM base"; }
check() {
  local order rows tables
  order=$(sql -N "$DB" -e "SELECT GROUP_CONCAT(column_name ORDER BY ordinal_position) FROM information_schema.columns WHERE table_schema = '$DB' AND table_name = 't'")
  rows=$(sql -N "$DB" -e "$DIGEST t")
  tables=$(sql -N "$DB" -e "SELECT GROUP_CONCAT(table_name ORDER BY table_name) FROM information_schema.tables WHERE table_schema = '$DB'")
  [ "$order" = "id,a,b,c" ] && [ "$rows" = "$want" ] && [ "$tables" = "base,t" ] \
    || { echo "recreate.sh: $1 left columns '$order', rows '$rows', tables '$tables'" >&2; exit 1; }
}
timed() { { /usr/bin/time -f "%e %U %S" "$@" >/dev/null; } 2>&1 | tail -1; }
export VLM_BENCH_DB=$DB
inplace=""; copy=""; ours=""; inner=""
for _ in $(seq "$RUNS"); do
  fresh; inplace+="$(timed mariadb --defaults-extra-file="$CNF" "$DB" -e "ALTER TABLE t MODIFY b INT AFTER a")"$'\n'; check "the in-place ALTER"
  fresh; copy+="$(timed mariadb --defaults-extra-file="$CNF" "$DB" -e "ALTER TABLE t MODIFY b INT AFTER a, ALGORITHM=COPY")"$'\n'; check "the copying ALTER"
  fresh
  out=$( { /usr/bin/time -f "%e %U %S" "$BENCH" t b; } 2>&1 ) || { echo "recreate.sh: the window's run failed: $out" >&2; exit 1; }
  ours+="$(tail -1 <<<"$out")"$'\n'; inner+="$(grep seconds= <<<"$out")"$'\n'
  check "the table window"
done
python3 - "$ROWS" "$inplace" "$copy" "$ours" "$inner" <<'PY'
import re, statistics as st, sys
rows = int(sys.argv[1])
parse = lambda s: [list(map(float, l.split())) for l in s.split("\n") if l.strip()]
inplace, copy, ours = parse(sys.argv[2]), parse(sys.argv[3]), parse(sys.argv[4])
inner = [dict((k, float(v)) for k, v in re.findall(r"(\w+)=([0-9.]+)", l)) for l in sys.argv[5].split("\n") if l.strip()]
med, rng = st.median, lambda xs: f"{min(xs):.2f}–{max(xs):.2f}"
wall, cpu = lambda r: [x[0] for x in r], lambda r: [x[1] + x[2] for x in r]
print(f"{rows:,} rows, column b moved before c; {len(ours)} runs each, whole-process medians (range)")
print(f"alter … modify … after (in place):  wall {med(wall(inplace)):.2f} s ({rng(wall(inplace))})")
print(f"alter … modify … after, copying:    wall {med(wall(copy)):.2f} s ({rng(wall(copy))})")
print(f"table window re-creation:           wall {med(wall(ours)):.2f} s ({rng(wall(ours))}), its own CPU {med(cpu(ours)):.2f} s ({rng(cpu(ours))})")
print(f"  of which the compile (preview off, statements run, backup dropped): {med([i['seconds'] for i in inner]):.2f} s")
r1 = [o / max(a, 0.01) for o, a in zip(wall(ours), wall(inplace))]
r2 = [o / max(a, 0.01) for o, a in zip(wall(ours), wall(copy))]
print(f"wall ratio against the in-place ALTER {med(r1):.2f} ({rng(r1)}) (goal <= 2); against the copying ALTER {med(r2):.2f} ({rng(r2)})")
if med(r1) > 2:
    print("goal not met: this server moves a column in place without touching the rows, while a re-creation that keeps them must copy every row twice (into the backup and back) and rebuild the table")
PY
