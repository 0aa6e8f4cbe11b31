#!/usr/bin/env bash
# The program idle with a 10 MB script open in the SQL window and its editor focused: the share
# of one core the whole process takes while nobody touches it, on a private Xvfb screen.
#   bench/idle.sh [idle_bench of this build] [idle_bench of another build, the baseline]
# Runs each given program RUNS times (VLM_BENCH_RUNS, 5), in turn when there are two, 20 seconds
# of idling each, and prints the median CPU percent of each (goal: at most 1 % of a core).
# Needs the sandbox server (scripts/sandbox start) and a build with -DVELMORA_BENCH=ON.
set -euo pipefail
BENCH=${1:-build/bench/idle_bench}
OTHER=${2:-}
. "$(dirname "$0")/benchsetup.sh" vlm_idle_bench
[ -z "$OTHER" ] || [ -x "$OTHER" ] || { echo "idle.sh: $OTHER not built" >&2; exit 2; }
WORK=$(mktemp -d)
sql -e "CREATE DATABASE $DB CHARACTER SET utf8mb4"
FILE=$WORK/script.sql
python3 - "$FILE" <<'PY'
import sys
with open(sys.argv[1], "w", encoding="utf-8") as f:
    i = 0
    while f.tell() < 10 * 1024 * 1024:
        if i % 10 == 0:
            f.write("-- row %d; a comment\n" % i)
        f.write("insert into t (id, note) values (%d, 'a;b ''c'' 備考 %s');\n" % (i, "x" * 40))
        i += 1
PY
exec 3>"$WORK/display"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
XPID=$!
exec 3>&-
trap 'kill $XPID 2>/dev/null || true; sql -e "DROP DATABASE IF EXISTS $DB" || true; rm -rf "$WORK"' EXIT
for _ in $(seq 50); do [ -s "$WORK/display" ] && break; sleep 0.1; done
[ -s "$WORK/display" ] || { echo "idle.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -1 "$WORK/display")" QT_QPA_PLATFORM=xcb VLM_BENCH_DB=$DB
openbox >/dev/null 2>&1 &
OPID=$!
trap 'kill $OPID $XPID 2>/dev/null || true; sql -e "DROP DATABASE IF EXISTS $DB" || true; rm -rf "$WORK"' EXIT
echo "script: $(stat -c %s "$FILE") bytes; $RUNS runs of 20 s idle each; load $(cut -d' ' -f1-3 /proc/loadavg)"
for r in $(seq "$RUNS"); do
  for side in A B; do
    prog=$BENCH
    if [ $side = B ]; then [ -n "$OTHER" ] || continue; prog=$OTHER; fi
    line=$("$prog" "$FILE" 20 2>"$WORK/err" | grep '^editor_bytes=') || { echo "idle.sh: run $r of $side failed" >&2; exit 1; }
    grep -q "focused=1" <<<"$line" || { echo "idle.sh: the editor had no focus: $line $(cat "$WORK/err")" >&2; exit 1; }
    echo "$side $line" | tee -a "$WORK/runs"
  done
done
python3 - "$WORK/runs" <<'PY'
import statistics, sys
runs = {}
for line in open(sys.argv[1]):
    side, *fields = line.split()
    runs.setdefault(side, []).append(float(dict(f.split("=") for f in fields)["cpu_percent"]))
for side, values in sorted(runs.items()):
    med = statistics.median(values)
    verdict = "met" if med <= 1.0 else "MISSED"
    print(f"{side}: idle CPU median {med:.2f} % of a core (min {min(values):.2f}, max {max(values):.2f})"
          f"  goal <= 1 %: {verdict}")
PY
