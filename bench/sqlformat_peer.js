// Times the npm package sql-formatter (language mysql) on one file: one untimed run first, then
// one timed run (the comparison runs this process several times and takes the median).
//   node sqlformat_peer.js FILE [OUT]   prints {"bytes":…,"seconds":…,"cpu_seconds":…,"out_bytes":…}
//                                       and writes the output to OUT if given
// Resolves sql-formatter from NODE_PATH, so the package stays outside the repository.
const fs = require('fs');
const { format } = require('sql-formatter');

const text = fs.readFileSync(process.argv[2], 'utf8');
format(text, { language: 'mysql' });
const cpu0 = process.cpuUsage();
const t0 = process.hrtime.bigint();
const out = format(text, { language: 'mysql' });
const seconds = Number(process.hrtime.bigint() - t0) / 1e9;
// User and system time of the whole process over the timed run (the collector's threads too).
const cpu = process.cpuUsage(cpu0);
const cpu_seconds = (cpu.user + cpu.system) / 1e6;
if (process.argv[3]) fs.writeFileSync(process.argv[3], out);
console.log(JSON.stringify({ bytes: Buffer.byteLength(text), seconds, cpu_seconds, out_bytes: Buffer.byteLength(out) }));
