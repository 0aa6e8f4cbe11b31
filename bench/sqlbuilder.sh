#!/usr/bin/env bash
# One keystroke in the SQL window's editor with 1 MB of text, the builder panel shown against
# hidden (in one process, alternating rounds; medians per key).
#   bench/sqlbuilder.sh [path to sqlbuilder_bench]
# Needs the sandbox server (scripts/sandbox start) and a build with -DVELMORA_BENCH=ON.
# Goal: shown / hidden <= 1.2.
set -euo pipefail
BENCH=${1:-build/bench/sqlbuilder_bench}
. "$(dirname "$0")/benchsetup.sh" vlm_sqlbld_bench
sql -e "CREATE DATABASE $DB"
export VLM_BENCH_DB=$DB QT_QPA_PLATFORM=offscreen
for run in $(seq "$RUNS"); do
  "$BENCH" 200
done
