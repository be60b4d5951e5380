// Checks compare_traces itself: a reference trace against itself is a pass
// with zero differences, and every planted fault (value out of tolerance,
// shifted or missing period, unexpected error, wrong rejection) fails, while
// differences inside the tolerances pass.
// Usage: node comparator_check.mjs --compare EXE --network NETWORK.inp --work DIR
import fs from "node:fs";
import path from "node:path";
import { spawnSync } from "node:child_process";
import { traceCases } from "./trace_epanet_js.mjs";

const args = {};
for (let i = 2; i + 1 < process.argv.length; i += 2) args[process.argv[i].slice(2)] = process.argv[i + 1];
fs.mkdirSync(args.work, { recursive: true });

const refTrace = path.join(args.work, "reference.trace");
await traceCases(
  [
    { name: "net.h24", network: args.network, duration: "86400", quality: "none", expect: "ok" },
    { name: "net.contam", network: args.network, duration: "86400", quality: "contam", expect: "ok" },
    { name: "net.reject", network: path.join(args.work, "missing.inp"), duration: "86400", quality: "none", expect: "error:302" },
  ],
  refTrace,
);
const reference = fs.readFileSync(refTrace, "utf8").split("\n");

// Line index of the k-th line (0-based) starting with `tag ` in the first
// case, or in the case named `inCase`.
function lineOf(lines, tag, k = 0, inCase = "net.h24") {
  let seen = 0, inside = false;
  for (let i = 0; i < lines.length; i++) {
    if (lines[i].startsWith("case ")) inside = lines[i].startsWith(`case ${inCase} `);
    if (inside && lines[i].startsWith(tag + " ") && seen++ === k) return i;
  }
  throw new Error(`no ${tag} line ${k} in ${inCase}`);
}

// Changes value `pos` (0-based, after the tag) of a line.
function editValue(lines, i, pos, fn) {
  const tok = lines[i].split(" ");
  tok[pos + 1] = String(fn(Number(tok[pos + 1])));
  lines[i] = tok.join(" ");
}

// Position of the largest magnitude value on a line.
function largest(lines, i) {
  const v = lines[i].split(" ").slice(1).map(Number);
  return v.reduce((best, x, k) => (Math.abs(x) > Math.abs(v[best]) ? k : best), 0);
}

// Position of the first zero value on a line.
function zero(lines, i) {
  const k = lines[i].split(" ").slice(1).map(Number).findIndex((x) => x === 0);
  if (k < 0) throw new Error(`no zero value on line ${i}`);
  return k;
}

const cases = [
  { name: "identical traces", want: 0, expectText: /max abs 0,/, plant: () => {} },
  { name: "head off by 0.02", want: 1, plant: (l) => editValue(l, lineOf(l, "head", 3), 2, (x) => x + 0.02) },
  { name: "head off by 0.005", want: 0, plant: (l) => editValue(l, lineOf(l, "head", 3), 2, (x) => x + 0.005) },
  { name: "pressure off by 0.02", want: 1, plant: (l) => editValue(l, lineOf(l, "pressure", 5), 1, (x) => x - 0.02) },
  { name: "flow off by 2e-3 relative", want: 1, plant: (l) => { const i = lineOf(l, "flow", 4); editValue(l, i, largest(l, i), (x) => x * 1.002); } },
  { name: "flow off by 5e-4 relative", want: 0, plant: (l) => { const i = lineOf(l, "flow", 4); editValue(l, i, largest(l, i), (x) => x * 1.0005); } },
  { name: "demand off by 2e-3 relative", want: 1, plant: (l) => { const i = lineOf(l, "demand", 2); editValue(l, i, largest(l, i), (x) => x * 1.002); } },
  { name: "tank level off by 2e-3 relative", want: 1, plant: (l) => editValue(l, lineOf(l, "level", 7), 0, (x) => x * 1.002) },
  { name: "tank volume off by 2e-3 relative", want: 1, plant: (l) => editValue(l, lineOf(l, "volume", 9), 0, (x) => x * 1.002) },
  { name: "demand off by 1e-3 at zero", want: 1, plant: (l) => { const i = lineOf(l, "demand", 1); editValue(l, i, zero(l, i), (x) => x + 1e-3); } },
  { name: "demand off by 5e-5 at zero", want: 0, plant: (l) => { const i = lineOf(l, "demand", 1); editValue(l, i, zero(l, i), (x) => x + 5e-5); } },
  { name: "quality off by 2e-3 relative", want: 1, plant: (l) => { const i = lineOf(l, "quality", 4, "net.contam"); editValue(l, i, largest(l, i), (x) => x * 1.002); } },
  { name: "link quality off by 2e-3 relative", want: 1, plant: (l) => { const i = lineOf(l, "linkquality", 4, "net.contam"); editValue(l, i, largest(l, i), (x) => x * 1.002); } },
  { name: "value not a number", want: 1, plant: (l) => editValue(l, lineOf(l, "flow", 2), 0, () => NaN) },
  {
    name: "period time one second late",
    want: 0,
    expectText: /one-second shifts of period times: 1/,
    plant: (l) => {
      const i = lineOf(l, "H", 3), j = lineOf(l, "H", 2);
      editValue(l, i, 0, (x) => x + 1); editValue(l, i, 1, (x) => x - 1); editValue(l, j, 1, (x) => x + 1);
    },
  },
  { name: "period time two seconds late", want: 1, plant: (l) => { editValue(l, lineOf(l, "H", 3), 0, (x) => x + 2); } },
  { name: "period step differs", want: 1, plant: (l) => { editValue(l, lineOf(l, "H", 3), 1, (x) => x + 600); } },
  { name: "a period missing", want: 1, plant: (l) => { l.splice(lineOf(l, "H", 4), 6); } },
  { name: "a node ID differs", want: 1, plant: (l) => { const i = lineOf(l, "nodes"); l[i] = l[i].replace(/ (\S+)$/, " X$1"); } },
  { name: "engine fails mid-run", want: 1, plant: (l) => { const i = lineOf(l, "H", 5); l.splice(i, l.indexOf("end", i) - i, "error runH 110"); } },
  { name: "engine accepts a rejected input", want: 1, plant: (l) => { const i = l.findIndex((s) => s.startsWith("case net.reject")); l[i + 1] = "nodes 0"; l.splice(i + 2, 0, "types", "links 0"); } },
  { name: "engine rejects with another code", want: 1, plant: (l) => { const i = l.findIndex((s) => s.startsWith("case net.reject")); l[i + 1] = "error open 200"; } },
];

// Heads far beyond 1e5 (EPANET's heads at disconnected nodes) are only
// comparable to the float resolution of the 2.0-style API.
const huge = (delta) => (l, ref) => {
  const i = lineOf(ref, "head", 6);
  editValue(ref, i, 1, () => -44849862);
  editValue(l, i, 1, () => -44849862 + delta);
};
cases.push(
  { name: "head of -4.5e7 off by half a float step", want: 0, plant: huge(2) },
  { name: "head of -4.5e7 off by four float steps", want: 1, plant: huge(16) },
);

let wrong = 0;
for (const c of cases) {
  const lines = reference.slice();
  const ref = reference.slice();
  c.plant(lines, ref);
  const ourTrace = path.join(args.work, "engine.trace");
  const plantedRef = path.join(args.work, "reference-planted.trace");
  fs.writeFileSync(ourTrace, lines.join("\n"));
  fs.writeFileSync(plantedRef, ref.join("\n"));
  const r = spawnSync(args.compare, [plantedRef, ourTrace], { encoding: "utf8" });
  const ok = r.status === c.want && (!c.expectText || c.expectText.test(r.stdout));
  console.log(`${ok ? "ok  " : "WRONG"} ${c.name}: compare_traces exit ${r.status}, want ${c.want}`);
  if (!ok) { wrong++; console.log(r.stdout, r.stderr); }
}
process.exit(wrong ? 1 : 0);
