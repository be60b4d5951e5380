// Reference side of engine_bench: times the same loops on epanet-js
// (EPANET 2.3.5 as WebAssembly) in one Node process and prints one line per
// job: "<job> <ms per run> <runs> <periods per run> <page faults per run>
// <system CPU ms per run>" (faults minor + major, from process.resourceUsage()).
// Usage: node bench_epanet_js.mjs <min seconds per job> <pipe scenarios> <job>...
// where a job is <kind>:<network path>, kind "hydraulics" (openH, initH(0),
// the runH/nextH loop, closeH) or "quality" (the runQ/nextQ loop of the
// contaminant treatment after one saved hydraulic run) or
// "hydraulics+quality" (a saving hydraulic run, initH(1), then that loop), or
// "open" (parsing alone: open and close), or "pipe_analysis" (per scenario:
// open, one of the first <pipe scenarios> links closed from hour 6 to hour
// 18 of the run, close; times per scenario), or "memory" (alone in its
// process: the network for 168 h at 5 min hydraulic and quality steps,
// hydraulics saved, then its own quality; prints the peak resident kB of the
// process after open and after the run, VmHWM).
// Every other run is 24 h;
// the network is parsed once per job, outside the timing (but for "open"
// and "pipe_analysis").
import path from "node:path";
import fs from "node:fs";
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";
import { performance } from "node:perf_hooks";

const here = path.dirname(fileURLToPath(import.meta.url));
// epanet-js is installed (pinned) with the reference test.
const require = createRequire(path.join(here, "..", "tests", "reference", "package.json"));
const { Workspace, Project } = require("epanet-js");

const DURATION = 0, HYDSTEP = 1, QUALSTEP = 2, STATUS = 11, LINKCOUNT = 2;

// Both loops return their number of periods.
function hydraulicRun(p, saveFlag) {
  p.openH();
  p.initH(saveFlag);
  let tstep, periods = 0;
  do {
    p.runH();
    tstep = p.nextH();
    periods++;
  } while (tstep > 0);
  p.closeH();
  return periods;
}

function qualityRun(p) {
  p.openQ();
  p.initQ(0);
  let tstep, periods = 0;
  do {
    p.runQ();
    tstep = p.nextQ();
    periods++;
  } while (tstep > 0);
  p.closeQ();
  return periods;
}

// The contaminant treatment Velmocode applies (tests/reference/trace_format.md).
function applyContaminant(p) {
  p.setQualityType(1, "Contaminant", "mg/L", "");
  p.openQ();
  p.addPattern("Contam");
  const pat = p.getPatternIndex("Contam");
  const values = new Array(25).fill(0);
  for (let k = 2; k <= 7; k++) values[k] = 1;
  p.setPattern(pat, values);
  const n = p.getCount(0);
  const picks = new Set([Math.ceil(n / 4), Math.ceil(n / 2), Math.ceil((3 * n) / 4)]);
  for (let i = 1; i <= n; i++) {
    p.setNodeValue(i, 6, pat);
    p.setNodeValue(i, 7, 1);
    p.setNodeValue(i, 5, picks.has(i) ? 100 : 0);
  }
  p.closeQ();
}

// The toolkit calls of a pipe-failure analysis, as engine_bench makes them:
// returns the number of scenarios run.
function pipeAnalysis(p, scenarios) {
  p.open("bench.inp", "bench.rpt", "");
  const n = Math.min(scenarios, p.getCount(LINKCOUNT));
  p.close();
  for (let k = 1; k <= n; k++) {
    p.open("bench.inp", "bench.rpt", "");
    p.setTimeParameter(DURATION, 86400);
    p.openH();
    p.initH(0);
    let t = 0, tstep;
    do {
      if (t >= 6 * 3600 && t < 18 * 3600) p.setLinkValue(k, STATUS, 0);
      t = p.runH();
      tstep = p.nextH();
    } while (tstep > 0);
    p.closeH();
    p.close();
  }
  return n;
}

// Peak resident kB of this process so far (Linux), else -1.
function peakResidentKb() {
  try {
    const m = /VmHWM:\s*(\d+)/.exec(fs.readFileSync("/proc/self/status", "latin1"));
    return m ? Number(m[1]) : -1;
  } catch {
    return -1;
  }
}

function memoryRun(ws, network) {
  const p = new Project(ws);
  ws.writeFile("bench.inp", fs.readFileSync(network, "latin1"));
  p.open("bench.inp", "bench.rpt", "");
  const opened = peakResidentKb();
  p.setTimeParameter(DURATION, 168 * 3600);
  p.setTimeParameter(HYDSTEP, 300);
  p.setTimeParameter(QUALSTEP, 300);
  hydraulicRun(p, 1);
  const periods = qualityRun(p);
  const peak = peakResidentKb();
  p.close();
  return `${opened} ${peak} ${periods}`;
}

function timeJob(ws, kind, network, minSeconds, scenarios) {
  const p = new Project(ws);
  ws.writeFile("bench.inp", fs.readFileSync(network, "latin1"));
  if (kind === "open") return timeLoop(() => { p.open("bench.inp", "bench.rpt", ""); p.close(); return 0; }, minSeconds);
  if (kind === "pipe_analysis") {
    const n = pipeAnalysis(p, scenarios);
    const r = timeLoop(() => { pipeAnalysis(p, scenarios); return 0; }, minSeconds);
    return { ...r, ms: r.ms / n, faults: r.faults / n, systemMs: r.systemMs / n };
  }
  p.open("bench.inp", "bench.rpt", "");
  p.setTimeParameter(DURATION, 86400);
  let once;
  if (kind === "hydraulics") {
    once = () => hydraulicRun(p, 0);
  } else if (kind === "quality") {
    hydraulicRun(p, 1);
    applyContaminant(p);
    once = () => qualityRun(p);
  } else if (kind === "hydraulics+quality") {
    hydraulicRun(p, 1);
    applyContaminant(p);
    once = () => { hydraulicRun(p, 1); return qualityRun(p); };
  } else {
    throw new Error(`unknown job kind ${kind}`);
  }
  const r = timeLoop(once, minSeconds);
  p.close();
  return r;
}

function timeLoop(once, minSeconds) {
  const periods = once(); // warm-up: the first run also compiles the hot WebAssembly paths
  let runs = 0;
  const before = process.resourceUsage();
  const start = performance.now();
  let elapsed = 0;
  while (runs < 3 || elapsed < minSeconds * 1000) {
    once();
    runs++;
    elapsed = performance.now() - start;
  }
  const after = process.resourceUsage();
  const faults = after.minorPageFault - before.minorPageFault + after.majorPageFault - before.majorPageFault;
  const systemMs = (after.systemCPUTime - before.systemCPUTime) / 1000; // from microseconds
  return { ms: elapsed / runs, runs, periods, faults: faults / runs, systemMs: systemMs / runs };
}

const [minSeconds, scenarios, ...jobs] = process.argv.slice(2);
const ws = new Workspace();
await ws.loadModule();
const log = console.log;
for (const job of jobs) {
  const colon = job.indexOf(":");
  const kind = job.slice(0, colon), network = job.slice(colon + 1);
  console.log = () => {}; // warnings of the runs
  let line;
  try {
    if (kind === "memory") {
      line = memoryRun(ws, network);
    } else {
      const r = timeJob(ws, kind, network, Number(minSeconds), Number(scenarios));
      line = `${job} ${r.ms.toFixed(4)} ${r.runs} ${r.periods} ${r.faults.toFixed(1)} ${r.systemMs.toFixed(4)}`;
    }
  } catch (e) {
    line = `${job} error ${String(e.message).replace(/\s+/g, "_")}`;
  } finally {
    console.log = log;
  }
  console.log(line);
}
