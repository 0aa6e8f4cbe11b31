#!/usr/bin/env bash
# Replace All in the editor against sed on the same text, at 100,000 and 200,000 hits in about
# 10 MB: the editor's time should grow linearly with the hits (ratio 200k/100k about 2).
#   bench/replaceall.sh [path to replaceall_bench]
# Needs a build with -DVELMORA_BENCH=ON.
set -euo pipefail
cd "$(dirname "$0")/.."
BENCH=${1:-build/bench/replaceall_bench}
[ -x "$BENCH" ] || { echo "replaceall.sh: $BENCH not built (configure with -DVELMORA_BENCH=ON)" >&2; exit 2; }
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
declare -A editor sedms
for hits in 100000 200000; do
  out=$("$BENCH" "$hits" 10 "$TMP/text.sql")
  echo "editor: $out"
  editor[$hits]=$(sed -n 's/.*replace_all_ms=\([0-9]*\).*/\1/p' <<<"$out")
  best=
  for run in 1 2 3; do
    start=$(date +%s%N)
    sed 's/emp_id/employee_id/g' "$TMP/text.sql" > "$TMP/out.sql"
    ms=$(( ($(date +%s%N) - start) / 1000000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  sedms[$hits]=$best
  echo "sed:    hits=$hits ms=$best (best of 3)"
done
awk -v a="${editor[100000]}" -v b="${editor[200000]}" -v s1="${sedms[100000]}" -v s2="${sedms[200000]}" 'BEGIN {
  printf "editor 200k/100k = %.2f (goal about 2)\n", b / a
  printf "editor/sed at 100k = %.1f, at 200k = %.1f\n", a / (s1 ? s1 : 1), b / (s2 ? s2 : 1)
}'
