// Failed links held for their window, checked on the reference simulator
// (epanet-js, EPANET 2.3.5): the same sequence of toolkit calls that
// Velmocode makes around a failure window, on the stress fixtures.
//   - a pump with a speed pattern, closed alone, is reopened by the pattern;
//     closed with its pattern set to none it behaves as a pump without a
//     pattern that is closed, and the window's end restores the unstressed
//     pressures;
//   - controls that open a closed pipe reopen it unless their setting is 0;
//   - a rule that opens a closed pipe reopens it unless it is switched off;
//   - the pressure-units option (code 25) reports the PRESSURE line's unit.
// Usage: node failure_hold_check.mjs --fixtures DIR
import fs from "node:fs";
import path from "node:path";
import { Workspace, Project } from "epanet-js";

const EN = { PRESSURE: 11, STATUS: 11, LINKPATTERN: 15, PRESS_UNITS: 25, DURATION: 0 };
const START = 6 * 3600, END = 18 * 3600;

const args = process.argv.slice(2);
const fixtures = args[args.indexOf("--fixtures") + 1];
const ws = new Workspace();
await ws.loadModule();

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}`);
  if (!ok) failures++;
}

// One 24-hour run; atPeriod(project, t, prev) applies the stress between
// runH and nextH as Velmocode does. Returns [{t, p: pressure of node}].
function run(text, node, atPeriod) {
  const project = new Project(ws);
  ws.writeFile("hold.inp", text);
  project.open("hold.inp", "hold.rpt", "");
  project.setTimeParameter(EN.DURATION, 24 * 3600);
  const index = project.getNodeIndex(node);
  project.openH();
  project.initH(0);
  const out = [];
  let prev = -1, tstep = 0;
  do {
    const t = project.runH();
    out.push({ t, p: project.getNodeValue(index, EN.PRESSURE) });
    if (atPeriod) atPeriod(project, t, prev);
    prev = t;
    tstep = project.nextH();
  } while (tstep > 0);
  project.closeH();
  project.close();
  return out;
}

const starts = (t, prev) => t >= START && prev < START;
const ends = (t, prev) => t >= END && prev < END;
const inWindow = (t) => t > START && t <= END;       // a change shows from the next period
const afterWindow = (t) => t > END;
const near = (a, b) => Math.abs(a - b) <= 1e-4 * Math.max(1, Math.abs(b));
const same = (a, b, when) => a.every((x, i) => !when(x.t) || near(x.p, b[i].p));

// Pump with a speed pattern.
{
  const text = fs.readFileSync(path.join(fixtures, "pump_speed_pattern.inp"), "utf8");
  const noPattern = text.replace(/ PATTERN Speed/, "");
  const base = run(text, "J1");
  const closeOnly = run(text, "J1", (p, t, prev) => {
    const pump = p.getLinkIndex("PU1");
    if (starts(t, prev)) p.setLinkValue(pump, EN.STATUS, 0);
    if (ends(t, prev)) p.setLinkValue(pump, EN.STATUS, 1);
  });
  let pattern = -1;
  const held = run(text, "J1", (p, t, prev) => {
    const pump = p.getLinkIndex("PU1");
    if (starts(t, prev)) {
      pattern = p.getLinkValue(pump, EN.LINKPATTERN);
      p.setLinkValue(pump, EN.STATUS, 0);
      p.setLinkValue(pump, EN.LINKPATTERN, 0);
    }
    if (ends(t, prev)) {
      p.setLinkValue(pump, EN.STATUS, 1);
      p.setLinkValue(pump, EN.LINKPATTERN, pattern);
    }
  });
  const closedPump = run(noPattern, "J1", (p, t, prev) => {
    if (starts(t, prev)) p.setLinkValue(p.getLinkIndex("PU1"), EN.STATUS, 0);
  });
  check(pattern === 1, "pump speed pattern reads back as pattern 1");
  check(same(closeOnly, base, inWindow), "a pump closed alone is reopened by its speed pattern");
  check(same(held, closedPump, inWindow), "a pump held against its pattern behaves as a closed pump");
  check(!same(held, base, inWindow), "the held pump's window differs from the unstressed run");
  check(same(held, base, afterWindow), "the window's end restores the unstressed pressures");
  console.log(`     J1 at hour 7: unstressed ${base[7].p.toFixed(3)} m, held ${held[7].p.toFixed(3)} m`);
}

// Pipe with opening controls, and pipe with an opening rule.
function pipeCase(file, hold, unhold, label) {
  const text = fs.readFileSync(path.join(fixtures, file), "utf8");
  const base = run(text, "J1");
  const closedAlone = run(text, "J1", (p, t, prev) => {
    const pipe = p.getLinkIndex("P1");
    if (starts(t, prev)) p.setLinkValue(pipe, EN.STATUS, 0);
    if (ends(t, prev)) p.setLinkValue(pipe, EN.STATUS, 1);
  });
  const held = run(text, "J1", (p, t, prev) => {
    const pipe = p.getLinkIndex("P1");
    if (starts(t, prev)) { p.setLinkValue(pipe, EN.STATUS, 0); hold(p); }
    if (ends(t, prev)) { p.setLinkValue(pipe, EN.STATUS, 1); unhold(p); }
  });
  const reopened = closedAlone.some((x) => inWindow(x.t) && near(x.p, base[0].p));
  check(reopened, `${label}: the pipe closed alone is reopened inside the window`);
  check(held.every((x, i) => !inWindow(x.t) || x.p < base[i].p - 1.0),
        `${label}: held, the pipe stays closed for the whole window`);
  check(same(held, base, afterWindow), `${label}: the window's end restores the unstressed pressures`);
  console.log(`     J1 at hour 7: unstressed ${base[7].p.toFixed(3)} m, held ${held[7].p.toFixed(3)} m`);
}

{
  const saved = [];
  pipeCase("pipe_open_controls.inp",
    (p) => {
      for (let j = 1; j <= 2; j++) {
        const c = p.getControl(j);
        saved[j] = c;
        p.setControl(j, c.type, c.linkIndex, 0, c.nodeIndex, c.level);
      }
    },
    (p) => {
      for (let j = 1; j <= 2; j++) {
        const c = saved[j];
        p.setControl(j, c.type, c.linkIndex, c.setting, c.nodeIndex, c.level);
      }
    }, "opening controls");
  check(saved[1].setting > 0 && saved[2].setting > 0, "an OPEN control on a pipe reports a setting above 0");
}
pipeCase("pipe_open_rule.inp", (p) => p.setRuleEnabled(1, 0), (p) => p.setRuleEnabled(1, 1), "opening rule");
{
  const project = new Project(ws);
  ws.writeFile("rule.inp", fs.readFileSync(path.join(fixtures, "pipe_open_rule.inp"), "utf8"));
  project.open("rule.inp", "rule.rpt", "");
  const action = project.getThenAction(1, 1);
  check(action.linkIndex === project.getLinkIndex("P1") && action.status === 1,
        "the rule's THEN action names P1 with status 1 (open)");
  project.close();
}

// Pressure units: the option's code per PRESSURE line, and pressures in it.
{
  const text = fs.readFileSync(path.join(fixtures, "pipe_open_controls.inp"), "utf8");
  const metres = run(text, "J1")[0].p;
  const lines = { PSI: [0, 0.4333 / 0.3048], KPA: [1, 6.895 * 0.4333 / 0.3048], METERS: [2, 1],
                  BAR: [3, 0.068948 * 0.4333 / 0.3048], FEET: [4, 1 / 0.3048] };
  for (const [unit, [code, factor]] of Object.entries(lines)) {
    const withLine = text.replace("[OPTIONS]\n", `[OPTIONS]\n Pressure  ${unit}\n`);
    const project = new Project(ws);
    ws.writeFile("units.inp", withLine);
    project.open("units.inp", "units.rpt", "");
    const got = project.getOption(EN.PRESS_UNITS);
    project.close();
    check(got === code, `PRESSURE ${unit}: option 25 reports ${got}, expected ${code}`);
    const p = run(withLine, "J1")[0].p;
    check(Math.abs(p - metres * factor) <= 1e-5 * p, `PRESSURE ${unit}: J1 ${p.toFixed(4)} = ${metres.toFixed(4)} m x ${factor.toFixed(6)}`);
  }
}

if (failures) {
  console.log(`${failures} check(s) failed`);
  process.exit(1);
}
console.log("all checks passed");
