// Time values as EPANET 2.3.5 reads them: each row puts one time value in
// [TIMES] or [CONTROLS] of a small network; epanet-js and a toolkit library
// (through time_values_toolkit) must accept or refuse it alike and give the
// same seconds. Usage:
//   node time_values.mjs --tool <time_values_toolkit> --library <lib> --work <dir>
import fs from "node:fs";
import path from "node:path";
import { execFileSync } from "node:child_process";
import { Workspace, Project } from "epanet-js";

// [section, line, ours]: the line goes into the section of the base
// network; `ours`, where given, is the engine's deliberate reading where
// EPANET's is unsound: a fourth non-zero number corrupts EPANET's memory
// (epanet-js aborts: "error -1"), a negative duration it takes in.
const rows = [
  ["TIMES", "Duration 5.5"],
  ["TIMES", "Duration 5:30"],
  ["TIMES", "Duration 5:30:15"],
  ["TIMES", "Duration 0:00:00:00"],
  ["TIMES", "Duration 1:02:03:04", "times 3723 3600 360 3600 0 3600 0 360 0"],
  ["TIMES", "Duration 1:02:03:04:05", "times 3723 3600 360 3600 0 3600 0 360 0"],
  ["TIMES", "Duration 1:02:03:x"],
  ["TIMES", "Duration 1:02:03:00"],
  ["TIMES", "Duration 1:02:03:0:5"],
  ["TIMES", "Duration 1:02:03:04:x", "times 3723 3600 360 3600 0 3600 0 360 0"],
  ["TIMES", "Duration 1::30"],
  ["TIMES", "Duration :45"],
  ["TIMES", "Duration 5:"],
  ["TIMES", "Duration 90 MIN"],
  ["TIMES", "Duration 90 minutes"],
  ["TIMES", "Duration 7200 SEC"],
  ["TIMES", "Duration 3 HOURS"],
  ["TIMES", "Duration 3 HR"],
  ["TIMES", "Duration 2 DAYS"],
  ["TIMES", "Duration 1.5 days"],
  ["TIMES", "Duration 2:30 HOURS"],
  ["TIMES", "Duration -5", "error 200"],
  ["TIMES", "Duration -1:30"],
  ["TIMES", "Duration 1:-30"],
  ["TIMES", "Duration abc"],
  ["TIMES", "Duration 1e1"],
  ["TIMES", "Hydraulic Timestep 0:15"],
  ["TIMES", "Quality Timestep 0:00:30"],
  ["TIMES", "Pattern Timestep 2"],
  ["TIMES", "Pattern Start 0:00:00:00"],
  ["TIMES", "Pattern Start 1:30:00:99", "times 0 3600 360 3600 5400 3600 0 360 0"],
  ["TIMES", "Report Timestep 30 MIN"],
  ["TIMES", "Report Start 2:00"],
  ["TIMES", "Rule Timestep 0:01"],
  ["TIMES", "Start ClockTime 6 AM"],
  ["TIMES", "Start ClockTime 12 AM"],
  ["TIMES", "Start ClockTime 12 PM"],
  ["TIMES", "Start ClockTime 12:30 PM"],
  ["TIMES", "Start ClockTime 1:15 pm"],
  ["TIMES", "Start ClockTime 13 PM"],
  ["TIMES", "Start ClockTime 14:30"],
  ["TIMES", "Start ClockTime 6:30:20:10 AM", "times 0 3600 360 3600 0 3600 0 360 23420"],
  ["CONTROLS", "LINK P1 CLOSED AT TIME 5.5"],
  ["CONTROLS", "LINK P1 CLOSED AT TIME 5:30"],
  ["CONTROLS", "LINK P1 CLOSED AT TIME 5:30:30"],
  ["CONTROLS", "LINK P1 CLOSED AT TIME 5:30:30:30", "times 86400 3600 360 3600 0 3600 0 360 0 | control 2 19830"],
  ["CONTROLS", "LINK P1 CLOSED AT TIME 90 MIN"],
  ["CONTROLS", "LINK P1 CLOSED AT TIME 1 DAYS"],
  ["CONTROLS", "LINK P1 CLOSED AT TIME -2"],
  ["CONTROLS", "LINK P1 CLOSED AT CLOCKTIME 5 PM"],
  ["CONTROLS", "LINK P1 CLOSED AT CLOCKTIME 12:45 AM"],
  ["CONTROLS", "LINK P1 CLOSED AT CLOCKTIME 7:30"],
  ["CONTROLS", "LINK P1 CLOSED AT CLOCKTIME 13 AM"],
];

function network(section, line) {
  const sections = {
    TIMES: ["Duration 24:00"],
    CONTROLS: [],
  };
  if (section === "TIMES") sections.TIMES = [line];
  else sections[section].push(line);
  return [
    "[JUNCTIONS]", " J1 0 1",
    "[RESERVOIRS]", " R1 50",
    "[PIPES]", " P1 R1 J1 100 150 100 0 Open",
    "[CONTROLS]", ...sections.CONTROLS,
    "[TIMES]", ...sections.TIMES,
    "[OPTIONS]", " Units LPS",
    "[END]", "",
  ].join("\n");
}

function parseArgs(argv) {
  const args = {};
  for (let i = 2; i < argv.length; i += 2) args[argv[i].replace(/^--/, "")] = argv[i + 1];
  for (const need of ["tool", "library", "work"]) if (!args[need]) throw new Error(`missing --${need}`);
  return args;
}

function reference(ws, text) {
  const project = new Project(ws);
  ws.writeFile("t.inp", text);
  const lines = [];
  try {
    project.open("t.inp", "t.rpt", "");
  } catch (e) {
    const m = /EPANET Error (\d+)/.exec(String(e && e.message));
    try { project.close(); } catch { /* rejected */ }
    return `error ${m ? m[1] : -1}`;
  }
  const params = [0, 1, 2, 3, 4, 5, 6, 7, 10];
  lines.push("times " + params.map((p) => project.getTimeParameter(p)).join(" "));
  const controls = project.getCount(5);
  for (let i = 1; i <= controls; i++) {
    const c = project.getControl(i);
    lines.push(`control ${c.type} ${Math.round(c.level)}`);
  }
  project.close();
  return lines.join("\n");
}

const args = parseArgs(process.argv);
fs.mkdirSync(args.work, { recursive: true });
const ws = new Workspace();
await ws.loadModule();
const log = console.log, warn = console.warn;
let failures = 0;
const table = [];
for (const [section, line, deliberate] of rows) {
  const text = network(section, line);
  const file = path.join(args.work, "t.inp");
  fs.writeFileSync(file, text);
  console.log = console.warn = () => {};
  let ref;
  try { ref = reference(ws, text); } finally { console.log = log; console.warn = warn; }
  const ours = execFileSync(args.tool, [args.library, file, path.join(args.work, "t.rpt")], { encoding: "utf8" }).trim();
  const oneLine = (t) => t.replace(/\n/g, " | ");
  const want = deliberate ?? oneLine(ref);
  const same = oneLine(ours) === want;
  if (!same) failures++;
  const verdict = same ? (deliberate ? "ours" : "same") : "DIFF";
  table.push(`${verdict}  [${section}] ${line}  ->  ${oneLine(ref)}${deliberate ? `   ours (deliberate): ${deliberate}` : ""}${same ? "" : `   ours: ${oneLine(ours)}`}`);
}
console.log(table.join("\n"));
console.log(`${rows.length - failures} of ${rows.length} time values read alike`);
process.exitCode = failures ? 1 : 0;
