#!/usr/bin/env bash
# Runs command A and command B in turn, N times each, and prints the median wall time of each and
# the median of the per-pair ratios A/B (pairs taken back to back so that a busy moment of the
# machine weighs on both sides alike).
#   bench/pair.sh [-n RUNS] [--timeout SECONDS] --vs "B as one shell string" -- A [args...]
set -euo pipefail
RUNS=5 TIMEOUT=600 VS=
while [ $# -gt 0 ]; do
  case $1 in
    -n) RUNS=$2; shift 2 ;;
    --timeout) TIMEOUT=$2; shift 2 ;;
    --vs) VS=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "pair.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
[ $# -gt 0 ] && [ -n "$VS" ] || { echo "usage: pair.sh [-n RUNS] [--timeout S] --vs 'B' -- A..." >&2; exit 2; }

wall() {  # runs its arguments, prints the wall seconds
  local t0 t1
  t0=$(date +%s.%N)
  timeout "$TIMEOUT" "$@" > /dev/null
  t1=$(date +%s.%N)
  echo "$t0 $t1" | awk '{printf "%.3f\n", $2 - $1}'
}
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

A=() B=() R=()
for ((i = 1; i <= RUNS; i++)); do
  a=$(wall "$@")
  b=$(wall sh -c "$VS")
  r=$(awk -v a="$a" -v b="$b" 'BEGIN {printf "%.3f", (b > 0) ? a / b : 0}')
  echo "run $i: A ${a}s  B ${b}s  A/B $r"
  A+=("$a") B+=("$b") R+=("$r")
done
printf 'median: A %ss  B %ss  A/B %s (median of the pairs)\n' \
  "$(printf '%s\n' "${A[@]}" | median)" "$(printf '%s\n' "${B[@]}" | median)" "$(printf '%s\n' "${R[@]}" | median)"
