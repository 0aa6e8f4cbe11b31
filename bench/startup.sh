#!/usr/bin/env bash
# Start-up of the program against a bare QMainWindow + QMdiArea program (bench/startup_bare.cpp)
# on one private Xvfb screen, both with VLM_EXIT_WHEN_IDLE=1: each leaves at the first idle
# after its main window painted. Runs them in turn (A B A B ...) with a throw-away HOME, after
# one warm-up each, and prints the medians of
#   launch to idle     from the shell starting it to the first idle (wall clock)
#   in-process idle    inside the process, from before main() (libraries loaded) to the first idle
#   launch to exit     whole process, as the shell sees it
#   before event loop  inside the process, up to app.exec()
# and the ratio program / bare of each (goal: launch to idle <= 1.5).
#   bench/startup.sh [runs] [build dir]
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=${1:-11}
BUILD=${2:-build}
OURS=$BUILD/velmora
BARE=$BUILD/bench/startup_bare
for b in "$OURS" "$BARE"; do
  [ -x "$b" ] || { echo "startup.sh: $b not built (configure with -DVELMORA_BENCH=ON)" >&2; exit 2; }
done

SCRATCH=$(mktemp -d)
XPID=""
cleanup() {
  [ -n "$XPID" ] && kill "$XPID" 2>/dev/null || true
  rm -rf "$SCRATCH"
}
trap cleanup EXIT
exec 3>"$SCRATCH/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
XPID=$!
exec 3>&-
for _ in $(seq 50); do [ -s "$SCRATCH/display" ] && break; sleep 0.1; done
[ -s "$SCRATCH/display" ] || { echo "startup.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -1 "$SCRATCH/display")"
export HOME=$SCRATCH/home XDG_CONFIG_HOME=$SCRATCH/home/.config XDG_RUNTIME_DIR=$SCRATCH/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export VLM_EXIT_WHEN_IDLE=1 QT_QPA_PLATFORM=xcb

# One run: "launch_to_idle_ms idle_ms before_ms wall_ms".
run() {
  local t0 t1 line
  t0=$(date +%s%N)
  line=$(timeout 20 "$1" 2>&1 >/dev/null | grep '^startup:' || true)
  t1=$(date +%s%N)
  [ -n "$line" ] || { echo "startup.sh: $1 gave no start-up figure" >&2; exit 1; }
  local idle before at
  read -r idle before at < <(sed -n 's/.*after \([0-9]*\) ms (\([0-9]*\) ms.* at \([0-9]*\)$/\1 \2 \3/p' <<<"$line")
  echo "$(( at - t0 / 1000000 )) $idle $before $(( (t1 - t0) / 1000000 ))"
}

run "$OURS" >/dev/null || exit 1
run "$BARE" >/dev/null || exit 1
for _ in $(seq "$RUNS"); do
  r=$(run "$OURS") || exit 1
  echo "ours $r" >>"$SCRATCH/runs"
  r=$(run "$BARE") || exit 1
  echo "bare $r" >>"$SCRATCH/runs"
done

python3 - "$SCRATCH/runs" "$RUNS" <<'PY'
import statistics, sys
rows = [l.split() for l in open(sys.argv[1])]
def col(who, i):
    return [int(r[i]) for r in rows if r[0] == who]
print(f"{sys.argv[2]} runs each, medians (min-max) in ms")
for i, name in ((1, "launch to idle"), (2, "in-process idle"), (3, "before event loop"),
                (4, "launch to exit")):
    o, b = col("ours", i), col("bare", i)
    pairs = sorted(x / max(y, 1) for x, y in zip(o, b))
    print(f"{name:18} program {statistics.median(o):6.0f} ({min(o)}-{max(o)})"
          f"   bare {statistics.median(b):6.0f} ({min(b)}-{max(b)})"
          f"   ratio {statistics.median(o) / max(statistics.median(b), 1):.2f}"
          f" (pairwise median {statistics.median(pairs):.2f})")
PY
