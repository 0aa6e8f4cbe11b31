#!/usr/bin/env bash
# The program idle with a 10 MB script open in the SQL window and its editor focused, beside bare
# Qt widgets of the same shape holding the same script (bench/idle_bare.cpp), both left alone at
# the same moments, each on a private Xvfb screen with a window manager.
#   bench/idle.sh [idle_bench] [idle_bare]
# Each round runs the two at once for SECONDS of idling (VLM_IDLE_SECONDS, 30); RUNS rounds
# (VLM_BENCH_RUNS, 5). Prints per round and as medians: the share of one core the whole process
# took, how often its threads woke (voluntary context switches a second), the timers that woke
# it and each thread's share of the wake-ups (threads that ended on the way counted together);
# then the goals, met or MISSED: idle CPU <= 2 x the bare widgets' at the same moments (the
# median of the rounds' ratios), and no more wake-ups a second than they make (medians).
# Needs the sandbox server (scripts/sandbox start) and a build with -DVELMORA_BENCH=ON.
set -euo pipefail
BENCH=${1:-build/bench/idle_bench}
BARE=${2:-$(dirname "$BENCH")/idle_bare}
SECONDS_IDLE=${VLM_IDLE_SECONDS:-30}
. "$(dirname "$0")/benchsetup.sh" vlm_idle_bench
[ -x "$BARE" ] || { echo "idle.sh: $BARE not built" >&2; exit 2; }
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
PIDS=()
trap 'kill ${PIDS[*]} 2>/dev/null || true; sql -e "DROP DATABASE IF EXISTS $DB" || true; rm -rf "$WORK"' EXIT
# screen NAME: a private Xvfb screen with openbox; sets DISPLAY_NAME.
screen() {
  exec 3>"$WORK/display.$1"
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
  PIDS+=($!)
  exec 3>&-
  for _ in $(seq 50); do [ -s "$WORK/display.$1" ] && break; sleep 0.1; done
  [ -s "$WORK/display.$1" ] || { echo "idle.sh: Xvfb did not start" >&2; exit 1; }
  DISPLAY_NAME=":$(head -1 "$WORK/display.$1")"
  DISPLAY=$DISPLAY_NAME openbox >/dev/null 2>&1 &
  PIDS+=($!)
}
screen A; DISPLAY_A=$DISPLAY_NAME
screen B; DISPLAY_B=$DISPLAY_NAME
export QT_QPA_PLATFORM=xcb VLM_BENCH_DB=$DB
echo "script: $(stat -c %s "$FILE") bytes; $RUNS rounds of $SECONDS_IDLE s idle, the program and the bare widgets at once"
for r in $(seq "$RUNS"); do
  load=$(cut -d' ' -f1 /proc/loadavg)
  DISPLAY=$DISPLAY_A "$BENCH" "$FILE" "$SECONDS_IDLE" >"$WORK/A.out" 2>"$WORK/A.err" &
  a=$!
  DISPLAY=$DISPLAY_B "$BARE" "$FILE" "$SECONDS_IDLE" >"$WORK/B.out" 2>"$WORK/B.err" &
  b=$!
  wait $a || { echo "idle.sh: round $r of the program failed: $(cat "$WORK/A.err")" >&2; exit 1; }
  wait $b || { echo "idle.sh: round $r of the bare widgets failed: $(cat "$WORK/B.err")" >&2; exit 1; }
  for side in A B; do
    line=$(grep '^editor_bytes=' "$WORK/$side.out") || { echo "idle.sh: no result from $side" >&2; exit 1; }
    grep -q "focused=1" <<<"$line" || { echo "idle.sh: $side's editor had no focus: $line $(cat "$WORK/$side.err")" >&2; exit 1; }
    name=program; [ $side = A ] || name=bare
    echo "$r $name load=$load $line" | tee -a "$WORK/runs"
    echo "  $(grep '^timers:' "$WORK/$side.err")"
    echo "  $(grep '^threads:' "$WORK/$side.err")"
  done
done
python3 - "$WORK/runs" <<'PY'
import statistics as st, sys
rounds = {}
for line in open(sys.argv[1]):
    r, side, *fields = line.split()
    rounds.setdefault(r, {})[side] = dict(f.split("=") for f in fields)
pairs = [v for v in rounds.values() if "program" in v and "bare" in v]
val = lambda side, key: [float(p[side][key]) for p in pairs]
loads = [float(p["program"]["load"]) for p in pairs]
rng = lambda xs: f"{min(xs):.3f}–{max(xs):.3f}"
for side in ("program", "bare"):
    c, w = val(side, "cpu_percent"), val(side, "wakeups_per_s")
    print(f"{side:8}: idle CPU median {st.median(c):.3f} % of a core ({rng(c)}); wake-ups median {st.median(w):.2f}/s ({rng(w)})")
# A bare round that took no measurable CPU counts as the clock's resolution.
ratios = [a / max(b, 0.005) for a, b in zip(val("program", "cpu_percent"), val("bare", "cpu_percent"))]
load = f"(load {min(loads):.1f}–{max(loads):.1f})"
cpu = st.median(ratios)
wp, wb = st.median(val("program", "wakeups_per_s")), st.median(val("bare", "wakeups_per_s"))
print(f"program / bare CPU {cpu:.2f} ({rng(ratios)}) goal <= 2: {'met' if cpu <= 2 else 'MISSED'} {load}")
print(f"wake-ups {wp:.2f}/s against the bare widgets' {wb:.2f}/s goal <= theirs: {'met' if wp <= wb else 'MISSED'} {load}")
PY
