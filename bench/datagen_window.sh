#!/usr/bin/env bash
# The test-data generator's own run against one INSERT … SELECT of server-made values, both as
# whole processes.
#   bench/datagen_window.sh [path to datagen_window_bench]
# Needs the sandbox server (scripts/sandbox start) and a build with -DVELMORA_BENCH=ON.
# A: datagen_window_bench, the program's connection window and generator on table b, the rules of
# bench/datagen_model.h (a sequence key, three random numbers, three random strings, a date, a
# list, a link into the 1,000-row table l), 1,000,000 rows (VLM_BENCH_ROWS) in batches of 5,000
# (DataGenCommit, VLM_BENCH_BATCH) with a commit after each, started by its button as a user does.
# B: the mariadb client running one INSERT … SELECT of the same kinds of values made by the
# server (RAND(), MD5, ELT over seq_1_to_N), committed. Both sessions turn the general log off
# (sql_log_off): the sandbox logs every statement for the tests, which a user's server does not,
# and it would copy A's statement text (150 MB a million rows) into mysql.general_log while B's
# one statement costs it nothing (VLM_BENCH_GENERAL_LOG=1 keeps it on both sides). Both start
# from an empty InnoDB table; after every run the rows are counted. Pairs by
# bench/sqlwindow_pairs.py (wall, CPU and peak of each process). Goal: A/B <= 1.2.
set -euo pipefail
BENCH=${1:-build/bench/datagen_window_bench}
ROWS=${VLM_BENCH_ROWS:-1000000}
BATCH=${VLM_BENCH_BATCH:-5000}
. "$(dirname "$0")/benchsetup.sh" vlm_db_datagen_window
WORK=$(mktemp -d)

. "$(dirname "$0")/datagen_tables.sh"

# The server's values of the same kinds and sizes: a 20-character code, a name of 1-60 letters,
# 1-10 kana, a time with milliseconds in 2020-2029, one of the four states, a key of l.
KANA=あいうえおかきくけこさしすせそたちつてとなにぬねのアイウエオカキクケコサシスセソタチツテト０１２３４５６７８９
LOG_OFF="SET SESSION sql_log_off = 1;" LOG=off
[ "${VLM_BENCH_GENERAL_LOG:-}" = 1 ] && LOG_OFF= LOG=on
cat > "$WORK/peer.sql" <<SQL
$LOG_OFF
INSERT INTO b SELECT seq, FLOOR(RAND() * 100001), ROUND(RAND() * 99999, 2), FLOOR(RAND() * 10000),
  UPPER(LEFT(MD5(RAND()), 20)),
  LEFT(UPPER(CONCAT(MD5(RAND()), MD5(RAND()))), 1 + FLOOR(RAND() * 60)),
  SUBSTRING('$KANA', 1 + FLOOR(RAND() * 50), 1 + FLOOR(RAND() * 10)),
  TIMESTAMPADD(MICROSECOND, FLOOR(RAND() * 315532800000) * 1000, '2020-01-01'),
  ELT(1 + FLOOR(RAND() * 4), '受付', '出荷', '完了', '取消'), 1 + FLOOR(RAND() * 1000)
FROM seq_1_to_$ROWS;
COMMIT;
SQL

echo "rows $ROWS, the window's batches $BATCH, general log $LOG; load average $(cut -d' ' -f1-3 /proc/loadavg)"
python3 bench/sqlwindow_pairs.py --runs "$RUNS" --goal 1.2 \
  --reset "mariadb --defaults-extra-file=$CNF $DB -e 'TRUNCATE TABLE b'" \
  --check "mariadb --defaults-extra-file=$CNF -N $DB -e 'SELECT COUNT(*) FROM b'" --expect "$ROWS" \
  --a "$BENCH $ROWS $BATCH" --b "mariadb --defaults-extra-file=$CNF --default-character-set=utf8mb4 $DB" \
  --b-stdin "$WORK/peer.sql"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
