#!/usr/bin/env bash
# One very large statement through the script-file runner against the mysql command-line client.
#   bench/execscript_big.sh [path to execscript_bench]
# Needs the sandbox server and a build with -DVELMORA_BENCH=ON. Writes a file holding a single
# INSERT of about VLM_BENCH_MB (50) megabytes on one line, as a dump's extended INSERT stands,
# and runs it VLM_BENCH_RUNS (5) times as whole processes in pairs (bench/sqlwindow_pairs.py), the
# table emptied before every run and its rows counted after it:
#   mariadb db < file       the client
#   execscript_bench file   the runner's process: file read, cut and sent with its progress reports
# Goals: wall time <= 1.2 x the client's; peak memory <= the runner's own peak on a one-line file
# plus 3 x the statement's size. The server's max_allowed_packet is raised for the run and put
# back afterwards.
# VLM_BENCH_BUSY=N (0) is the loaded row (bench/busyload.sh): N busy loops run throughout, and they,
# both timed sides and the untimed resets and counts are held to the same cores (VLM_BENCH_CPUS),
# so that both sides share them with the load alike; the goals are the same. Each pair and each
# verdict is printed with the load average beside it. VLM_BENCH_WARMUP=0 leaves out the untimed
# round of each side (for the 500 MB statement, whose every run takes minutes).
set -euo pipefail
BENCH=${1:-build/bench/execscript_bench}
MB=${VLM_BENCH_MB:-50}
. "$(dirname "$0")/benchsetup.sh" vlm_scr_big
WORK=$(mktemp -d)
PACKET=$(sql -N -e "SELECT @@GLOBAL.max_allowed_packet")
trap 'sql -e "SET GLOBAL max_allowed_packet = $PACKET; DROP DATABASE IF EXISTS $DB" || true; rm -rf "$WORK"' EXIT
. "$(dirname "$0")/busyload.sh"
ON=${PIN[*]:-}
sql -e "SET GLOBAL max_allowed_packet = 1073741824; CREATE DATABASE $DB; CREATE TABLE $DB.t (id INT PRIMARY KEY, s VARCHAR(200)) ENGINE=InnoDB"
ROWS=$(python3 - "$MB" "$WORK/big.sql" <<'PY'
import sys
size = int(sys.argv[1]) * 1024 * 1024
rows = []
total = 0
i = 0
with open(sys.argv[2], "w") as f:
    f.write("INSERT INTO t VALUES ")
    while total < size:
        # Quotes, an escaped quote and a semicolon in the strings, as dumps hold them.
        row = f"({i},'row {i}; it\\'s a value of the big statement -- not a comment /* nor this */')"
        f.write(("," if i else "") + row)
        total += len(row) + 1
        i += 1
    f.write(";\n")
print(i)
PY
)
printf 'SELECT 1;\n' > "$WORK/small.sql"
BYTES=$(stat -c %s "$WORK/big.sql")
echo "one INSERT of $ROWS rows, $BYTES bytes on one line"
# The program's own peak: the same process on a file of one short statement.
OWN=$(VLM_BENCH_DB=$DB python3 - "$BENCH" "$WORK/small.sql" ${PIN[@]+"${PIN[@]}"} <<'PY'
import os, subprocess, sys
p = subprocess.Popen(sys.argv[3:] + [sys.argv[1], sys.argv[2]], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
_, status, usage = os.wait4(p.pid, 0)
print(usage.ru_maxrss * 1024)
PY
)
GOAL=$((OWN + 3 * BYTES))
echo "runner's own peak: $((OWN / 1048576)) MiB; memory goal: that + 3 x the statement = $((GOAL / 1048576)) MiB"
echo "== execscript_bench (A) vs mariadb db < file (B), whole processes"
VLM_BENCH_DB=$DB python3 bench/sqlwindow_pairs.py --runs "$RUNS" --goal 1.2 --peak-goal "$GOAL" --busy "$BUSY" --warmup "${VLM_BENCH_WARMUP:-1}" \
  --server-pid "$(cat "$VLM_SANDBOX_DIR/mysqld.pid")" \
  --reset "$ON mariadb --defaults-extra-file=$CNF -e 'TRUNCATE TABLE $DB.t'" \
  --check "$ON mariadb --defaults-extra-file=$CNF -N -e 'SELECT COUNT(*) FROM $DB.t'" --expect "$ROWS" \
  --a "$ON $BENCH $WORK/big.sql" --b "$ON mariadb --defaults-extra-file=$CNF --max-allowed-packet=1073741824 $DB" --b-stdin "$WORK/big.sql"
