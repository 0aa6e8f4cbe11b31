#!/usr/bin/env bash
# Fetch benchmark of the data-access layer against the mysql command-line client.
#   bench/db_fetch.sh [path to db_fetch_bench]
# Needs the sandbox server (scripts/sandbox start) and a build with -DVELMORA_BENCH=ON.
# Fills a scratch database with 1,000,000 rows x 10 columns (VLM_BENCH_ROWS), then runs in turn,
# one warm-up round and VLM_BENCH_RUNS (5) counted rounds, each timed as a whole process by
# /usr/bin/time (start-up, connection, fetch and exit alike):
#   db_fetch_bench --once                              whole result into a DataSet
#   mysql -B --quick -e 'select * from b' > /dev/null  streaming, row by row
#   mysql -B -e 'select * from b' > /dev/null          whole result buffered first
# and reports medians of wall and CPU time, the median of the per-round ratios, and the memory
# against the size of the text mysql writes.
set -euo pipefail
BENCH=${1:-build/bench/db_fetch_bench}
ROWS=${VLM_BENCH_ROWS:-1000000}
. "$(dirname "$0")/benchsetup.sh" vlm_db_bench
WORK=$(mktemp -d)

sql -e "CREATE DATABASE $DB CHARACTER SET utf8mb4"
sql "$DB" -e "
CREATE TABLE b (id INT PRIMARY KEY, qty INT, big BIGINT, price DECIMAL(12,2), ratio DOUBLE,
  code VARCHAR(20), name VARCHAR(60), note VARCHAR(100), made DATETIME, day DATE);
INSERT INTO b SELECT seq, seq % 1000, seq * 1000003, (seq % 100000) / 100, seq / 7,
  CONCAT('C', LPAD(seq, 9, '0')), CONCAT('品名 ', seq, ' テスト'), REPEAT(CHAR(97 + seq % 26), seq % 40),
  '2024-01-01 00:00:00' + INTERVAL seq SECOND, '2024-01-01' + INTERVAL (seq % 3000) DAY
  FROM seq_1_to_$ROWS;"

QUERY="select * from b"
TEXT_BYTES=$(sql -B "$DB" -e "$QUERY" | wc -c)

# timed NAME COMMAND...: one whole-process run; appends "wall user sys peak_kib" to $WORK/NAME
# and the command's output to $WORK/NAME.out.
timed() {
  local name=$1; shift
  /usr/bin/time -o "$WORK/time" -f "%e %U %S %M" "$@" >> "$WORK/$name.out"
  cat "$WORK/time" >> "$WORK/$name"
}
round() {
  VLM_BENCH_DB=$DB VLM_BENCH_SQL="$QUERY" timed ours "$BENCH" --once
  timed quick sh -c 'exec mariadb --defaults-extra-file="$1" -B --quick "$2" -e "$3" > /dev/null' - "$CNF" "$DB" "$QUERY"
  timed buffered sh -c 'exec mariadb --defaults-extra-file="$1" -B "$2" -e "$3" > /dev/null' - "$CNF" "$DB" "$QUERY"
}
round
rm -f "$WORK"/ours* "$WORK"/quick* "$WORK"/buffered*
for _ in $(seq "$RUNS"); do round; done

python3 - "$WORK" "$ROWS" "$TEXT_BYTES" <<'PY'
import re, statistics as st, sys
work, rows, text = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
def runs(name):
    return [dict(zip(("wall", "user", "sys", "peak"), map(float, l.split())))
            for l in open(f"{work}/{name}") if l.strip()]
ours, quick, buffered = runs("ours"), runs("quick"), runs("buffered")
once = [dict((k, float(v)) for k, v in re.findall(r"(\w+)=([0-9.]+)", l))
        for l in open(f"{work}/ours.out") if "seconds=" in l]
cpu = lambda r: r["user"] + r["sys"]
med = lambda xs: st.median(xs)
rng = lambda xs: f"{min(xs):.2f}–{max(xs):.2f}"
mib = lambda kib: kib / 1024
print(f"rows {rows:,} x 10 columns; mysql -B text {text / 2**20:.1f} MiB; {len(ours)} rounds, medians (range)")
print(f"{'':22}{'wall s':>18}{'cpu s':>18}{'peak RSS MiB':>14}")
for label, r in (("DataSet (whole proc.)", ours), ("mysql -B --quick", quick), ("mysql -B", buffered)):
    w, c = [x["wall"] for x in r], [cpu(x) for x in r]
    print(f"{label:22}{med(w):6.2f} ({rng(w):>9}){med(c):6.2f} ({rng(c):>9}){mib(med(x['peak'] for x in r)):14.1f}")
for label, peer in (("--quick", quick), ("buffered", buffered)):
    w = [a["wall"] / b["wall"] for a, b in zip(ours, peer)]
    c = [cpu(a) / cpu(b) for a, b in zip(ours, peer)]
    goal = " (goal <= 1.0)" if label == "--quick" else ""
    print(f"DataSet / mysql -B {label:9}: wall {med(w):.2f} ({rng(w)}), cpu {med(c):.2f} ({rng(c)}){goal}")
fetch = [o["seconds"] for o in once]
growth = med(o["peak_rss_kib"] - o["rss_before_kib"] for o in once)
peak = med(x["peak"] for x in ours)
store = med(o["store_kib"] for o in once)
print(f"fetch alone, timed inside the process: {med(fetch):.2f} s ({rng(fetch)})")
print(f"memory: process peak {mib(peak):.1f} MiB = {peak * 1024 / text:.2f} x text (goal <= 1.5); "
      f"growth over the fetch {mib(growth):.1f} MiB = {growth * 1024 / text:.2f} x; "
      f"row store {mib(store):.1f} MiB = {store * 1024 / text:.2f} x")
PY
