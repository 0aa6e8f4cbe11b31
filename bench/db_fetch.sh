#!/usr/bin/env bash
# Fetch benchmark of the data-access layer against the mysql command-line client.
#   bench/db_fetch.sh [path to db_fetch_bench]
# Needs the sandbox server (scripts/sandbox start) and a build with -DVELMORA_BENCH=ON.
# Fills a scratch database with a table of one of three shapes (VLM_BENCH_SHAPE):
#   10   1,000,000 rows x 10 columns of every kind (the default)
#   30   40,000 rows x 30 columns, three of them texts of 2 KiB
#   2    5,000,000 rows x 2 INT columns
# (VLM_BENCH_ROWS sets another number of rows), then runs in turn (the first two taking turns at
# going first), one warm-up round and VLM_BENCH_RUNS (5) counted rounds, each timed as a whole
# process by /usr/bin/time (start-up, connection, fetch and exit alike):
#   db_fetch_bench --once                              whole result into a DataSet
#   mysql -B --quick -e 'select * from b' > /dev/null  streaming, row by row
#   mysql -B -e 'select * from b' > /dev/null          whole result buffered first
# and reports medians of wall and CPU time, the median of the per-round ratios, and the memory
# against the size of the text mysql writes. Goals, each printed as met or MISSED: against
# --quick, wall <= 1.0 and CPU <= 0.7 at every load, quiet or busy; the process's peak memory
# <= 1.1 x the text; the row store <= 1.0 x the text. The program reads as the grid keeps rows:
# under the default memory budget. The clients read in utf8mb4, the program's character set.
# Every run of the program must report every row (else the benchmark stops); the clients' text is
# counted once, untimed.
# VLM_BENCH_TCP=1 makes every side (the program and both clients) connect over TCP to 127.0.0.1
# instead of the local socket.
# VLM_BENCH_BUSY=N (0) is the loaded row (bench/busyload.sh): N busy loops run throughout, and they
# and every timed process are held to the same N cores, so that both sides share them with the load
# alike; the goals are the same.
set -euo pipefail
BENCH=${1:-build/bench/db_fetch_bench}
ROWS=${VLM_BENCH_ROWS:-1000000}
. "$(dirname "$0")/benchsetup.sh" vlm_db_bench
WORK=$(mktemp -d)
. "$(dirname "$0")/busyload.sh"

SHAPE=${VLM_BENCH_SHAPE:-10}
case $SHAPE in
  10) ROWS=${VLM_BENCH_ROWS:-1000000} ;;
  30) ROWS=${VLM_BENCH_ROWS:-40000} ;;
  2) ROWS=${VLM_BENCH_ROWS:-5000000} ;;
  *) echo "db_fetch.sh: VLM_BENCH_SHAPE is 10, 30 or 2" >&2; exit 2 ;;
esac
sql -e "CREATE DATABASE $DB CHARACTER SET utf8mb4"
case $SHAPE in
  10) sql "$DB" -e "
CREATE TABLE b (id INT PRIMARY KEY, qty INT, big BIGINT, price DECIMAL(12,2), ratio DOUBLE,
  code VARCHAR(20), name VARCHAR(60), note VARCHAR(100), made DATETIME, day DATE);
INSERT INTO b SELECT seq, seq % 1000, seq * 1000003, (seq % 100000) / 100, seq / 7,
  CONCAT('C', LPAD(seq, 9, '0')), CONCAT('品名 ', seq, ' テスト'), REPEAT(CHAR(97 + seq % 26), seq % 40),
  '2024-01-01 00:00:00' + INTERVAL seq SECOND, '2024-01-01' + INTERVAL (seq % 3000) DAY
  FROM seq_1_to_$ROWS;" ;;
  30)
    # id, then 26 columns of six kinds in turn, then three texts of 2 KiB (one of them with
    # multibyte characters and a tab and a line break, which the client escapes).
    cols="id INT PRIMARY KEY" vals="seq"
    for i in $(seq 1 26); do
      case $((i % 6)) in
        0) cols+=", c$i INT" vals+=", seq * $i % 100000" ;;
        1) cols+=", c$i DECIMAL(14,4)" vals+=", seq / $i" ;;
        2) cols+=", c$i VARCHAR(40)" vals+=", CONCAT('値 ', seq, '-', $i)" ;;
        3) cols+=", c$i DATETIME" vals+=", '2024-01-01 00:00:00' + INTERVAL seq * $i SECOND" ;;
        4) cols+=", c$i DOUBLE" vals+=", seq / ($i + 0.5)" ;;
        5) cols+=", c$i DATE" vals+=", '2000-01-01' + INTERVAL (seq + $i) % 9000 DAY" ;;
      esac
    done
    cols+=", t1 TEXT, t2 TEXT, t3 TEXT"
    vals+=", REPEAT(CHAR(97 + seq % 26), 2048), CONCAT(REPEAT('テキスト', 170), '\\t\\n', seq), RPAD(seq, 2048, ' lorem')"
    sql "$DB" -e "CREATE TABLE b ($cols); INSERT INTO b SELECT $vals FROM seq_1_to_$ROWS;" ;;
  2) sql "$DB" -e "CREATE TABLE b (id INT PRIMARY KEY, qty INT);
INSERT INTO b SELECT seq, seq % 1000 FROM seq_1_to_$ROWS;" ;;
esac
NCOLS=$(sql -N -e "SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = '$DB' AND table_name = 'b'")
# Over TCP every side goes to the sandbox's port; the program reads the host and port when it
# has no socket.
LINK=()
if [ "${VLM_BENCH_TCP:-0}" = 1 ]; then
  LINK=(--protocol=TCP --host=127.0.0.1 "--port=$VLM_TEST_PORT")
  unset VLM_TEST_SOCKET
fi
QUERY="select * from b"
CS=--default-character-set=utf8mb4
read -r TEXT_LINES TEXT_BYTES < <(sql "$CS" -B --quick "$DB" -e "$QUERY" | wc -lc)
[ "$TEXT_LINES" -eq $((ROWS + 1)) ] || { echo "db_fetch.sh: mysql -B wrote $TEXT_LINES lines for $ROWS rows" >&2; exit 1; }

# timed NAME COMMAND...: one whole-process run; appends "wall user sys peak_kib" to $WORK/NAME
# and the command's output to $WORK/NAME.out.
timed() {
  local name=$1; shift
  /usr/bin/time -o "$WORK/time" -f "%e %U %S %M" ${PIN[@]+"${PIN[@]}"} "$@" >> "$WORK/$name.out"
  cat "$WORK/time" >> "$WORK/$name"
}
ours() {
  VLM_BENCH_DB=$DB VLM_BENCH_SQL="$QUERY" timed ours "$BENCH" --once
  grep -q " rows=$ROWS " <(tail -1 "$WORK/ours.out") ||
    { echo "db_fetch.sh: the DataSet did not read $ROWS rows: $(tail -1 "$WORK/ours.out")" >&2; exit 1; }
}
quick() {
  timed quick sh -c 'cnf=$1 db=$2 q=$3; shift 3; exec mariadb --defaults-extra-file="$cnf" "$@" -B --quick "$db" -e "$q" > /dev/null' - "$CNF" "$DB" "$QUERY" "$CS" ${LINK[@]+"${LINK[@]}"}
}
# The program and --quick take turns at going first, so that neither always runs right after the
# buffered client: the run after it often met a slower server.
round() {
  if [ $(($1 % 2)) -eq 0 ]; then ours; quick; else quick; ours; fi
  timed buffered sh -c 'cnf=$1 db=$2 q=$3; shift 3; exec mariadb --defaults-extra-file="$cnf" "$@" -B "$db" -e "$q" > /dev/null' - "$CNF" "$DB" "$QUERY" "$CS" ${LINK[@]+"${LINK[@]}"}
}
LOAD0=$(cut -d' ' -f1-3 /proc/loadavg)
round 0
rm -f "$WORK"/ours* "$WORK"/quick* "$WORK"/buffered*
for r in $(seq "$RUNS"); do round "$r"; done

python3 - "$WORK" "$ROWS" "$TEXT_BYTES" "$BUSY" "$(uptime)" "$LOAD0" "$NCOLS" "${LINK:+TCP}" <<'PY'
import re, statistics as st, sys
work, rows, text, busy, uptime, load0 = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5], sys.argv[6]
columns, link = int(sys.argv[7]), sys.argv[8] or "local socket"
print(f"load: {busy} busy loops on the timed processes' cores; 1-minute load average {load0} at the start; "
      f"machine at the end: {uptime.strip()}")
wall_goal = 1.0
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
print(f"rows {rows:,} x {columns} columns over the {link}; mysql -B text {text / 2**20:.1f} MiB; {len(ours)} rounds, medians (range)")
print(f"{'':22}{'wall s':>18}{'cpu s':>18}{'peak RSS MiB':>14}")
for label, r in (("DataSet (whole proc.)", ours), ("mysql -B --quick", quick), ("mysql -B", buffered)):
    w, c = [x["wall"] for x in r], [cpu(x) for x in r]
    print(f"{label:22}{med(w):6.2f} ({rng(w):>9}){med(c):6.2f} ({rng(c):>9}){mib(med(x['peak'] for x in r)):14.1f}")
load = f"(load {load0.split()[0]} at the start, {open('/proc/loadavg').read().split()[0]} at the end, {busy} busy loops)"
verdict = lambda value, limit: f"goal <= {limit}: {'met' if value <= limit else 'MISSED'} {load}"
for label, peer in (("--quick", quick), ("buffered", buffered)):
    w = [a["wall"] / b["wall"] for a, b in zip(ours, peer)]
    c = [cpu(a) / cpu(b) for a, b in zip(ours, peer)]
    line = f"DataSet / mysql -B {label:9}: wall {med(w):.2f} ({rng(w)}), cpu {med(c):.2f} ({rng(c)})"
    if label == "--quick":
        line = (f"DataSet / mysql -B {label:9}: wall {med(w):.2f} ({rng(w)}) {verdict(med(w), wall_goal)}; "
                f"cpu {med(c):.2f} ({rng(c)}) {verdict(med(c), 0.7)}")
    print(line)
fetch = [o["seconds"] for o in once]
growth = med(o["peak_rss_kib"] - o["rss_before_kib"] for o in once)
peak = med(x["peak"] for x in ours)
store = med(o["store_kib"] for o in once)
print(f"fetch alone, timed inside the process: {med(fetch):.2f} s ({rng(fetch)})")
print(f"memory: process peak {mib(peak):.1f} MiB = {peak * 1024 / text:.2f} x text "
      f"({verdict(peak * 1024 / text, 1.1)}); "
      f"growth over the fetch {mib(growth):.1f} MiB = {growth * 1024 / text:.2f} x; "
      f"row store {mib(store):.1f} MiB = {store * 1024 / text:.2f} x ({verdict(store * 1024 / text, 1.0)})")
PY
