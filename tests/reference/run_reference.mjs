// One reference test: runs a network's cases through epanet-js and through a
// toolkit library (trace_toolkit), then compares the traces
// (compare_traces) and exits with the comparison's verdict.
// Usage: node run_reference.mjs --name N --network FILE --cases T1,T2,...
//          --tracer EXE --library LIB --compare EXE --work DIR
// Case tokens: h24 (hydraulics, 24 h), hown (own duration), qown (own quality
// settings), contam (24 h with the contaminant treatment), age, trace:<node>,
// booster:<node> (own duration, the contaminant treatment at that node only),
// reject:<code> (ENopen must fail with that code).
import fs from "node:fs";
import path from "node:path";
import { spawnSync } from "node:child_process";

function parseArgs(argv) {
  const args = {};
  for (let i = 0; i < argv.length; i += 2) {
    if (!argv[i].startsWith("--") || i + 1 >= argv.length) throw new Error(`bad argument ${argv[i]}`);
    args[argv[i].slice(2)] = argv[i + 1];
  }
  for (const k of ["name", "network", "cases", "tracer", "library", "compare", "work"]) {
    if (!args[k]) throw new Error(`missing --${k}`);
  }
  return args;
}

export function caseRows(name, network, tokens) {
  return tokens.map((tok) => {
    const row = (duration, quality, expect = "ok") => [`${name}.${tok}`, network, duration, quality, expect];
    if (tok === "h24") return row("86400", "none");
    if (tok === "hown") return row("own", "none");
    if (tok === "qown") return row("own", "own");
    if (tok === "contam") return row("86400", "contam");
    if (tok === "age") return row("own", "age");
    if (tok.startsWith("trace:")) return row("own", tok);
    if (tok.startsWith("booster:")) return row("own", tok);
    if (tok.startsWith("reject:")) return row("86400", "none", `error:${tok.slice(7)}`);
    throw new Error(`unknown case token ${tok}`);
  });
}

function run(exe, args) {
  const r = spawnSync(exe, args, { encoding: "utf8", maxBuffer: 64 << 20 });
  if (r.error) throw new Error(`cannot run ${exe}: ${r.error.message}`);
  return r;
}

async function main() {
  const a = parseArgs(process.argv.slice(2));
  let traceCases;
  try {
    ({ traceCases } = await import("./trace_epanet_js.mjs"));
  } catch (e) {
    console.error(`the reference simulator is not installed (run scripts/setup.sh): ${e.message}`);
    process.exit(1);
  }
  const { readCases } = await import("./trace_epanet_js.mjs");
  fs.mkdirSync(a.work, { recursive: true });
  const caseFile = path.join(a.work, "cases.txt");
  const rows = caseRows(a.name, a.network, a.cases.split(","));
  fs.writeFileSync(caseFile, rows.map((r) => r.join("\t")).join("\n") + "\n");

  const refTrace = path.join(a.work, "reference.trace");
  const ourTrace = path.join(a.work, "engine.trace");
  await traceCases(readCases(fs.readFileSync(caseFile, "utf8")), refTrace);

  const traced = run(a.tracer, [a.library, caseFile, ourTrace]);
  if (traced.status !== 0) {
    process.stdout.write(traced.stdout);
    console.error(traced.stderr);
    console.error(`trace_toolkit failed (exit ${traced.status}, signal ${traced.signal})`);
    process.exit(1);
  }
  const compared = run(a.compare, [refTrace, ourTrace]);
  fs.writeFileSync(path.join(a.work, "comparison.txt"), compared.stdout);
  process.stdout.write(compared.stdout);
  process.stderr.write(compared.stderr);
  if (compared.status === 0) {
    // Traces of passing runs are large and say nothing new.
    fs.rmSync(refTrace, { force: true });
    fs.rmSync(ourTrace, { force: true });
  }
  process.exit(compared.status === 0 ? 0 : 1);
}

await main();
