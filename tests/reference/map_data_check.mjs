// Map data through the toolkit: ENgetcoord, ENgetvertexcount and
// ENgetvertex of our engine (map_toolkit) against the reference simulator
// (epanet-js, EPANET 2.3.5), call for call: the same codes, for indices out
// of range too, and the same numbers.
// Usage: node map_data_check.mjs --tool MAP_TOOLKIT --library LIB --work DIR NETWORK...
import fs from "node:fs";
import path from "node:path";
import { execFileSync } from "node:child_process";
import { Workspace, Project } from "epanet-js";

const args = process.argv.slice(2);
const option = (name) => args[args.indexOf(name) + 1];
const tool = option("--tool"), library = option("--library"), work = option("--work");
const networks = args.filter((a, i) => !a.startsWith("--") && !args[i - 1]?.startsWith("--"));
fs.mkdirSync(work, { recursive: true });
const ws = new Workspace();
await ws.loadModule();

// A call's outcome as the tool prints it: the code, then the values.
function outcome(call) {
  try {
    return [0, ...call()];
  } catch (e) {
    const m = /Error (\d+)/.exec(e.message);
    return [m ? Number(m[1]) : -1];
  }
}

function reference(network) {
  const p = new Project(ws);
  ws.writeFile("map.inp", fs.readFileSync(network, "utf8"));
  const [opened] = outcome(() => { p.open("map.inp", "map.rpt", ""); return []; });
  if (opened > 100) return [["open", opened]];
  const lines = [];
  const nodes = p.getCount(0), links = p.getCount(2);
  for (let i = 0; i <= nodes + 1; i++) {
    const [c, x = 0, y = 0] = outcome(() => { const r = p.getCoordinates(i); return [r.x, r.y]; });
    lines.push(["node", i, c, x, y]);
  }
  for (let i = 0; i <= links + 1; i++) {
    const [c, n = 0] = outcome(() => [p.getVertexCount(i)]);
    lines.push(["link", i, c, n]);
    for (let v = 0; v <= (c ? 1 : n + 1); v++) {
      const [cv, x = 0, y = 0] = outcome(() => { const r = p.getVertex(i, v); return [r.x, r.y]; });
      lines.push(["vertex", i, v, cv, x, y]);
    }
  }
  p.close();
  return lines;
}

let failures = 0;
for (const network of networks) {
  const name = path.basename(network, ".inp");
  const ours = execFileSync(tool, [library, network, path.join(work, name + ".rpt")], { encoding: "utf8" })
    .trim().split("\n").map((l) => l.split(" ").map((t, i) => (i ? Number(t) : t)));
  const theirs = reference(network);
  let differences = 0;
  const total = Math.max(ours.length, theirs.length);
  for (let i = 0; i < total; i++) {
    const a = ours[i], b = theirs[i];
    if (!a || !b || a.length !== b.length || a.some((v, k) => v !== b[k])) {
      if (differences < 5) console.log(`  ${name}: ours ${a?.join(" ")} | reference ${b?.join(" ")}`);
      differences++;
    }
  }
  const placed = theirs.filter((l) => l[0] === "node" && l[2] === 0).length;
  const vertices = theirs.filter((l) => l[0] === "vertex" && l[3] === 0).length;
  console.log(`${differences ? "FAIL" : "ok  "} ${name}: ${theirs.length} calls, ${placed} nodes placed, ${vertices} vertices` +
              (differences ? `, ${differences} differ` : ""));
  if (differences) failures++;
}
process.exit(failures ? 1 : 0);
