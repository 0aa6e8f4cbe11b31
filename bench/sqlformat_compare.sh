#!/usr/bin/env bash
# Formats the same generated MySQL scripts of 128 KB, 256 KB, 512 KB, 1 MB and 2 MB
# (VLM_FORMAT_SIZES, in KB) with FormatSQL and with the npm package sql-formatter (language mysql),
# each in its own process that formats the script once untimed and then once timed. Per size: one
# untimed round of each, then VLM_BENCH_RUNS (7, at least 7) pairs back to back; prints the median wall and
# CPU time of each side, the ratio of the wall medians and the median of the per-pair ratios
# (goal: sql-formatter / FormatSQL >= 100 at every size). Every run's output must be at least as
# long as its input (the work happened), else the comparison fails; and FormatSQL's output must be
# the very text the formatter wrote before it was made faster (SHA-1 below, taken when names
# stopped changing case, the one change of the text since commit 180d8c0: "action" is a name, no
# keyword): a change of the layout on purpose records the new digests here. Then our own growth
# (5 MB and 10 MB) and the lenient parser's times for 20,000 and 40,000 statements
# (google-benchmark, ours alone). VLM_BENCH_BUSY=N is the loaded row (bench/busyload.sh): N busy
# loops on the N cores where both sides' formatting runs; the goal is the same.
#   bench/sqlformat_compare.sh
# Environment: VLM_BENCH_BUILD (build folder, default build, configured with -DVELMORA_BENCH=ON
# if it is not yet), VLM_SQLFORMATTER_DIR (where sql-formatter is installed with npm if missing,
# default bench/node, ignored by git). sql-formatter needs about 4.5 GB of memory at 5 MB and slows
# down faster than the size grows, so it is compared only up to 2 MB.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${VLM_BENCH_BUILD:-$ROOT/build}
PEER=${VLM_SQLFORMATTER_DIR:-$ROOT/bench/node}
RUNS=${VLM_BENCH_RUNS:-7}
if [ "$RUNS" -lt 7 ]; then
  echo "sqlformat_compare: at least 7 pairs per size (VLM_BENCH_RUNS=$RUNS)" >&2
  exit 2
fi
SIZES=${VLM_FORMAT_SIZES:-128 256 512 1024 2048}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
. "$ROOT/bench/busyload.sh"

[ -f "$BUILD/build.ninja" ] || cmake -S "$ROOT" -B "$BUILD" -G Ninja -DVELMORA_BENCH=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" --target sqlformat_bench >/dev/null
BENCH=$BUILD/bench/sqlformat_bench

if [ ! -d "$PEER/node_modules/sql-formatter" ]; then
  npm install --prefix "$PEER" --no-audit --no-fund --silent sql-formatter@15
fi
ours() { ${PIN[@]+"${PIN[@]}"} "$BENCH" format "$1"; }
peer() { NODE_PATH="$PEER/node_modules" ${PIN[@]+"${PIN[@]}"} node --max-old-space-size=12288 "$ROOT/bench/sqlformat_peer.js" "$1"; }

echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
for kb in $SIZES; do
  "$BENCH" write-script "$WORK/script$kb.sql" "$kb"
  ours "$WORK/script$kb.sql" > /dev/null
  peer "$WORK/script$kb.sql" > /dev/null
  for _ in $(seq "$RUNS"); do
    echo "$kb ours $(ours "$WORK/script$kb.sql")" >> "$WORK/runs"
    echo "$kb peer $(peer "$WORK/script$kb.sql")" >> "$WORK/runs"
  done
done

echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$WORK/runs" "$RUNS" <<'PY'
import json, statistics as st, sys
# FormatSQL's output on the generated scripts (write-script KB), as the formatter wrote it before.
EXPECTED = {128: "aa964e606990490907a713823193589f556abea7", 256: "0607f7a850bc5dab4b09496755f486d749774e46",
            512: "c0e0dd58718b4ef5de7b298813a98b07ef7f42d7", 1024: "47430ac853ab2483dabe0ddc64ec4d79713349a7",
            2048: "922d28725659cc1897321f5a70ecbc455ee8e315", 5120: "87b5e84a6c1215ff3cb4841983b10b412ca88c5c",
            10240: "e75992dca7d7d756fa0e08e3e0a3571173900bf6"}
runs, cpu, n = {}, {}, int(sys.argv[2])
for line in open(sys.argv[1]):
    kb, who, result = line.split(" ", 2)
    kb, r = int(kb), json.loads(result)
    if r["out_bytes"] < r["bytes"]:
        sys.exit(f"sqlformat_compare: {who} at {kb} KB gave {r['out_bytes']} bytes for {r['bytes']}: the work did not happen")
    if who == "ours" and kb in EXPECTED and r["out_sha1"] != EXPECTED[kb]:
        sys.exit(f"sqlformat_compare: FormatSQL's output at {kb} KB is not the text it wrote before "
                 f"(SHA-1 {r['out_sha1']}, expected {EXPECTED[kb]})")
    runs.setdefault(kb, {}).setdefault(who, []).append(r["seconds"])
    cpu.setdefault(kb, {}).setdefault(who, []).append(r["cpu_seconds"])
checked = sorted(kb for kb in runs if kb in EXPECTED)
print(f"FormatSQL's output the same text as before at {', '.join(f'{kb} KB' for kb in checked) or 'no size'}"
      + ("" if len(checked) == len(runs) else " (no recorded text at the other sizes)"))
print(f"FormatSQL vs sql-formatter, in-process format time, {n} pairs after one untimed round of each, medians")
missed = []
for kb in sorted(runs):
    o, p = runs[kb]["ours"], runs[kb]["peer"]
    ratio = st.median(p) / st.median(o)
    pairs = st.median(b / a for a, b in zip(o, p))
    if ratio < 100:
        missed.append(kb)
    co, cp = st.median(cpu[kb]["ours"]), st.median(cpu[kb]["peer"])
    print(f"{kb:5d} KB: FormatSQL {1000 * st.median(o):8.1f} ms (CPU {1000 * co:7.1f}), sql-formatter"
          f" {1000 * st.median(p):9.1f} ms (CPU {1000 * cp:9.1f}), sql-formatter / FormatSQL {ratio:6.1f}x"
          f" (pairs {pairs:6.1f}x, CPU {cp / co:6.1f}x), {'met' if ratio >= 100 else 'MISSED'}")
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
