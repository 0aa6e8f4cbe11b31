#!/usr/bin/env bash
# Closing a connection window that has N table windows open (they close with it), as whole
# processes: closewindows_bench --close N (open N, close) and --keep N (open N, no close). Each of
# VLM_BENCH_RUNS (9) rounds runs the four processes --close 25, --keep 25, --close 50, --keep 50
# back to back (every other round in the reverse order, so that a drift of the machine weighs on
# both sizes alike); a round's pair difference (close - keep) is the close, in wall time and in
# CPU time (user + system), which a loaded machine stretches less. Prints the medians, the close
# time the program measured itself (for reference only), and the goals:
#   closing 50 windows <= 1.0 s (the median wall pair difference), and linear: the close of 50
#   <= 2.5 x the close of 25, both from the whole-process pair differences (median CPU pair
#   difference of 50 over that of 25; the wall's ratio beside it).
#   bench/closewindows.sh [path to closewindows_bench]
# Needs the sandbox server and a build with -DVELMORA_BENCH=ON.
set -euo pipefail
BENCH=${1:-build/bench/closewindows_bench}
. "$(dirname "$0")/benchsetup.sh" vlm_close_bench
RUNS=${VLM_BENCH_RUNS:-9}

sql -e "CREATE DATABASE $DB"
python3 -c "
for i in range(1, 51):
    print(f'CREATE TABLE t{i:03d} (id INT PRIMARY KEY, name VARCHAR(20), n INT, KEY (n));')" | sql "$DB"
export VLM_BENCH_DB=$DB QT_QPA_PLATFORM=offscreen

python3 - "$BENCH" "$RUNS" <<'PY'
import os, re, statistics as st, subprocess, sys, time
bench, runs = sys.argv[1], int(sys.argv[2])

def cpu_children():
    t = os.times()
    return t.children_user + t.children_system

def run(mode, n):
    t0, c0 = time.monotonic(), cpu_children()
    p = subprocess.run([bench, mode, str(n)], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    wall, cpu = time.monotonic() - t0, cpu_children() - c0
    if p.returncode != 0:
        sys.exit(f"closewindows: {mode} {n} failed ({p.returncode}): {p.stdout.strip()}")
    return wall, cpu, dict(re.findall(r"(\w+)=([0-9.]+)", p.stdout))

med = st.median
sizes = (25, 50)
wall = {n: {"close": [], "keep": []} for n in sizes}
cpu = {n: {"close": [], "keep": []} for n in sizes}
inside = {n: [] for n in sizes}
run("--keep", 25)  # untimed: the first process pays for cold caches
for i in range(runs):
    order = [(m, n) for n in sizes for m in ("--close", "--keep")]
    for mode, n in order if i % 2 == 0 else reversed(order):
        w, c, out = run(mode, n)
        wall[n][mode[2:]].append(w)
        cpu[n][mode[2:]].append(c)
        if mode == "--close":
            inside[n].append(float(out["close_seconds"]))
dw = {n: [a - b for a, b in zip(wall[n]["close"], wall[n]["keep"])] for n in sizes}
dc = {n: [a - b for a, b in zip(cpu[n]["close"], cpu[n]["keep"])] for n in sizes}
for n in sizes:
    print(f"{n} windows, {runs} rounds, medians: open+close {med(wall[n]['close']):.2f} s, open only"
          f" {med(wall[n]['keep']):.2f} s; close (pair difference) wall {med(dw[n]):.2f} s"
          f" ({min(dw[n]):.2f}–{max(dw[n]):.2f}), CPU {med(dc[n]):.2f} s ({min(dc[n]):.2f}–{max(dc[n]):.2f});"
          f" close timed inside {med(inside[n]):.2f} s")
close50 = med(dw[50])
ratio_cpu = med(dc[50]) / max(med(dc[25]), 0.001)
ratio_wall = med(dw[50]) / max(med(dw[25]), 0.001)
ratio_inside = med(inside[50]) / max(med(inside[25]), 0.001)
goal = close50 <= 1.0
linear = ratio_cpu <= 2.5
print(f"goal: close of 50 windows <= 1.0 s: {close50:.2f} s -> {'met' if goal else 'MISSED'}")
print(f"goal: linear, close of 50 / close of 25 (median CPU pair differences) <= 2.5: {ratio_cpu:.2f}"
      f" -> {'met' if linear else 'MISSED'} (wall pair differences {ratio_wall:.2f}, timed inside {ratio_inside:.2f})")
sys.exit(0 if goal and linear else 1)
PY
