#!/usr/bin/env bash
# What a remote server's link costs the windows a user opens first: each piece of work through
# bench/rtproxy.py, which delays every byte VLM_RT_DELAY_MS (10) each way and counts the
# client->server round trips, against the same work on the sandbox's local socket.
#   bench/roundtrip.sh [path to roundtrip_bench]
# Needs the sandbox server (scripts/sandbox start) and a build with -DVELMORA_BENCH=ON. A
# scratch database holds a table t with a primary key, a unique key, an index, a check, a
# trigger, three rows and a foreign key into a second database whose table r refers back to t,
# and 20 other tables. Per piece of work (roundtrip_bench logon|table|objects|sql|complete: the
# logon up to the connection window's tree and object list, handshake included; the table
# window on t; the object list of the database's tables; a new SQL window's first run; the
# completion popup's first columns), as whole processes in pairs: one untimed round of each
# side, then VLM_BENCH_RUNS (5) pairs A (through the proxy) B (local socket), each run checked
# (the window showed what the database holds, the same on both sides). Prints the work's own
# wall and CPU seconds (in process, after the logon; the logon's after the main window is
# shown), medians, the ratio A/B pair by pair, and the round trips A took; the goals as set are
# printed met or MISSED: round trips, the logon <= 3 (handshake included), the table window <= 3
# (and A/B <= 2.0), the object list, the SQL window's first run and the completion popup 1 each.
set -euo pipefail
BENCH=${1:-build/bench/roundtrip_bench}
. "$(dirname "$0")/benchsetup.sh" vlm_rt_bench
BENCH=$(cd "$(dirname "$BENCH")" && pwd)/$(basename "$BENCH")
DELAY=${VLM_RT_DELAY_MS:-10}
WORK=$(mktemp -d)
PROXY_PID=
trap 'sql -e "SET foreign_key_checks = 0; DROP DATABASE IF EXISTS $DB; DROP DATABASE IF EXISTS ${DB}_ref" || true
      [ -z "$PROXY_PID" ] || kill "$PROXY_PID" 2> /dev/null || true; rm -rf "$WORK"' EXIT

sql -e "CREATE DATABASE ${DB}_ref; CREATE DATABASE $DB;
  CREATE TABLE ${DB}_ref.p (id INT PRIMARY KEY) ENGINE=InnoDB;
  INSERT INTO ${DB}_ref.p VALUES (1), (2);
  CREATE TABLE $DB.t (id INT PRIMARY KEY, name VARCHAR(40), pid INT, c INT, UNIQUE KEY u_name (name), KEY k_c (c),
    CONSTRAINT fk_p FOREIGN KEY (pid) REFERENCES ${DB}_ref.p (id), CONSTRAINT ck_c CHECK (c >= 0)) ENGINE=InnoDB;
  CREATE TABLE ${DB}_ref.r (id INT PRIMARY KEY, tid INT, CONSTRAINT fk_t FOREIGN KEY (tid) REFERENCES $DB.t (id)) ENGINE=InnoDB;
  CREATE TRIGGER $DB.t_bi BEFORE INSERT ON $DB.t FOR EACH ROW SET NEW.c = ABS(NEW.c);
  INSERT INTO $DB.t VALUES (1, 'a', 1, 1), (2, 'b', 2, 2), (3, 'c', NULL, 3);"
for i in $(seq -w 1 20); do echo "CREATE TABLE o$i (id INT PRIMARY KEY, v VARCHAR(20));"; done | sql "$DB"

python3 bench/rtproxy.py --target-port "$VLM_TEST_PORT" --delay-ms "$DELAY" --control "$WORK/control" \
  --max-connections 64 --max-seconds 3600 > "$WORK/proxy.out" &
PROXY_PID=$!
for _ in $(seq 100); do
  PORT=$(sed -n 's/^listening //p' "$WORK/proxy.out")
  [ -z "$PORT" ] || break
  kill -0 "$PROXY_PID" || { echo "roundtrip.sh: the proxy did not start" >&2; exit 2; }
  sleep 0.1
done
[ -n "$PORT" ] || { echo "roundtrip.sh: the proxy did not listen" >&2; exit 2; }

export VLM_BENCH_DB=$DB QT_QPA_PLATFORM=offscreen
echo "round trips and time of each piece of work: A through a link of ${DELAY} ms each way, B on the local socket"
python3 - "$BENCH" "$RUNS" "$PORT" "$WORK/control" "$DB" <<'PY'
import os, re, statistics, subprocess, sys

bench, runs, port, control, db = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]
remote = dict(os.environ, VLM_TEST_SOCKET="", VLM_TEST_HOST="127.0.0.1", VLM_TEST_PORT=port, VLM_RT_CONTROL=control)
local = dict(os.environ)
local.pop("VLM_RT_CONTROL", None)
others = " ".join(f"o{i:02d}" for i in range(1, 21))
# What each window must show, the same through the link and locally.
expect = {
    "logon": [r"^shown: tree=yes objects=.*\bo01\b.*\bt\b"],
    "table": [r"^shown: columns=4 consts=4 indexes=2 triggers=1$",
              rf"^dependent: fk_p FOREIGN KEY \(`pid`\) references `{db}_ref`.`p` \(`id`\) on update restrict on delete restrict$",
              r"^dependent: t_bi TRIGGER $"],
    "objects": [rf"^shown: {others} t$"],
    "sql": [r"^shown: rows=3$"],
    "complete": [r"^shown: .*\bid name pid c$"],
}
# Round trips, and A/B where one is set.
goals = {"logon": (3, None), "table": (3, 2.0), "objects": (1, None), "sql": (1, None), "complete": (1, None)}


def run(work, env):
    p = subprocess.run([bench, work], env=env, capture_output=True, text=True, timeout=600)
    if p.returncode != 0:
        sys.exit(f"roundtrip_bench {work} failed ({p.returncode}): {p.stderr.strip()[-400:]}")
    figures = dict(re.findall(r"(\w+)=([\d.]+)", p.stdout.splitlines()[0]))
    shown = [l for l in p.stdout.splitlines()[1:] if l.startswith(("shown:", "dependent:"))]
    for pattern in expect[work]:
        if not any(re.match(pattern, l) for l in shown):
            sys.exit(f"roundtrip_bench {work}: the work did not happen ({pattern!r} not in {shown!r})")
    return float(figures["seconds"]), float(figures["cpu"]), int(figures.get("round_trips", -1)), shown


missed = False
for work in expect:
    a_shown = run(work, remote)[3]
    if run(work, local)[3] != a_shown:
        sys.exit(f"roundtrip_bench {work}: the link and the local socket showed different things")
    rows = []
    for i in range(runs):
        a = run(work, remote)
        b = run(work, local)
        rows.append((a, b, a[0] / b[0] if b[0] > 0 else float("inf")))
    trips = sorted({r[0][2] for r in rows})
    wa, wb = statistics.median(r[0][0] for r in rows), statistics.median(r[1][0] for r in rows)
    ca, cb = statistics.median(r[0][1] for r in rows), statistics.median(r[1][1] for r in rows)
    ratio = statistics.median(r[2] for r in rows)
    print(f"== {work}: round trips {'/'.join(map(str, trips))}; wall A {wa:.3f}s B {wb:.3f}s A/B {ratio:.2f}; "
          f"cpu A {ca:.3f}s B {cb:.3f}s ({runs} pairs after one untimed round of each)")
    trip_goal, ratio_goal = goals[work]
    ok = max(trips) <= trip_goal
    missed |= not ok
    print(f"goal round trips <= {trip_goal}: {max(trips)}, {'met' if ok else 'MISSED'}")
    if ratio_goal is not None:
        ok = ratio <= ratio_goal
        missed |= not ok
        print(f"goal A/B <= {ratio_goal}: {ratio:.2f}, {'met' if ok else 'MISSED'}")
print("goals: " + ("some MISSED" if missed else "all met"))
PY
