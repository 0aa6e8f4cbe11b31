#!/usr/bin/env bash
# Formats the same generated 5 MB and 10 MB MySQL scripts with FormatSQL and with the npm package
# sql-formatter (language mysql), and prints both times, the ratio and the 10 MB / 5 MB growth;
# then the lenient parser's times for 20,000 and 40,000 statements.
#   bench/sqlformat_compare.sh
# Environment: VLM_BENCH_BUILD (build folder, default build-bench), VLM_SQLFORMATTER_DIR (where
# sql-formatter is installed with npm if missing, default bench/node, ignored by git),
# VLM_PEER_SIZES (script sizes in MB given to sql-formatter, default "5": it needs about 4.5 GB of
# memory and a minute for 5 MB, twice that for 10 MB), VLM_PEER_HEAP_MB (node heap limit, 12288).
# A peer run that runs out of memory is reported as the peer's result for that size.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${VLM_BENCH_BUILD:-$ROOT/build-bench}
PEER=${VLM_SQLFORMATTER_DIR:-$ROOT/bench/node}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DVELMORA_BENCH=ON -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" --target sqlformat_bench >/dev/null
BENCH=$BUILD/bench/sqlformat_bench

if [ ! -d "$PEER/node_modules/sql-formatter" ]; then
  npm install --prefix "$PEER" --no-audit --no-fund --silent sql-formatter@15
fi

"$BENCH" --benchmark_format=json --benchmark_out="$WORK/own.json" --benchmark_out_format=json >/dev/null
PEER_SIZES=${VLM_PEER_SIZES:-5}
HEAP_MB=${VLM_PEER_HEAP_MB:-12288}
for mb in $PEER_SIZES; do
  "$BENCH" write-script "$WORK/script$mb.sql" "$mb"
  # sql-formatter may run out of memory (node's heap limit or the kernel's OOM killer): that is
  # its result for this size, reported beside ours, not a reason to stop.
  status=0
  NODE_PATH="$PEER/node_modules" PEER_RUNS=1 node --max-old-space-size="$HEAP_MB" \
    "$ROOT/bench/sqlformat_peer.js" "$WORK/script$mb.sql" > "$WORK/peer$mb.json" 2> "$WORK/peer$mb.err" || status=$?
  if [ "$status" != 0 ]; then
    if grep -q "heap out of memory" "$WORK/peer$mb.err"; then
      why="ran out of memory (node heap limit $HEAP_MB MB)"
    elif [ "$status" = 137 ]; then
      why="killed (status 137, most likely out of memory)"
    else
      why="failed with status $status: $(grep -m1 -i error "$WORK/peer$mb.err" || tail -n1 "$WORK/peer$mb.err")"
    fi
    node -e 'console.log(JSON.stringify({ failed: process.argv[1] }))' "$why" > "$WORK/peer$mb.json"
  fi
done

node - "$WORK" $PEER_SIZES <<'JS'
const fs = require('fs');
const dir = process.argv[2];
const own = JSON.parse(fs.readFileSync(`${dir}/own.json`, 'utf8')).benchmarks;
const ms = (name) => {
  const b = own.find((x) => x.name.replace(/\/min_time:[^/]*$/, '') === name);
  return b.real_time * { ms: 1, us: 1e-3, ns: 1e-6, s: 1e3 }[b.time_unit];
};
const peerSizes = process.argv.slice(3).map(Number);
const peerResult = (mb) => JSON.parse(fs.readFileSync(`${dir}/peer${mb}.json`, 'utf8'));
const peer = (mb) => (peerResult(mb).failed ? null : peerResult(mb).seconds * 1000);
const failure = (mb) => peerResult(mb).failed;
for (const mb of [5, 10]) {
  const o = ms(`BM_FormatSQL/${mb}`);
  let line = `format ${mb} MB: FormatSQL ${o.toFixed(0)} ms (${(mb / (o / 1000)).toFixed(1)} MB/s)`;
  if (peerSizes.includes(mb)) {
    const p = peer(mb);
    line += p === null ? `, sql-formatter ${failure(mb)}`
                       : `, sql-formatter ${p.toFixed(0)} ms, sql-formatter / FormatSQL = ${(p / o).toFixed(1)}x`;
  }
  console.log(line);
}
let growth = `format growth 10 MB / 5 MB: FormatSQL ${(ms('BM_FormatSQL/10') / ms('BM_FormatSQL/5')).toFixed(2)}`;
if (peerSizes.includes(5) && peerSizes.includes(10) && peer(5) !== null && peer(10) !== null) growth += `, sql-formatter ${(peer(10) / peer(5)).toFixed(2)}`;
console.log(growth);
const p20 = ms('BM_ParseSQLLenient/20000'), p40 = ms('BM_ParseSQLLenient/40000');
console.log(`lenient parse: 20,000 statements ${p20.toFixed(1)} ms, 40,000 ${p40.toFixed(1)} ms, growth ${(p40 / p20).toFixed(2)}`);
JS
