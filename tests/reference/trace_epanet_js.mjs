// Reference trace producer: runs the cases of a case file through epanet-js
// (EPANET 2.3.5 as WebAssembly) in one Node process and writes the trace
// format of trace_format.md. Usage: node trace_epanet_js.mjs <cases> <trace>
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { Workspace, Project } from "epanet-js";

// Published toolkit codes (EPANET 2 toolkit reference).
const EN = {
  NODECOUNT: 0, LINKCOUNT: 2, DURATION: 0,
  HEAD: 10, PRESSURE: 11, DEMAND: 9, TANKLEVEL: 8, TANKVOLUME: 24, QUALITY: 12, FLOW: 8, LINKQUAL: 14, SETTING: 12,
  SOURCEQUAL: 5, SOURCEPAT: 6, SOURCETYPE: 7,
  TANK: 2, CHEM: 1, AGE: 2, TRACE: 3, MASS: 1,
};

export function readCases(text) {
  const cases = [];
  for (const raw of text.split(/\r?\n/)) {
    const line = raw.trim();
    if (line === "" || line.startsWith("#")) continue;
    const f = line.split("\t");
    if (f.length !== 5) throw new Error(`bad case line (want 5 tab-separated fields): ${line}`);
    const [name, network, duration, quality, expect] = f;
    cases.push({ name, network, duration, quality, expect });
  }
  return cases;
}

// The nodes that inject in the contaminant treatment (1-based, distinct).
export function contaminantNodes(nodeCount) {
  const picks = [Math.ceil(nodeCount / 4), Math.ceil(nodeCount / 2), Math.ceil((3 * nodeCount) / 4)];
  return [...new Set(picks.map((i) => Math.min(Math.max(i, 1), nodeCount)))];
}

// Pattern "Contam": hourly multipliers 0, except 1 from hour 2 to hour 7.
export function contaminantPattern(durationS) {
  const values = new Array(Math.floor(durationS / 3600) + 1).fill(0);
  for (let k = 2; k <= 7 && k < values.length; k++) values[k] = 1;
  return values;
}

class CaseFailed extends Error {
  constructor(call, code) { super(`${call} failed with ${code}`); this.call = call; this.code = code; }
}

// Runs one toolkit call; an EPANET error (thrown as "EPANET Error NNN") or
// any other failure ends the case with the call's name and code.
function call(name, fn) {
  try {
    return fn();
  } catch (e) {
    const m = /EPANET Error (\d+)/.exec(String(e && e.message));
    throw new CaseFailed(name, m ? Number(m[1]) : -1);
  }
}

class TraceWriter {
  constructor(file) { this.fd = fs.openSync(file, "w"); this.parts = []; this.size = 0; }
  line(s) {
    this.parts.push(s, "\n");
    this.size += s.length + 1;
    if (this.size > 1 << 20) this.flush();
  }
  flush() { if (this.parts.length) fs.writeSync(this.fd, this.parts.join("")); this.parts = []; this.size = 0; }
  close() { this.flush(); fs.closeSync(this.fd); }
}

function valuesLine(label, count, get) {
  const v = new Array(count);
  const what = label === "flow" || label === "linkquality" || label === "qflow" || label === "qsetting" ? "getlinkvalue" : "getnodevalue";
  call(what, () => { for (let i = 0; i < count; i++) v[i] = String(get(i + 1)); });
  return count ? `${label} ${v.join(" ")}` : label;
}

function runCase(ws, c, out) {
  const project = new Project(ws);
  let attempted = false;
  try {
    // The network goes into the workspace's own file system under a fixed
    // name; a file missing there would crash the module instead of giving 302.
    let text;
    try { text = fs.readFileSync(c.network, "latin1"); } catch { throw new CaseFailed("open", 302); }
    ws.writeFile("case.inp", text);
    attempted = true;
    call("open", () => project.open("case.inp", "case.rpt", ""));

    const n = call("getcount", () => project.getCount(EN.NODECOUNT));
    const m = call("getcount", () => project.getCount(EN.LINKCOUNT));
    const nodeIds = [], types = [], tanks = [], linkIds = [];
    for (let i = 1; i <= n; i++) {
      nodeIds.push(call("getnodeid", () => project.getNodeId(i)));
      const type = call("getnodetype", () => project.getNodeType(i));
      types.push(type);
      if (type === EN.TANK) tanks.push(i);
    }
    for (let j = 1; j <= m; j++) linkIds.push(call("getlinkid", () => project.getLinkId(j)));
    out.line(`nodes ${n}${n ? " " + nodeIds.join(" ") : ""}`);
    out.line(`types${types.map((t) => " " + t).join("")}`);
    out.line(`links ${m}${m ? " " + linkIds.join(" ") : ""}`);

    if (c.duration !== "own") {
      if (!/^\d+$/.test(c.duration)) throw new Error(`${c.name}: bad duration '${c.duration}'`);
      call("settimeparam", () => project.setTimeParameter(EN.DURATION, Number(c.duration)));
    }
    const withQuality = c.quality !== "none";

    call("openH", () => project.openH());
    call("initH", () => project.initH(withQuality ? 1 : 0));
    for (;;) {
      const t = call("runH", () => project.runH());
      const head = valuesLine("head", n, (i) => project.getNodeValue(i, EN.HEAD));
      const pressure = valuesLine("pressure", n, (i) => project.getNodeValue(i, EN.PRESSURE));
      const demand = valuesLine("demand", n, (i) => project.getNodeValue(i, EN.DEMAND));
      const level = valuesLine("level", tanks.length, (k) => project.getNodeValue(tanks[k - 1], EN.TANKLEVEL));
      const volume = valuesLine("volume", tanks.length, (k) => project.getNodeValue(tanks[k - 1], EN.TANKVOLUME));
      const flow = valuesLine("flow", m, (j) => project.getLinkValue(j, EN.FLOW));
      const tstep = call("nextH", () => project.nextH());
      out.line(`H ${t} ${tstep}`);
      out.line(head); out.line(pressure); out.line(demand); out.line(level); out.line(volume); out.line(flow);
      if (tstep <= 0) break;
    }
    call("closeH", () => project.closeH());

    if (withQuality) {
      const durationS = call("gettimeparam", () => project.getTimeParameter(EN.DURATION));
      const booster = c.quality.startsWith("booster:") ? c.quality.slice(8) : null;
      if (c.quality === "contam" || booster !== null) {
        call("setqualtype", () => project.setQualityType(EN.CHEM, "Contaminant", "mg/L", ""));
      } else if (c.quality === "age") {
        call("setqualtype", () => project.setQualityType(EN.AGE, "", "", ""));
      } else if (c.quality.startsWith("trace:")) {
        call("setqualtype", () => project.setQualityType(EN.TRACE, "", "", c.quality.slice(6)));
      } else if (c.quality !== "own") {
        throw new Error(`unknown quality setup: ${c.quality}`);
      }
      call("openQ", () => project.openQ());
      if (c.quality === "contam" || booster !== null) {
        call("addpattern", () => project.addPattern("Contam"));
        const pat = call("getpatternindex", () => project.getPatternIndex("Contam"));
        call("setpattern", () => project.setPattern(pat, contaminantPattern(durationS)));
        const injecting = new Set(booster !== null ? [nodeIds.indexOf(booster) + 1] : contaminantNodes(n));
        for (let i = 1; i <= n; i++) {
          call("setnodevalue", () => project.setNodeValue(i, EN.SOURCEPAT, pat));
          call("setnodevalue", () => project.setNodeValue(i, EN.SOURCETYPE, EN.MASS));
          call("setnodevalue", () => project.setNodeValue(i, EN.SOURCEQUAL, injecting.has(i) ? 100 : 0));
        }
      }
      call("initQ", () => project.initQ(0));
      for (;;) {
        const t = call("runQ", () => project.runQ());
        const quality = valuesLine("quality", n, (i) => project.getNodeValue(i, EN.QUALITY));
        const linkQuality = valuesLine("linkquality", m, (j) => project.getLinkValue(j, EN.LINKQUAL));
        // The hydraulics a caller reads during the quality run.
        const qHead = valuesLine("qhead", n, (i) => project.getNodeValue(i, EN.HEAD));
        const qDemand = valuesLine("qdemand", n, (i) => project.getNodeValue(i, EN.DEMAND));
        const qFlow = valuesLine("qflow", m, (j) => project.getLinkValue(j, EN.FLOW));
        const qSetting = valuesLine("qsetting", m, (j) => project.getLinkValue(j, EN.SETTING));
        const tstep = call("nextQ", () => project.nextQ());
        out.line(`Q ${t} ${tstep}`);
        out.line(quality);
        out.line(linkQuality);
        out.line(qHead);
        out.line(qDemand);
        out.line(qFlow);
        out.line(qSetting);
        if (tstep <= 0) break;
      }
      call("closeQ", () => project.closeQ());
    }
  } catch (e) {
    if (!(e instanceof CaseFailed)) throw e;
    out.line(`error ${e.call} ${e.code}`);
  } finally {
    // Closed even after a failed open, which leaves the report file open.
    if (attempted) {
      try { project.close(); } catch { /* the case already ended with its error */ }
    }
  }
}

export async function traceCases(cases, traceFile) {
  const ws = new Workspace();
  await ws.loadModule();
  const out = new TraceWriter(traceFile);
  const log = console.log, warn = console.warn;
  try {
    for (const c of cases) {
      // epanet-js prints each warning (codes below 100) on the console;
      // they are summed up per case instead of flooding the test log.
      const warnings = [];
      console.log = console.warn = (...a) => warnings.push(a.join(" "));
      try {
        out.line(`case ${c.name} ${c.expect}`);
        runCase(ws, c, out);
        out.line("end");
      } finally {
        console.log = log;
        console.warn = warn;
      }
      if (warnings.length) {
        console.error(`${c.name}: epanet-js gave ${warnings.length} warning(s), the first: ${warnings[0]}`);
      }
    }
  } finally {
    console.log = log;
    console.warn = warn;
    out.close();
  }
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  if (process.argv.length !== 4) {
    console.error("usage: node trace_epanet_js.mjs <case-file> <trace-file>");
    process.exit(2);
  }
  await traceCases(readCases(fs.readFileSync(process.argv[2], "utf8")), process.argv[3]);
}
