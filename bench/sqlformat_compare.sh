#!/usr/bin/env bash
# Formats the same generated MySQL scripts of 128 KB, 256 KB, 512 KB, 1 MB and 2 MB
# (VLM_FORMAT_SIZES, in KB) with FormatSQL and with the npm package sql-formatter (language mysql),
# each in its own process that formats the script once untimed and then once timed. Per size: one
# untimed round of each, then VLM_BENCH_RUNS (5) pairs back to back; prints the median of each
# side, the ratio of the medians and the median of the per-pair ratios (goal: sql-formatter /
# FormatSQL >= 100 at every size). Every run's output must be at least as long as its input
# (the work happened), else the comparison fails. Then our own growth (5 MB and 10 MB) and the
# lenient parser's times for 20,000 and 40,000 statements (google-benchmark, ours alone).
#   bench/sqlformat_compare.sh
# Environment: VLM_BENCH_BUILD (build folder, default build, configured with -DVELMORA_BENCH=ON
# if it is not yet), VLM_SQLFORMATTER_DIR (where sql-formatter is installed with npm if missing,
# default bench/node, ignored by git). sql-formatter needs about 4.5 GB of memory at 5 MB and slows
# down faster than the size grows, so it is compared only up to 2 MB.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${VLM_BENCH_BUILD:-$ROOT/build}
PEER=${VLM_SQLFORMATTER_DIR:-$ROOT/bench/node}
RUNS=${VLM_BENCH_RUNS:-5}
SIZES=${VLM_FORMAT_SIZES:-128 256 512 1024 2048}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

[ -f "$BUILD/build.ninja" ] || cmake -S "$ROOT" -B "$BUILD" -G Ninja -DVELMORA_BENCH=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" --target sqlformat_bench >/dev/null
BENCH=$BUILD/bench/sqlformat_bench

if [ ! -d "$PEER/node_modules/sql-formatter" ]; then
  npm install --prefix "$PEER" --no-audit --no-fund --silent sql-formatter@15
fi
ours() { "$BENCH" format "$1"; }
peer() { NODE_PATH="$PEER/node_modules" node --max-old-space-size=12288 "$ROOT/bench/sqlformat_peer.js" "$1"; }

for kb in $SIZES; do
  "$BENCH" write-script "$WORK/script$kb.sql" "$kb"
  ours "$WORK/script$kb.sql" > /dev/null
  peer "$WORK/script$kb.sql" > /dev/null
  for _ in $(seq "$RUNS"); do
    echo "$kb ours $(ours "$WORK/script$kb.sql")" >> "$WORK/runs"
    echo "$kb peer $(peer "$WORK/script$kb.sql")" >> "$WORK/runs"
  done
done

python3 - "$WORK/runs" "$RUNS" <<'PY'
import json, statistics as st, sys
runs, n = {}, int(sys.argv[2])
for line in open(sys.argv[1]):
    kb, who, result = line.split(" ", 2)
    r = json.loads(result)
    if r["out_bytes"] < r["bytes"]:
        sys.exit(f"sqlformat_compare: {who} at {kb} KB gave {r['out_bytes']} bytes for {r['bytes']}: the work did not happen")
    runs.setdefault(int(kb), {}).setdefault(who, []).append(r["seconds"])
print(f"FormatSQL vs sql-formatter, in-process format time, {n} pairs after one untimed round of each, medians")
missed = []
for kb in sorted(runs):
    o, p = runs[kb]["ours"], runs[kb]["peer"]
    ratio = st.median(p) / st.median(o)
    pairs = st.median(b / a for a, b in zip(o, p))
    if ratio < 100:
        missed.append(kb)
    print(f"{kb:5d} KB: FormatSQL {1000 * st.median(o):8.1f} ms, sql-formatter {1000 * st.median(p):9.1f} ms,"
          f" sql-formatter / FormatSQL {ratio:6.1f}x (pairs {pairs:6.1f}x), {'met' if ratio >= 100 else 'MISSED'}")
print("goal sql-formatter / FormatSQL >= 100 at every size: " +
      ("met" if not missed else "MISSED at " + ", ".join(f"{kb} KB" for kb in missed)))
PY

"$BENCH" --benchmark_format=json --benchmark_out="$WORK/own.json" --benchmark_out_format=json >/dev/null
python3 - "$WORK/own.json" <<'PY'
import json, sys
own = {b["name"].split("/min_time")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
ms = lambda name: own[name]["real_time"] * {"ms": 1, "us": 1e-3, "ns": 1e-6, "s": 1e3}[own[name]["time_unit"]]
f5, f10 = ms("BM_FormatSQL/5"), ms("BM_FormatSQL/10")
print(f"FormatSQL alone: 5 MB {f5:.0f} ms, 10 MB {f10:.0f} ms, growth {f10 / f5:.2f}")
p20, p40 = ms("BM_ParseSQLLenient/20000"), ms("BM_ParseSQLLenient/40000")
print(f"lenient parse: 20,000 statements {p20:.1f} ms, 40,000 {p40:.1f} ms, growth {p40 / p20:.2f}")
PY
