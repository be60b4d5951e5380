// Call scripts (call_scripts.md) on epanet-js (EPANET 2.3.5) and on our
// engine (call_script_toolkit): both print one line per call, and the lines
// must agree, numbers within a tolerance.
// Usage: node call_script_check.mjs --tool <call_script_toolkit> --work <dir> <script>...
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { Project, Workspace } from "epanet-js";

const args = process.argv.slice(2);
const option = (name) => { const i = args.indexOf(name); return i >= 0 ? args.splice(i, 2)[1] : undefined; };
const tool = option("--tool"), work = option("--work");
if (!tool || !work || args.length === 0) {
  console.error("usage: call_script_check.mjs --tool <call_script_toolkit> --work <dir> <script>...");
  process.exit(2);
}
fs.mkdirSync(work, { recursive: true });

const EN = { NODECOUNT: 0, LINKCOUNT: 2, PRESSURE: 11, FLOW: 8 };
const number = (v) => String(Number(v.toPrecision(12)));

// The network text with option lines (separated by "|") added at the top
// of [OPTIONS].
function withOptionLines(text, lines) {
  const added = lines.split("|").map((l) => l.trim()).filter(Boolean).map((l) => ` ${l}\n`).join("");
  const at = text.indexOf("[OPTIONS]\n");
  return at < 0 ? text : text.slice(0, at + 10) + added + text.slice(at + 10);
}

// The EPANET code of a thrown error ("EPANET Error 257: ..."), -1 for another failure.
function codeOf(e) {
  const m = /EPANET Error (\d+)/.exec(String(e && e.message));
  return m ? Number(m[1]) : -1;
}

function interpret(ws, script) {
  const folder = path.dirname(script);
  const out = [];
  const project = new Project(ws);
  let scheduled = [], open = false;
  const int = (w, i) => Math.trunc(Number(w[i] ?? 0));
  const real = (w, i) => Number(w[i] ?? 0);
  function call(w) {
    const [name] = w;
    const p = project;
    switch (name) {
      case "open": {
        ws.writeFile("net.inp", withOptionLines(fs.readFileSync(path.join(folder, w[1]), "latin1"), w.slice(2).join(" ")));
        open = true;  // a failed open is closed too
        p.open("net.inp", "net.rpt", "");
        return [];
      }
      case "close": open = false; p.close(); return [];
      case "run": return run(p);
      case "getoption": return [number(p.getOption(int(w, 1)))];
      case "setoption": p.setOption(int(w, 1), real(w, 2)); return [];
      case "getflowunits": return [String(p.getFlowUnits())];
      case "getcount": return [String(p.getCount(int(w, 1)))];
      case "getnodevalue": return [number(p.getNodeValue(int(w, 1), int(w, 2)))];
      case "getlinkvalue": return [number(p.getLinkValue(int(w, 1), int(w, 2)))];
      case "setnodevalue": p.setNodeValue(int(w, 1), int(w, 2), real(w, 3)); return [];
      case "getrule": {
        const r = p.getRule(int(w, 1));
        return [r.premiseCount, r.thenActionCount, r.elseActionCount, number(r.priority)].map(String);
      }
      case "getruleid": return [p.getRuleId(int(w, 1))];
      case "getpremise": {
        const r = p.getPremise(int(w, 1), int(w, 2));
        return [r.logop, r.object, r.objIndex, r.variable, r.relop, r.status].map(String).concat(number(r.value));
      }
      case "getthenaction":
      case "getelseaction": {
        const r = name === "getthenaction" ? p.getThenAction(int(w, 1), int(w, 2)) : p.getElseAction(int(w, 1), int(w, 2));
        return [String(r.linkIndex), String(r.status), number(r.setting)];
      }
      case "getruleenabled": return [String(p.getRuleEnabled(int(w, 1)))];
      case "getcontrolenabled": return [String(p.getControlEnabled(int(w, 1)))];
      case "setruleenabled": p.setRuleEnabled(int(w, 1), int(w, 2)); return [];
      case "setcontrolenabled": p.setControlEnabled(int(w, 1), int(w, 2)); return [];
      case "getcontrol": {
        const c = p.getControl(int(w, 1));
        return [String(c.type), String(c.linkIndex), number(c.setting), String(c.nodeIndex), number(c.level)];
      }
      case "setcontrol":
        p.setControl(int(w, 1), int(w, 2), int(w, 3), real(w, 4), int(w, 5), real(w, 6));
        return [];
      default: throw new Error(`${script}: unknown call '${name}'`);
    }
  }
  function attempt(w) {
    try { return { code: 0, values: call(w) }; } catch (e) {
      if (codeOf(e) < 0) throw e;
      return { code: codeOf(e), values: [] };
    }
  }
  function run(p) {
    const nodes = p.getCount(EN.NODECOUNT), links = p.getCount(EN.LINKCOUNT);
    const pending = scheduled;
    scheduled = [];
    p.openH();
    p.initH(0);
    try {
      for (;;) {
        const t = p.runH();
        const pr = ["p"], q = ["q"];
        for (let i = 1; i <= nodes; i++) pr.push(number(p.getNodeValue(i, EN.PRESSURE)));
        for (let j = 1; j <= links; j++) q.push(number(p.getLinkValue(j, EN.FLOW)));
        const lines = pending.filter((s) => s.t === t).map((s) => `  ${s.w.join(" ")} => ${attempt(s.w).code}`);
        const step = p.nextH();
        out.push(`H ${t} ${step}`, pr.join(" "), q.join(" "), ...lines);
        if (step <= 0) break;
      }
    } finally {
      p.closeH();
    }
    return [];
  }
  for (const raw of fs.readFileSync(script, "utf8").split(/\r?\n/)) {
    const w = raw.trim().split(/\s+/).filter(Boolean);
    if (w.length === 0 || w[0].startsWith("#")) continue;
    if (w[0] === "at") { scheduled.push({ t: Number(w[1]), w: w.slice(2) }); continue; }
    const { code, values } = attempt(w);
    out.push([`${w.join(" ")} => ${code}`, ...values].join(" "));
  }
  if (open) project.close();
  return out;
}

// Numbers agree within 1e-6 relative in calls' values, within 1e-4
// relative or absolute in the periods' pressures and flows; words exactly.
function agree(a, b) {
  const x = a.split(" "), y = b.split(" ");
  if (x.length !== y.length) return false;
  const hydraulic = x[0] === "p" || x[0] === "q";
  return x.every((s, i) => {
    if (s === y[i]) return true;
    const u = Number(s), v = Number(y[i]);
    if (!Number.isFinite(u) || !Number.isFinite(v) || !/^[-+.\d]/.test(s)) return false;
    const tol = hydraulic ? 1e-4 * Math.max(1, Math.abs(u)) : 1e-6 * Math.max(1e-3, Math.abs(u));
    return Math.abs(u - v) <= tol;
  });
}

const ws = new Workspace();
await ws.loadModule();
const log = console.log, warn = console.warn;
let failures = 0;
for (const script of args) {
  const name = path.basename(script);
  console.log = console.warn = () => {};  // epanet-js prints each warning
  let ref;
  try { ref = interpret(ws, script); } finally { console.log = log; console.warn = warn; }
  const folder = path.join(work, path.basename(script, path.extname(script)));
  fs.mkdirSync(folder, { recursive: true });
  const ours = execFileSync(tool, [script, folder], { encoding: "utf8" }).split("\n").filter(Boolean);
  fs.writeFileSync(path.join(folder, "epanet-js.txt"), ref.join("\n") + "\n");
  fs.writeFileSync(path.join(folder, "ours.txt"), ours.join("\n") + "\n");
  let first = -1;
  for (let i = 0; i < Math.max(ref.length, ours.length); i++)
    if (ref[i] === undefined || ours[i] === undefined || !agree(ref[i], ours[i])) { first = i; break; }
  if (first < 0) {
    console.log(`PASS ${name}: ${ref.length} lines alike`);
  } else {
    failures++;
    console.log(`FAIL ${name}: first difference at line ${first + 1}`);
    console.log(`  epanet-js: ${ref[first] ?? "<end>"}`);
    console.log(`  ours:      ${ours[first] ?? "<end>"}`);
  }
}
process.exit(failures ? 1 : 0);
