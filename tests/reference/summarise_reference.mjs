// Closing note of the reference test: reads the comparison.txt that every
// reference test leaves in its work folder and prints, per case, the verdict
// and the worst difference per quantity (as a fraction of the allowed one).
// Usage: node summarise_reference.mjs <build>/tests/reference/work
import fs from "node:fs";
import path from "node:path";

const root = process.argv[2];
if (!root) {
  console.error("usage: node summarise_reference.mjs <work folder>");
  process.exit(2);
}
const quantities = ["head", "pressure", "demand", "level", "volume", "flow", "quality", "linkquality"];
const rows = [];
for (const dir of fs.readdirSync(root).sort()) {
  const file = path.join(root, dir, "comparison.txt");
  if (!fs.existsSync(file)) continue;
  let row = null;
  for (const line of fs.readFileSync(file, "utf8").split("\n")) {
    const c = /^(PASS|FAIL) (\S+):/.exec(line);
    if (c) { row = { verdict: c[1], name: c[2], worst: {}, problems: 0 }; rows.push(row); continue; }
    const q = /^ {2}(\w+)\s+worst (\S+) of allowed \(\|d\|=(\S+),.* max rel (\S+);/.exec(line);
    if (row && q) row.worst[q[1]] = `${Number(q[2]).toPrecision(2)} (${q[3]})`;
    if (row && line.startsWith("  problem:")) row.problems++;
  }
}
const head = ["case", "verdict", ...quantities];
console.log(head.join("\t"));
for (const r of rows) {
  console.log([r.name, r.verdict + (r.problems ? `(${r.problems})` : ""), ...quantities.map((q) => r.worst[q] ?? "-")].join("\t"));
}
const failed = rows.filter((r) => r.verdict === "FAIL").length;
console.log(`${rows.length - failed} of ${rows.length} cases within tolerance; cells: worst difference / allowed (|difference|)`);
