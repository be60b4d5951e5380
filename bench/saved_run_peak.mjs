// Reference side of saved_run_peak: the same saving hydraulic run and
// quality run on epanet-js (EPANET 2.3.5 as WebAssembly), printing how much
// the process's resident memory and its array buffers (the WebAssembly heap
// and the in-memory file system that holds EPANET's hydraulics file) grew.
// Usage: node saved_run_peak.mjs <network.inp> [hours] [hydraulic step s]
import path from "node:path";
import fs from "node:fs";
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, "..", "tests", "reference", "package.json"));
const { Workspace, Project } = require("epanet-js");

const [network, hoursArg, stepArg] = process.argv.slice(2);
const hours = Number(hoursArg ?? 168), step = Number(stepArg ?? 300);
const DURATION = 0, HYDSTEP = 1, QUALSTEP = 2, PATTERNSTEP = 3, REPORTSTEP = 5;

const ws = new Workspace();
await ws.loadModule();
ws.writeFile("net.inp", fs.readFileSync(network, "utf8"));
const p = new Project(ws);
global.gc?.();
const start = process.memoryUsage();
let peakRss = start.rss, peakBuffers = start.arrayBuffers;
const sample = () => {
  const m = process.memoryUsage();
  peakRss = Math.max(peakRss, m.rss);
  peakBuffers = Math.max(peakBuffers, m.arrayBuffers);
};
p.open("net.inp", "net.rpt", "");
p.setTimeParameter(DURATION, hours * 3600);
p.setTimeParameter(HYDSTEP, step);
p.setTimeParameter(PATTERNSTEP, 3600);
p.setTimeParameter(REPORTSTEP, 3600);
p.setTimeParameter(QUALSTEP, step);
p.openH();
p.initH(1);
let tstep, periods = 0;
do {
  p.runH();
  tstep = p.nextH();
  ++periods;
  if (periods % 64 === 0) sample();
} while (tstep > 0);
p.closeH();
sample();
p.openQ();
p.initQ(0);
do {
  p.runQ();
  tstep = p.nextQ();
} while (tstep > 0);
sample();
const quality = p.getNodeValue(1, 12);
p.closeQ();
p.close();
const kib = (b) => Math.round(b / 1024);
console.log(`${network}, ${hours} h at ${step} s: ${periods} periods, quality at node 1 ${quality.toPrecision(6)}; ` +
            `resident +${kib(peakRss - start.rss)} KiB, array buffers +${kib(peakBuffers - start.arrayBuffers)} KiB ` +
            `(wasm heap ${kib(ws.instance?.HEAP8?.length ?? 0)} KiB)`);
