#!/usr/bin/env bash
# The session window's list with 1,000 idle sessions (VLM_BENCH_SESSIONS) on the server against
# the command-line client running the same process-list query, whole processes in pairs
# (bench/pair.sh, VLM_BENCH_RUNS pairs):
#   session_bench --once                  start, connect, the window with its list (one Reload)
#   mariadb -B -e '<process-list query>'  start, connect, the query, rows to a file
# Each run must list every held session, else the benchmark fails. Goal: A/B <= 2.
# Both sides do the user's work once: one process-list query, its rows listed (the window no
# longer reloads a second time here). The program's settings folder (VLM_BENCH_HOME) is kept
# across runs, made by the untimed first round, as a user's is: the first start's writing of every
# option key would otherwise be timed in every run.
#   bench/session.sh [build folder]
# Needs the sandbox server (scripts/sandbox start) and a build with -DVELMORA_BENCH=ON. Raises
# max_connections for the run and puts it back afterwards.
set -euo pipefail
BUILD=${1:-build}
BENCH=$BUILD/bench/session_bench
. "$(dirname "$0")/benchsetup.sh" vlm_session_bench
BENCH=$(cd "$(dirname "$BENCH")" && pwd)/$(basename "$BENCH")
SESSIONS=${VLM_BENCH_SESSIONS:-1000}
WORK=$(mktemp -d)
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true

OLD_MAX=$(sql -N -e "SELECT @@global.max_connections")
sql -e "SET GLOBAL max_connections = $((SESSIONS + 200))"
HOLDER=
cleanup() {
  [ -z "$HOLDER" ] || { exec 9>&-; wait "$HOLDER" 2>/dev/null || true; }
  sql -e "SET GLOBAL max_connections = $OLD_MAX" || true
  sql -e "DROP DATABASE IF EXISTS $DB" || true
  rm -rf "$WORK"
}
trap cleanup EXIT
sql -e "CREATE DATABASE $DB"
mkdir "$WORK/home"
export VLM_BENCH_DB=$DB VLM_BENCH_HOME=$WORK/home QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

# The idle sessions live in a process of their own, fed by a pipe that the cleanup closes.
mkfifo "$WORK/hold"
"$BENCH" --hold "$SESSIONS" < "$WORK/hold" > "$WORK/held.txt" &
HOLDER=$!
exec 9> "$WORK/hold"
for _ in $(seq 1 600); do
  grep -q "held=$SESSIONS" "$WORK/held.txt" 2>/dev/null && break
  kill -0 "$HOLDER" 2>/dev/null || { echo "session.sh: the idle sessions could not be opened" >&2; exit 1; }
  sleep 0.1
done
grep -q "held=$SESSIONS" "$WORK/held.txt"
printf '%s\n' "$("$BENCH" --sql)" > "$WORK/query.sql"

PAIR=$PWD/bench/pair.sh
echo "== $SESSIONS idle sessions: session window's list (A) vs mariadb -B with the same query (B)"
"$PAIR" -n "$RUNS" --timeout 900 --goal "A/B <= 2" \
  --check-a "awk -F'rows=' '{ exit !(\$2 + 0 > $SESSIONS) }'" \
  --check-b "test \$(wc -l < $WORK/list.tsv) -gt $((SESSIONS + 1))" \
  --vs "exec mariadb --defaults-extra-file=$CNF --default-character-set=utf8mb4 -B $DB -e \"\$(cat $WORK/query.sql)\" > $WORK/list.tsv" \
  -- "$BENCH" --once
