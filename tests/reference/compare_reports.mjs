// Status reports of our engine against EPANET 2.3.5's (epanet-js): each
// network runs with [REPORT] STATUS YES (or FULL or NO, with --status)
// through both, period by period (with --quality its water quality after
// the hydraulics), and the two report files must agree line for line,
// apart from the dates and the input file's name.
// Usage: node compare_reports.mjs --tool <report_toolkit> --library <lib>
//        --work <dir> [--status YES|FULL|NO] [--quality] <network.inp>...
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { Project, Workspace } from "epanet-js";

const args = process.argv.slice(2);
const option = (name) => { const i = args.indexOf(name); return i >= 0 ? args.splice(i, 2)[1] : undefined; };
const tool = option("--tool"), library = option("--library"), work = option("--work");
const status = (option("--status") ?? "YES").toUpperCase();
const qualityAt = args.indexOf("--quality");
const withQuality = qualityAt >= 0;
if (withQuality) args.splice(qualityAt, 1);
if (!tool || !library || !work || args.length === 0) {
  console.error("usage: compare_reports.mjs --tool <report_toolkit> --library <lib> --work <dir> <network>...");
  process.exit(2);
}
fs.mkdirSync(work, { recursive: true });

// The network with its [REPORT] STATUS set as asked.
function withStatusReport(text) {
  const lines = text.split(/\r?\n/).filter((l) => !/^\s*STATUS\b/i.test(l));
  const at = lines.findIndex((l) => /^\s*\[REPORT\]/i.test(l));
  if (at >= 0) lines.splice(at + 1, 0, ` STATUS ${status}`);
  else {
    const end = lines.findIndex((l) => /^\s*\[END\]/i.test(l));
    lines.splice(end >= 0 ? end : lines.length, 0, "[REPORT]", ` STATUS ${status}`);
  }
  return lines.join("\n") + "\n";
}

const dateOrName = /^\s*(Page 1 |Analysis begun |Analysis ended |Input Data File )/;
const masked = (text) => text.split(/\r?\n/).map((l) => l.replace(/\s+$/, "")).map((l) => (dateOrName.test(l) ? "<masked>" : l));

const ws = new Workspace();
await ws.loadModule?.();
let failures = 0;
for (const network of args) {
  const name = path.basename(network, ".inp");
  const text = withStatusReport(fs.readFileSync(network, "utf8"));
  const inp = path.join(work, name + ".inp");
  fs.writeFileSync(inp, text);
  ws.writeFile("net.inp", text);
  const p = new Project(ws);
  try {
    p.open("net.inp", "ref.rpt", "");
    p.openH();
    p.initH(withQuality ? 1 : 0);
    let step;
    do { p.runH(); step = p.nextH(); } while (step > 0);
    p.closeH();
    if (withQuality) {
      p.openQ();
      p.initQ(0);
      do { p.runQ(); step = p.nextQ(); } while (step > 0);
      p.closeQ();
    }
  } catch (e) {
    // A failed run still leaves its report, which is what is compared.
  }
  try { p.close(); } catch (e) {}
  const ref = ws.readFile("ref.rpt");
  const oursPath = path.join(work, name + ".rpt");
  execFileSync(tool, withQuality ? [library, inp, oursPath, "quality"] : [library, inp, oursPath]);
  const ours = fs.readFileSync(oursPath, "utf8");
  fs.writeFileSync(path.join(work, name + ".ref.rpt"), ref);
  const a = masked(ref), b = masked(ours);
  let first = -1;
  for (let i = 0; i < Math.max(a.length, b.length); i++) if (a[i] !== b[i]) { first = i; break; }
  if (first < 0) {
    console.log(`PASS ${name}: ${a.length} report lines alike`);
  } else {
    failures++;
    console.log(`FAIL ${name}: first difference at line ${first + 1}`);
    console.log(`  epanet-js: ${JSON.stringify(a[first] ?? "<end>")}`);
    console.log(`  ours:      ${JSON.stringify(b[first] ?? "<end>")}`);
  }
}
process.exit(failures ? 1 : 0);
