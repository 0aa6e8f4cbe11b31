// Times the npm package sql-formatter (language mysql) on one file: one untimed run first, then
// one timed run (the comparison runs this process several times and takes the median).
//   node sqlformat_peer.js FILE     prints {"bytes":…,"seconds":…,"out_bytes":…}
// Resolves sql-formatter from NODE_PATH, so the package stays outside the repository.
const fs = require('fs');
const { format } = require('sql-formatter');

const text = fs.readFileSync(process.argv[2], 'utf8');
format(text, { language: 'mysql' });
const t0 = process.hrtime.bigint();
const out = format(text, { language: 'mysql' });
const seconds = Number(process.hrtime.bigint() - t0) / 1e9;
console.log(JSON.stringify({ bytes: Buffer.byteLength(text), seconds, out_bytes: Buffer.byteLength(out) }));
