#!/usr/bin/env bash
# Printed-page layout against QTextDocument's pagination of the same text at the same page size,
# at 50,000 and 100,000 lines: ours should stay within 2x of QTextDocument and grow linearly
# (100k about twice 50k).
#   bench/printlayout.sh [path to printlayout_bench] [runs]
# Needs a build with -DVELMORA_BENCH=ON. Prints each run's own figures and the medians; whole
# processes can be timed the same way with /usr/bin/time.
set -euo pipefail
cd "$(dirname "$0")/.."
BENCH=${1:-build/bench/printlayout_bench}
RUNS=${2:-5}
[ -x "$BENCH" ] || { echo "printlayout.sh: $BENCH not built (configure with -DVELMORA_BENCH=ON)" >&2; exit 2; }
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
declare -A ms
for lines in 50000 100000; do
  for mode in layout printsource qtextdocument; do
    out=$(for run in $(seq "$RUNS"); do "$BENCH" "$mode" "$lines"; done)
    echo "$out" | head -1
    ms[$mode,$lines]=$(sed -n 's/.*ms=\([0-9]*\).*/\1/p' <<<"$out" | median)
    echo "  median of $RUNS: ${ms[$mode,$lines]} ms"
  done
done
awk -v l1="${ms[layout,50000]}" -v l2="${ms[layout,100000]}" -v p1="${ms[printsource,50000]}" \
    -v p2="${ms[printsource,100000]}" -v q1="${ms[qtextdocument,50000]}" -v q2="${ms[qtextdocument,100000]}" 'BEGIN {
  printf "layout/QTextDocument: %.2f at 50k, %.2f at 100k (goal at most 2)\n", l1 / q1, l2 / q2
  printf "print source/QTextDocument: %.2f at 50k, %.2f at 100k\n", p1 / q1, p2 / q2
  printf "100k/50k: layout %.2f, print source %.2f, QTextDocument %.2f (goal about 2)\n", l2 / l1, p2 / p1, q2 / q1
}'
