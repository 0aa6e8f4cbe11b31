#!/usr/bin/env bash
# Opening a table window on a server that holds 20,000 tables in other databases against opening
# the same table on an empty server.
#   bench/tablewindow.sh [path to tablewindow_bench]
# Needs a build with -DVELMORA_BENCH=ON and the MariaDB server. Runs two private servers of its
# own beside the sandbox, with the sandbox's settings (scripts/sandbox, data under
# build/bench-tablewindow/): "many" and "empty". The prepare step fills "many" with VLM_BENCH_TABLES
# (20,000) InnoDB tables in 20 databases, some with foreign keys, in four client sessions; the
# folder is kept, so a later run finds them and skips the step. Both servers get the same scratch
# databases: a table t with a primary key, a unique key, an index, a check, a trigger and a
# foreign key into a second database, whose table r refers back to t. Then, as whole processes in
# pairs (bench/pair.sh: one untimed round of each, then VLM_BENCH_RUNS (5) pairs, medians):
#   tablewindow_bench t on "many"   (A)     start, connect, open the table window, close
#   tablewindow_bench t on "empty"  (B)     the same
# Each run must show t's 4 columns, its constraints with the foreign key into the other database,
# its index and its trigger, else the benchmark fails. Goal A/B <= 1.5.
set -euo pipefail
PAIR="$(cd "$(dirname "$0")" && pwd)/pair.sh"
cd "$(dirname "$0")/.."
BENCH=${1:-build/bench/tablewindow_bench}
[ -x "$BENCH" ] || { echo "tablewindow.sh: $BENCH not built (configure with -DVELMORA_BENCH=ON)" >&2; exit 2; }
BENCH=$(cd "$(dirname "$BENCH")" && pwd)/$(basename "$BENCH")
RUNS=${VLM_BENCH_RUNS:-5}
TABLES=${VLM_BENCH_TABLES:-20000}
ROOT=$PWD/build/bench-tablewindow
MANY=$ROOT/many EMPTY=$ROOT/empty
STARTED=()
cleanup() {
  for dir in "${STARTED[@]}"; do
    mariadb --defaults-extra-file="$dir/client.cnf" -e "SET foreign_key_checks = 0; DROP DATABASE IF EXISTS $DB; DROP DATABASE IF EXISTS ${DB}_ref" || true
    VLM_SANDBOX_DIR=$dir scripts/sandbox stop > /dev/null || true
  done
}
trap cleanup EXIT
DB=vlm_tw_bench_$RANDOM$RANDOM
for dir in "$MANY" "$EMPTY"; do
  if ! VLM_SANDBOX_DIR=$dir scripts/sandbox status > /dev/null 2>&1; then
    VLM_SANDBOX_DIR=$dir scripts/sandbox start > /dev/null
    STARTED+=("$dir")
  fi
done
on() { local dir=$1; shift; mariadb --defaults-extra-file="$dir/client.cnf" "$@"; }

# The prepare step: the other databases' tables, made once and kept in the folder.
have=$(on "$MANY" -N -e "SELECT COALESCE(MAX(n), 0) FROM vlm_tw_many_done.made" 2> /dev/null || echo 0)
if [ "$have" != "$TABLES" ]; then
  echo "prepare: $TABLES tables in 20 databases on the server \"many\" (once; kept in $MANY)"
  start=$(date +%s)
  on "$MANY" -e "DROP DATABASE IF EXISTS vlm_tw_many_done"
  for part in 0 1 2 3; do
    python3 - "$TABLES" "$part" <<'PY' | on "$MANY" &
import sys
n, part = int(sys.argv[1]), int(sys.argv[2])
dbs = 20
per = (n + dbs - 1) // dbs
for d in range(part, dbs, 4):
    db = f"vlm_tw_many_{d:02d}"
    print(f"DROP DATABASE IF EXISTS {db}; CREATE DATABASE {db}; USE {db};")
    for i in range(min(per, n - d * per)):
        fk = ", CONSTRAINT fk{0} FOREIGN KEY (k) REFERENCES t0000 (id)".format(i) if i and i % 50 == 0 else ""
        print(f"CREATE TABLE t{i:04d} (id INT PRIMARY KEY, name VARCHAR(20), k INT, KEY (k){fk}) ENGINE=InnoDB;")
PY
  done
  wait
  on "$MANY" -e "CREATE DATABASE vlm_tw_many_done; CREATE TABLE vlm_tw_many_done.made (n INT); INSERT INTO vlm_tw_many_done.made VALUES ($TABLES)"
  echo "prepare: done in $(($(date +%s) - start)) s"
  have=$TABLES
fi

for dir in "$MANY" "$EMPTY"; do
  on "$dir" -e "CREATE DATABASE ${DB}_ref; CREATE DATABASE $DB;
    CREATE TABLE ${DB}_ref.p (id INT PRIMARY KEY) ENGINE=InnoDB;
    CREATE TABLE $DB.t (id INT PRIMARY KEY, name VARCHAR(40), pid INT, c INT, UNIQUE KEY u_name (name), KEY k_c (c),
      CONSTRAINT fk_p FOREIGN KEY (pid) REFERENCES ${DB}_ref.p (id), CONSTRAINT ck_c CHECK (c >= 0)) ENGINE=InnoDB;
    CREATE TABLE ${DB}_ref.r (id INT PRIMARY KEY, tid INT, CONSTRAINT fk_t FOREIGN KEY (tid) REFERENCES $DB.t (id)) ENGINE=InnoDB;
    CREATE TRIGGER $DB.t_bi BEFORE INSERT ON $DB.t FOR EACH ROW SET NEW.c = ABS(NEW.c)"
done
echo "server \"many\": $(on "$MANY" -N -e "SELECT COUNT(*) FROM information_schema.schemata WHERE schema_name LIKE 'vlm_tw_many_%'") other databases, $have tables made by the prepare step; server \"empty\": $(on "$EMPTY" -N -e "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema NOT IN ('mysql', 'information_schema', 'performance_schema', 'sys')") tables outside the system databases"

# Both lines once each: the counts, and the foreign key into the other database as the window writes it.
SEEN="grep -c -e '^seconds=.* columns=4 consts=4 indexes=2 triggers=1\$' -e '^const: fk_p (\`pid\`) references \`${DB}_ref\`.\`p\` (\`id\`) on update restrict on delete restrict\$' | grep -qx 2"
export VLM_BENCH_DB=$DB QT_QPA_PLATFORM=offscreen
echo "== the table window on t: $TABLES tables in other databases (A) vs an empty server (B)"
"$PAIR" -n "$RUNS" --timeout 900 --goal "A/B <= 1.5" --check-a "$SEEN" --check-b "$SEEN" \
  --vs "sh -c '. $EMPTY/sandbox.env && exec $BENCH t'" -- sh -c ". $MANY/sandbox.env && exec $BENCH t"
