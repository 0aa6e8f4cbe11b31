// Times the npm package sql-formatter (language mysql) on one file.
//   node sqlformat_peer.js FILE     prints {"bytes":…,"seconds":…,"out_bytes":…}
// Resolves sql-formatter from NODE_PATH, so the package stays outside the repository.
const fs = require('fs');
const { format } = require('sql-formatter');

const text = fs.readFileSync(process.argv[2], 'utf8');
const warmup = text.slice(0, text.indexOf(';\n', 200000) + 2);
format(warmup, { language: 'mysql' });

const runs = Number(process.env.PEER_RUNS || 3);
let best = Infinity;
let out = '';
for (let i = 0; i < runs; i++) {
  const t0 = process.hrtime.bigint();
  out = format(text, { language: 'mysql' });
  const seconds = Number(process.hrtime.bigint() - t0) / 1e9;
  best = Math.min(best, seconds);
}
console.log(JSON.stringify({ bytes: Buffer.byteLength(text), seconds: best, out_bytes: Buffer.byteLength(out) }));
