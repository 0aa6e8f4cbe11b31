#!/usr/bin/env bash
# Closing a connection window that has N table windows open (they close with it), as whole
# processes: closewindows_bench --close N (open N, close) and --keep N (open N, no close) run in
# turn, VLM_BENCH_RUNS (5) pairs for N = 25 and N = 50; the close costs the difference of each
# pair. Prints the medians, the close time the program measured itself, and the goals:
#   closing 50 windows <= 1.0 s (the median pair difference, whole processes), and linear: the
#   close of 50 <= 2.5 x the close of 25 (timed inside: the pair differences of 25 windows are
#   smaller than the noise of opening them).
#   bench/closewindows.sh [path to closewindows_bench]
# Needs the sandbox server and a build with -DVELMORA_BENCH=ON.
set -euo pipefail
BENCH=${1:-build/bench/closewindows_bench}
. "$(dirname "$0")/benchsetup.sh" vlm_close_bench

sql -e "CREATE DATABASE $DB"
python3 -c "
for i in range(1, 51):
    print(f'CREATE TABLE t{i:03d} (id INT PRIMARY KEY, name VARCHAR(20), n INT, KEY (n));')" | sql "$DB"
export VLM_BENCH_DB=$DB QT_QPA_PLATFORM=offscreen

python3 - "$BENCH" "$RUNS" <<'PY'
import re, statistics as st, subprocess, sys, time
bench, runs = sys.argv[1], int(sys.argv[2])

def run(*args):
    t0 = time.monotonic()
    p = subprocess.run([bench, *args], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    wall = time.monotonic() - t0
    if p.returncode != 0:
        sys.exit(f"closewindows: {' '.join(args)} failed ({p.returncode}): {p.stdout.strip()}")
    return wall, dict(re.findall(r"(\w+)=([0-9.]+)", p.stdout))

med = st.median
close, inside = {}, {}
for n in (25, 50):
    a, b, d, inner = [], [], [], []
    for _ in range(runs):
        wa, out = run("--close", str(n))
        wb, _ = run("--keep", str(n))
        a.append(wa); b.append(wb); d.append(wa - wb); inner.append(float(out["close_seconds"]))
    close[n], inside[n] = med(d), med(inner)
    print(f"{n} windows, {runs} pairs, medians: open+close {med(a):.2f} s, open only {med(b):.2f} s,"
          f" close (pair difference) {med(d):.2f} s ({min(d):.2f}–{max(d):.2f}), close timed inside {med(inner):.2f} s")
ratio = inside[50] / max(inside[25], 0.001)
goal = close[50] <= 1.0
linear = ratio <= 2.5
print(f"goal: close of 50 windows <= 1.0 s: {close[50]:.2f} s -> {'met' if goal else 'MISSED'}")
print(f"goal: linear, close of 50 / close of 25 (timed inside) <= 2.5: {ratio:.2f} -> {'met' if linear else 'MISSED'}")
sys.exit(0 if goal and linear else 1)
PY
