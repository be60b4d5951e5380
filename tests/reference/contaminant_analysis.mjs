// Contaminant intrusion end to end: Velmocode's single analysis in stress
// mode 4 on our engine (velmo analyse) against the same analysis on
// epanet-js. Each scenario's toolkit calls (probe run, scenario run with the
// demand removal, quality run with the "Contam" mass boosters) are replayed
// on epanet-js in Velmocode's order, and the values Velmocode reads are
// streamed to contaminant_results, which writes the result files with
// Velmocode's own metric and result-file code. Every line of every result
// file must agree at 1e-4 relative (or within the printed last digit).
// Usage: node contaminant_analysis.mjs --network NET --velmo EXE --tool EXE
//          --work DIR [--jobs N] [--options "VELMO OPTIONS"] [--plant demand|window]
// (--plant: a fault on the epanet-js side only, demands 0.1 % high or the
//  failure an hour late; passes only when the comparison catches it)
// (a worker: --worker 1 --network NET --tool EXE --params FILE --first R
//  --last R --out DIR, runs R..R of the analysis)
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { spawn, spawnSync } from "node:child_process";
import { fileURLToPath } from "node:url";

// Published toolkit codes (EPANET 2 toolkit reference).
const EN = {
  NODECOUNT: 0, DURATION: 0, BASEDEMAND: 1, SOURCEQUAL: 5, SOURCEPAT: 6, SOURCETYPE: 7,
  DEMAND: 9, PRESSURE: 11, QUALITY: 12, CHEM: 1, MASS: 1, SP_GRAVITY: 12, PRESS_UNITS: 25,
};

const RESULT_FILES = [
  "StressMags.txt", "FailureDur_pressure.txt", "FailureDur_quality.txt", "TotalDemand.txt",
  "FailureStatus_pipes.txt", "FailureStatus_demandnodes.txt", "FailureStatus_contamnodes.txt",
  "FailureStatus_pumps.txt", "PFailPeriodDemand.txt", "QFailPeriodDemand.txt",
  "AffectedVolP.txt", "AffectedVolS.txt", "AffectedVolQ.txt", "EndTime.txt", "FailedSims.txt",
  "FailureStatus_RunsSaved.txt", "AffectedFracP.txt", "AffectedFracS.txt", "AffectedFracQ.txt",
];
const PARAMETER_FILES = ["SimDuration.txt", "SystemFailStart.txt", "SystemFailDur.txt",
                         "ContamRate.txt", "LimContam.txt", "LimPressure.txt"];
const TOLERANCE = 1e-4;
const SELF = fileURLToPath(import.meta.url);

function parseArgs(argv) {
  const args = {};
  for (let i = 0; i < argv.length; i += 2) {
    if (!argv[i].startsWith("--") || i + 1 >= argv.length) throw new Error(`bad argument ${argv[i]}`);
    args[argv[i].slice(2)] = argv[i + 1];
  }
  return args;
}

async function loadEpanet() {
  try {
    return await import("epanet-js");
  } catch (e) {
    console.error(`the reference simulator is not installed (run scripts/setup.sh): ${e.message}`);
    process.exit(1);
  }
}

// ---- The worker: Velmocode's scenario sequence on epanet-js ----------------

// The per-period tables, kept across the worker's scenarios as Velmocode
// keeps them across an analysis: each run overwrites rows from 0 upward.
function newTables(capacity, n) {
  const cells = capacity * n;
  return {
    capacity, n, count: 0,
    times: new Int32Array(capacity), lengths: new Int32Array(capacity),
    probePressure: new Float32Array(cells), probeDemand: new Float32Array(cells),
    pressure: new Float32Array(cells), quality: new Float32Array(cells),
    keep: new Int32Array(n).fill(1),
  };
}

class Replay {
  constructor(ws, project, p) {
    this.ws = ws;
    this.pr = project;
    this.p = p;
    this.durationS = 3600 * p.simDuration;
  }

  openRun(saveFlag) {
    const pr = this.pr;
    pr.open("net.inp", "net.rpt", "");
    pr.setTimeParameter(EN.DURATION, this.durationS);
    pr.openH();
    pr.initH(saveFlag);
  }

  // Periods until no next step or capacity - 1 periods; the values are read
  // and the stresses applied between runH (runQ) and nextH (nextQ).
  periodLoop(T, quality, atPeriod) {
    const pr = this.pr;
    let k = 0, step = 0, previous = 0;
    do {
      const t = quality ? pr.runQ() : pr.runH();
      T.lengths[k] = previous;
      T.times[k] = t;
      atPeriod(k);
      step = quality ? pr.nextQ() : pr.nextH();
      previous = step;
      ++k;
    } while (k < T.capacity - 1 && step > 0);
    T.lengths[0] = 0;
    T.count = k;
    return T.times[k - 1];
  }

  readRow(table, T, k, code) {
    const row = k * T.n;
    for (let j = 0; j < T.n; j++) table[row + j] = this.pr.getNodeValue(j + 1, code);
  }

  isFailureStart(T, k) {
    const t = T.times[k];
    if (this.p.failStart === 0) return t === 0;
    const start = 3600 * this.p.failStart;
    return this.p.failStart > 0 && t >= start && (k === 0 || T.times[k - 1] < start);
  }

  demandRemoval(T, k) {
    const end = 3600 * (this.p.failStart + this.p.failDur);
    const ends = T.times[k] >= end && (k === 0 || T.times[k - 1] < end);
    const starts = this.isFailureStart(T, k);
    for (let i = 0; i < T.n; i++) {
      if (T.keep[i] !== 0) continue;
      if (starts) this.pr.setNodeValue(i + 1, EN.BASEDEMAND, 0);
    }
    for (let i = 0; i < T.n; i++) {
      if (T.keep[i] !== 0) continue;
      if (ends) this.pr.setNodeValue(i + 1, EN.BASEDEMAND, this.p.baseDemand[i]);
    }
  }

  // One scenario; contaminated: 0-based node or -1. Returns endTime and
  // probeEndTime; T holds the tables as Velmocode would.
  scenario(T, contaminated) {
    const pr = this.pr;
    this.openRun(0);
    let failurePeriod = -1;
    const probeEnd = this.periodLoop(T, false, (k) => {
      this.readRow(T.probePressure, T, k, EN.PRESSURE);
      this.readRow(T.probeDemand, T, k, EN.DEMAND);
      if (this.p.demandScale) scaleRow(T.probeDemand, T, k, this.p.demandScale);
      if (failurePeriod < 0 && this.isFailureStart(T, k)) failurePeriod = k;
    });
    pr.closeH();
    pr.close();
    T.probeDemand.fill(0, T.count * T.n);
    T.probePressure.fill(0, T.count * T.n);

    T.keep.fill(1);
    if (failurePeriod >= 0) {
      const row = failurePeriod * T.n;
      for (let j = 0; j < T.n; j++)
        if (T.probePressure[row + j] < 0 && T.probeDemand[row + j] > 0) T.keep[j] = 0;
    }

    this.openRun(1);
    const scenarioEnd = this.periodLoop(T, false, (k) => {
      this.readRow(T.pressure, T, k, EN.PRESSURE);
      this.demandRemoval(T, k);
    });
    pr.closeH();
    const scenarioCount = T.count;
    let endTime = scenarioEnd;
    if (scenarioEnd >= this.durationS) {
      pr.setQualityType(EN.CHEM, "Contaminant", "mg/L", "");
      pr.openQ();
      pr.addPattern("Contam");
      const pattern = pr.getPatternIndex("Contam");
      pr.setPattern(pattern, this.p.multipliers);
      for (let i = 0; i < T.n; i++) {
        pr.setNodeValue(i + 1, EN.SOURCEPAT, pattern);
        pr.setNodeValue(i + 1, EN.SOURCETYPE, EN.MASS);
        pr.setNodeValue(i + 1, EN.SOURCEQUAL, i === contaminated ? this.p.contamRate : 0);
      }
      pr.initQ(0);
      endTime = this.periodLoop(T, true, (k) => {
        this.readRow(T.quality, T, k, EN.QUALITY);
        this.demandRemoval(T, k);
      });
      pr.closeQ();
      if (T.count > scenarioCount) this.p.longerQualityRuns++;
    } else {
      T.quality.fill(0);
    }
    pr.close();
    return { endTime, probeEnd };
  }
}

function scaleRow(table, T, k, factor) {
  for (let j = k * T.n; j < (k + 1) * T.n; j++) table[j] *= factor;
}

// Multipliers for simDuration + 1 hourly positions: 1 over the failure window.
function contaminantMultipliers(p) {
  const values = new Array(p.simDuration + 1).fill(0);
  for (let k = Math.max(p.failStart, 0); k <= p.failStart + p.failDur - 1 && k < values.length; k++)
    values[k] = 1;
  return values;
}

function int32s(values) { return Buffer.from(Int32Array.from(values).buffer); }

async function runWorker(a) {
  const { Workspace, Project } = await loadEpanet();
  const params = JSON.parse(fs.readFileSync(a.params, "utf8"));
  const ws = new Workspace();
  await ws.loadModule();
  ws.writeFile("net.inp", fs.readFileSync(a.network, "latin1"));
  const pr = new Project(ws);
  let warnings = 0;
  console.log = console.warn = () => { warnings++; };

  // The inventory Velmocode takes from its first pass over the network.
  pr.open("net.inp", "net.rpt", "");
  const n = pr.getCount(EN.NODECOUNT);
  const baseDemand = [];
  for (let i = 1; i <= n; i++) baseDemand.push(Math.fround(pr.getNodeValue(i, EN.BASEDEMAND)));
  const flowUnits = pr.getFlowUnits();
  const pressureUnits = Math.round(Math.fround(pr.getOption(EN.PRESS_UNITS)));
  let gravity = Math.fround(pr.getOption(EN.SP_GRAVITY));
  if (!(gravity > 0)) gravity = 1;
  // The sizing run: the period count of the hydraulics bounds every run
  // at twice as many periods (the single analysis's capacity).
  pr.setTimeParameter(EN.DURATION, 3600 * params.simDuration);
  pr.openH();
  pr.initH(1);
  let periods = 0;
  for (;;) { pr.runH(); periods++; if (pr.nextH() <= 0) break; }
  pr.closeH();
  pr.close();

  const p = { ...params, baseDemand, longerQualityRuns: 0 };
  p.multipliers = contaminantMultipliers(p);
  const T = newTables(2 * periods, n);
  const replay = new Replay(ws, pr, p);

  fs.mkdirSync(a.out, { recursive: true });
  const tool = spawn(a.tool, [a.out], { stdio: ["pipe", "inherit", "inherit"] });
  const toolDone = new Promise((resolve) => tool.on("close", resolve));
  const send = async (buffer) => {
    if (!tool.stdin.write(buffer)) await new Promise((r) => tool.stdin.once("drain", r));
  };
  const header = Buffer.alloc(28);
  header.writeInt32LE(n, 0);
  header.writeInt32LE(flowUnits, 4);
  header.writeInt32LE(pressureUnits >= 0 && pressureUnits <= 4 ? pressureUnits : -1, 8);
  header.writeFloatLE(gravity, 12);
  header.writeFloatLE(params.requiredPressure, 16);
  header.writeFloatLE(params.limContam, 20);
  header.writeInt32LE(params.simDuration, 24);
  await send(Buffer.concat([header, Buffer.from(Float32Array.from(baseDemand).buffer)]));

  for (let run = Number(a.first); run <= Number(a.last); run++) {
    const contaminated = run - 1;  // run 0 is the unstressed run
    const { endTime, probeEnd } = replay.scenario(T, contaminated);
    const report = path.join(a.out, `run_${run}.rpt`);
    fs.writeFileSync(report, ws.readFile("net.rpt"));
    const cells = T.count * n;
    const reportBytes = Buffer.from(report, "utf8");
    await send(Buffer.concat([
      int32s([run, contaminated, T.count, endTime, probeEnd, reportBytes.length]), reportBytes,
      Buffer.from(T.lengths.slice(0, T.count).buffer),
      Buffer.from(T.pressure.slice(0, cells).buffer),
      Buffer.from(T.probeDemand.slice(0, cells).buffer),
      Buffer.from(T.quality.slice(0, cells).buffer),
    ]));
  }
  await send(int32s([-1]));
  tool.stdin.end();
  const code = await toolDone;
  if (p.longerQualityRuns)
    process.stderr.write(`${p.longerQualityRuns} quality run(s) had more periods than their hydraulics\n`);
  if (warnings) process.stderr.write(`runs ${a.first}-${a.last}: epanet-js gave ${warnings} warning line(s)\n`);
  process.exit(code === 0 ? 0 : 1);
}

// ---- The driver ------------------------------------------------------------

function readValue(folder, name) {
  return Number(fs.readFileSync(path.join(folder, name), "utf8").trim());
}

// Numbers of one line against the other's: equal within TOLERANCE relative,
// or within half a unit of the last printed digit of the two.
function lineDifference(a, b) {
  const x = a.trim().split(/\s+/), y = b.trim().split(/\s+/);
  if (x.length !== y.length) return Infinity;
  let worst = 0;
  for (let i = 0; i < x.length; i++) {
    const u = Number(x[i]), v = Number(y[i]);
    if (Number.isNaN(u) || Number.isNaN(v)) { if (x[i] !== y[i]) return Infinity; continue; }
    const diff = Math.abs(u - v);
    if (diff === 0) continue;
    const decimals = Math.max((x[i].split(".")[1] || "").length, (y[i].split(".")[1] || "").length);
    if (diff <= 0.5 * 10 ** -decimals * (1 + 1e-9)) continue;
    worst = Math.max(worst, diff / Math.max(Math.abs(u), Math.abs(v)));
  }
  return worst;
}

export function compareFolders(ours, reference, files) {
  let ok = true;
  for (const name of files) {
    const a = fs.readFileSync(path.join(ours, name), "utf8").split("\n");
    const b = fs.readFileSync(path.join(reference, name), "utf8").split("\n");
    if (a.length !== b.length) {
      console.log(`${name}: ${a.length - 1} lines on our engine, ${b.length - 1} on epanet-js`);
      ok = false;
      continue;
    }
    let worst = 0, worstLine = -1, over = 0;
    for (let i = 0; i < a.length; i++) {
      const d = lineDifference(a[i], b[i]);
      if (d > TOLERANCE) over++;
      if (d > worst) { worst = d; worstLine = i; }
    }
    const where = worstLine < 0 ? "identical" :
      `worst ${worst.toExponential(2)} at line ${worstLine + 1}: "${a[worstLine]}" vs "${b[worstLine]}"`;
    console.log(`${name}: ${a.length - 1} lines, ${over} over ${TOLERANCE}; ${where}`);
    if (over) ok = false;
  }
  return ok;
}

function runChild(exe, args) {
  return new Promise((resolve) => {
    const child = spawn(exe, args, { stdio: ["ignore", "inherit", "inherit"] });
    child.on("close", resolve);
  });
}

async function runDriver(a) {
  for (const k of ["network", "velmo", "tool", "work"])
    if (!a[k]) throw new Error(`missing --${k}`);
  fs.rmSync(a.work, { recursive: true, force: true });
  fs.mkdirSync(a.work, { recursive: true });
  const ours = path.join(a.work, "engine");
  const run = (args) => spawnSync(a.velmo, args, { encoding: "utf8", maxBuffer: 64 << 20 });
  const failed = (what, r) => {
    console.error(`velmo ${what} failed (${r.status}):\n${r.stdout}\n${r.stderr}`);
    process.exit(1);
  };
  // The analysis parameters as Velmocode writes them for this analysis.
  const inputs = path.join(a.work, "inputs");
  // --options: further analysis options of velmo, for both commands.
  const options = a.options ? a.options.split(/\s+/).filter(Boolean) : [];
  const saved = run(["save-inputs", "--stress", "contaminant", ...options, "--out", inputs]);
  if (saved.status !== 0) failed("save-inputs", saved);
  const params = {
    simDuration: readValue(inputs, "SimDuration.txt"),
    failStart: readValue(inputs, "SystemFailStart.txt"),
    failDur: readValue(inputs, "SystemFailDur.txt"),
    contamRate: readValue(inputs, "ContamRate.txt"),
    limContam: Math.fround(readValue(inputs, "LimContam.txt")),
    requiredPressure: Math.fround(readValue(inputs, "LimPressure.txt")),
  };
  // The comparison's own check, a fault planted on the epanet-js side only:
  // demands read 0.1 % high, or the contamination window an hour late.
  if (a.plant === "window") params.failStart += 1;
  else if (a.plant === "demand") params.demandScale = 1.001;
  else if (a.plant) throw new Error(`unknown --plant ${a.plant}`);

  // Our engine's analysis runs beside the epanet-js workers.
  const started = Date.now();
  let engineSeconds = 0;
  const velmo = new Promise((resolve) => {
    const child = spawn(a.velmo, ["analyse", a.network, "--stress", "contaminant", ...options, "--out", ours],
                        { stdio: ["ignore", "pipe", "pipe"] });
    let log = "";
    child.stdout.on("data", (d) => { log += d; });
    child.stderr.on("data", (d) => { log += d; });
    child.on("close", (status) => {
      engineSeconds = (Date.now() - started) / 1000;
      resolve({ status, stdout: log, stderr: "" });
    });
  });
  const paramsFile = path.join(a.work, "params.json");
  fs.writeFileSync(paramsFile, JSON.stringify(params));
  const { Workspace, Project } = await loadEpanet();
  const ws = new Workspace();
  await ws.loadModule();
  ws.writeFile("net.inp", fs.readFileSync(a.network, "latin1"));
  const project = new Project(ws);
  project.open("net.inp", "net.rpt", "");
  const runs = project.getCount(EN.NODECOUNT) + 1;
  project.close();
  const jobs = Math.max(1, Math.min(Number(a.jobs || Math.min(8, os.cpus().length)), runs));
  const chunks = [];
  for (let j = 0; j < jobs; j++) {
    const first = Math.floor((j * runs) / jobs), last = Math.floor(((j + 1) * runs) / jobs) - 1;
    if (last >= first) chunks.push({ first, last, out: path.join(a.work, `part_${j}`) });
  }
  const refStarted = Date.now();
  const codes = await Promise.all(chunks.map((c) => runChild(process.execPath, [
    SELF, "--worker", "1", "--network", a.network, "--tool", a.tool, "--params", paramsFile,
    "--first", String(c.first), "--last", String(c.last), "--out", c.out])));
  if (codes.some((c) => c !== 0)) {
    console.error("a reference worker failed");
    process.exit(1);
  }
  const refSeconds = (Date.now() - refStarted) / 1000;
  const engine = await velmo;
  if (engine.status !== 0) failed("analyse", engine);
  for (const name of PARAMETER_FILES) {
    if (fs.readFileSync(path.join(inputs, name), "utf8") !== fs.readFileSync(path.join(ours, name), "utf8")) {
      console.error(`${name} of velmo analyse differs from that of velmo save-inputs`);
      process.exit(1);
    }
  }

  const reference = path.join(a.work, "epanet-js");
  fs.mkdirSync(reference);
  for (const name of RESULT_FILES)
    fs.writeFileSync(path.join(reference, name),
                     chunks.map((c) => fs.readFileSync(path.join(c.out, name), "utf8")).join(""));
  console.log(`${path.basename(a.network)}: ${runs} scenarios; our engine (velmo analyse) ` +
              `${engineSeconds.toFixed(1)} s, epanet-js ${refSeconds.toFixed(1)} s on ${chunks.length} process(es)`);
  const ok = compareFolders(ours, reference, RESULT_FILES);
  console.log(ok ? "result files agree" : "result files DIFFER");
  if (a.plant) {
    console.log(ok ? "the planted difference was NOT caught" : "the planted difference was caught");
    process.exit(ok ? 1 : 0);
  }
  process.exit(ok ? 0 : 1);
}

const args = parseArgs(process.argv.slice(2));
if (args.worker) await runWorker(args);
else await runDriver(args);
