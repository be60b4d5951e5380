// Random-network check of water quality: writes seeded random networks
// (looped grids with reservoirs, tanks of every mixing model, pumps, check
// valves, closed pipes, demand patterns that turn flows round, long and
// short quality steps, every reaction order, sources of every type), runs
// each as water age, source trace and chemical through epanet-js and
// through a toolkit library, and counts the runs whose node or link
// quality differs at any quality period, by kind. Values are compared at
// the single precision the 2.0-style API hands over: identical or not.
//
// Usage: node random_quality.mjs --tracer <trace_toolkit> --library <lib>
//          --work <dir> [--count N] [--seed S] [--keep]
import fs from "node:fs";
import path from "node:path";
import { execFileSync } from "node:child_process";
import { traceCases } from "./trace_epanet_js.mjs";

function parseArgs(argv) {
  const args = { count: 60, seed: 1, keep: false };
  for (let i = 2; i < argv.length; i++) {
    const key = argv[i].replace(/^--/, "");
    if (key === "keep") { args.keep = true; continue; }
    args[key] = argv[++i];
  }
  args.count = Number(args.count);
  args.seed = Number(args.seed);
  for (const need of ["tracer", "library", "work"]) {
    if (!args[need]) throw new Error(`missing --${need}`);
  }
  return args;
}

// Small deterministic generator (mulberry32), so that a seed names a network.
function generator(seed) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return {
    next,
    int: (lo, hi) => lo + Math.floor(next() * (hi - lo + 1)),
    pick: (list) => list[Math.floor(next() * list.length)],
    chance: (p) => next() < p,
    real: (lo, hi, digits = 3) => Number((lo + next() * (hi - lo)).toFixed(digits)),
  };
}

// One random network as .inp text, with its quality section for `kind`.
export function randomNetwork(seed, kind) {
  const r = generator(seed);
  const cols = r.int(2, 4), rows = r.int(2, 4);
  const junctions = [];
  for (let y = 0; y < rows; y++) for (let x = 0; x < cols; x++) junctions.push(`J${y * cols + x + 1}`);
  // Junctions are listed in a shuffled order: the engine must not depend on it.
  const listed = [...junctions];
  for (let i = listed.length - 1; i > 0; i--) {
    const j = r.int(0, i);
    [listed[i], listed[j]] = [listed[j], listed[i]];
  }
  const tankCount = r.int(0, 2);
  const tanks = Array.from({ length: tankCount }, (_, i) => `T${i + 1}`);
  const reservoirs = ["R1"];
  if (r.chance(0.3)) reservoirs.push("R2");

  const lines = [];
  const out = (s) => lines.push(s);
  out("[TITLE]");
  out(`random network ${seed} ${kind}`);
  out("[JUNCTIONS]");
  for (const j of listed) out(`${j}\t${r.real(0, 40, 1)}\t${r.chance(0.2) ? 0 : r.real(0, 60, 1)}\t${r.chance(0.5) ? "P1" : "P2"}`);
  out("[RESERVOIRS]");
  out(`R1\t${r.real(150, 200, 1)}${r.chance(0.3) ? "\tP3" : ""}`);
  if (reservoirs.length > 1) out(`R2\t${r.real(120, 190, 1)}\tP3`);
  out("[TANKS]");
  for (const t of tanks) {
    const minLevel = r.real(0, 5, 1), maxLevel = r.real(15, 30, 1);
    out(`${t}\t${r.real(80, 120, 1)}\t${r.real(minLevel + 1, maxLevel - 1, 1)}\t${minLevel}\t${maxLevel}\t${r.real(20, 60, 1)}\t0`);
  }
  out("[PIPES]");
  const pipes = [];
  let pipeNo = 0;
  const addPipe = (a, b, status = "Open") => {
    pipeNo++;
    pipes.push(`P${pipeNo}`);
    const diameter = r.pick([4, 6, 8, 10, 12]);
    out(`P${pipeNo}\t${a}\t${b}\t${r.real(100, 3000, 0)}\t${diameter}\t${r.real(90, 140, 0)}\t0\t${status}`);
  };
  for (let y = 0; y < rows; y++) {
    for (let x = 0; x < cols; x++) {
      const here = junctions[y * cols + x];
      // Either direction as written, so that flows run against links too.
      if (x + 1 < cols && r.chance(0.9)) r.chance(0.5) ? addPipe(here, junctions[y * cols + x + 1]) : addPipe(junctions[y * cols + x + 1], here);
      if (y + 1 < rows && r.chance(0.9)) r.chance(0.5) ? addPipe(here, junctions[(y + 1) * cols + x]) : addPipe(junctions[(y + 1) * cols + x], here);
    }
  }
  // Keep every junction connected along the first row and column.
  for (let x = 0; x + 1 < cols; x++) addPipe(junctions[x], junctions[x + 1]);
  for (let y = 0; y + 1 < rows; y++) addPipe(junctions[y * cols], junctions[(y + 1) * cols]);
  const twoJunctions = () => {
    const a = r.pick(junctions);
    return [a, r.pick(junctions.filter((j) => j !== a))];
  };
  if (r.chance(0.4)) addPipe(...twoJunctions(), "CV");
  if (r.chance(0.3)) addPipe(...twoJunctions(), "Closed");
  for (const t of tanks) addPipe(t, r.pick(junctions));
  if (reservoirs.length > 1) addPipe("R2", r.pick(junctions));
  const withPump = r.chance(0.5);
  if (!withPump) addPipe("R1", r.pick(junctions));
  out("[PUMPS]");
  if (withPump) out(`PU1\tR1\t${r.pick(junctions)}\tHEAD C1${r.chance(0.4) ? "\tPATTERN P4" : ""}`);
  out("[CURVES]");
  out(`C1\t${r.real(300, 900, 0)}\t${r.real(80, 160, 0)}`);
  out("[PATTERNS]");
  const pattern = (name, lo, hi) => out(`${name}\t${Array.from({ length: 24 }, () => (r.chance(0.15) ? 0 : r.real(lo, hi, 2))).join(" ")}`);
  pattern("P1", 0.2, 2.0);
  pattern("P2", 0, 3.0);
  pattern("P3", 0.7, 1.2);
  out(`P4\t${Array.from({ length: 24 }, () => (r.chance(0.3) ? 0 : 1)).join(" ")}`);
  out("[TIMES]");
  out("Duration\t24:00");
  out("Hydraulic Timestep\t1:00");
  out(`Quality Timestep\t${r.pick(["0:05", "0:01", "1:00", "0:30", "0:17"])}`);
  out("Pattern Timestep\t1:00");
  out("Report Timestep\t1:00");
  out("[MIXING]");
  for (const t of tanks) {
    const model = r.pick(["MIXED", "2COMP", "FIFO", "LIFO"]);
    out(model === "2COMP" ? `${t}\t2COMP\t${r.real(0.1, 0.9, 2)}` : `${t}\t${model}`);
  }
  const all = [...junctions, ...reservoirs, ...tanks];
  out("[OPTIONS]");
  out("Units\tGPM");
  out("Headloss\tH-W");
  out(`Tolerance\t${r.pick(["0.01", "0.001", "0.1"])}`);
  if (kind === "age") out("Quality\tAGE");
  if (kind === "trace") out(`Quality\tTRACE\t${r.pick(all)}`);
  if (kind === "chemical") {
    out("Quality\tChlorine mg/L");
    out("[QUALITY]");
    for (const n of all) if (r.chance(0.6)) out(`${n}\t${r.real(0, 2, 3)}`);
    out("[SOURCES]");
    const sourceCount = r.int(0, 3);
    for (let i = 0; i < sourceCount; i++) {
      const type = r.pick(["CONCEN", "MASS", "SETPOINT", "FLOWPACED"]);
      out(`${r.pick(all)}\t${type}\t${type === "MASS" ? r.real(10, 500, 1) : r.real(0.5, 4, 2)}${r.chance(0.5) ? "\tP4" : ""}`);
    }
    out("[REACTIONS]");
    out(`Order Bulk\t${r.pick([0, 1, 2, 1.5, -1])}`);
    out(`Order Wall\t${r.pick([0, 1])}`);
    out(`Order Tank\t${r.pick([0, 1, 2, 1.5])}`);
    out(`Global Bulk\t${r.chance(0.2) ? 0 : -r.real(0.05, 1.5, 3)}`);
    out(`Global Wall\t${r.chance(0.3) ? 0 : -r.real(0.05, 1.5, 3)}`);
    if (r.chance(0.3)) out(`Limiting Potential\t${r.real(0.1, 3, 2)}`);
    if (r.chance(0.3)) out(`Bulk\t${r.pick(pipes)}\t${-r.real(0.1, 2, 3)}`);
    if (r.chance(0.3) && tanks.length) out(`Tank\t${r.pick(tanks)}\t${-r.real(0.1, 2, 3)}`);
  }
  out("[END]");
  return lines.join("\n") + "\n";
}

function readQualityBlocks(file) {
  const cases = new Map();
  let current = null, t = 0;
  for (const line of fs.readFileSync(file, "utf8").split("\n")) {
    const tag = line.slice(0, line.indexOf(" ") < 0 ? line.length : line.indexOf(" "));
    if (tag === "case") { current = { periods: [], error: null }; cases.set(line.split(" ")[1], current); }
    else if (tag === "error" && current) current.error = line;
    else if (tag === "Q") t = Number(line.split(" ")[1]);
    else if ((tag === "quality" || tag === "linkquality") && current) {
      current.periods.push({ t, tag, values: line.split(" ").slice(1).map(Number) });
    }
  }
  return cases;
}

// Compares one case: the number of differing values and the largest
// relative difference, against the reference rounded to single precision.
function compareCase(ref, ours) {
  if (!ref || !ours) return { differing: Infinity, note: "missing" };
  if (ref.error || ours.error) return { differing: ref.error === ours.error ? 0 : Infinity, note: `${ref.error} / ${ours.error}` };
  if (ref.periods.length !== ours.periods.length) return { differing: Infinity, note: "period counts differ" };
  let differing = 0, worst = 0, first = "";
  for (let p = 0; p < ref.periods.length; p++) {
    const a = ref.periods[p], b = ours.periods[p];
    for (let i = 0; i < a.values.length; i++) {
      const x = Math.fround(a.values[i]), y = Math.fround(b.values[i]);
      if (x === y) continue;
      differing++;
      const rel = Math.abs(x - y) / Math.max(Math.abs(x), 1e-12);
      if (rel > worst) worst = rel;
      if (!first) first = `${a.tag}[${i + 1}] t=${a.t}: ref ${x}, ours ${y}`;
    }
  }
  return { differing, worst, note: first };
}

async function main() {
  const args = parseArgs(process.argv);
  fs.mkdirSync(args.work, { recursive: true });
  const kinds = ["age", "trace", "chemical"];
  const cases = [];
  for (let s = 0; s < args.count; s++) {
    const seed = args.seed + s;
    for (const kind of kinds) {
      const file = path.join(args.work, `random_${seed}_${kind}.inp`);
      fs.writeFileSync(file, randomNetwork(seed, kind));
      cases.push({ name: `${seed}.${kind}`, network: file, duration: "own", quality: "own", expect: "ok", kind });
    }
  }
  const caseFile = path.join(args.work, "cases.txt");
  fs.writeFileSync(caseFile, cases.map((c) => [c.name, c.network, c.duration, c.quality, c.expect].join("\t")).join("\n") + "\n");
  const refTrace = path.join(args.work, "reference.trace"), ourTrace = path.join(args.work, "engine.trace");
  await traceCases(cases, refTrace);
  execFileSync(args.tracer, [args.library, caseFile, ourTrace], { stdio: "inherit" });
  const ref = readQualityBlocks(refTrace), ours = readQualityBlocks(ourTrace);
  const counts = Object.fromEntries(kinds.map((k) => [k, 0]));
  for (const c of cases) {
    const r = compareCase(ref.get(c.name), ours.get(c.name));
    if (r.differing > 0) {
      counts[c.kind]++;
      console.log(`DIFF ${c.name}: ${r.differing} value(s), worst relative ${r.worst}; first ${r.note}`);
    } else if (!args.keep) {
      fs.rmSync(c.network);
    }
  }
  console.log(`differing runs of ${args.count} per kind: ` + kinds.map((k) => `${k} ${counts[k]}`).join(", "));
  process.exitCode = Object.values(counts).some((n) => n > 0) ? 1 : 0;
}

await main();
