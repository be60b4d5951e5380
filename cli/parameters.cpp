/*
 * Binds command-line options to the fields of one parameter structure, and translates between
 * option words and numeric codes. The registration functions run before parsing and attach the
 * checks that need only one value. After parsing, the remaining empty fields are filled from the
 * network path, the results folder and the stress mode.
 */
#include "cli/parameters.h"

#include <CLI/CLI.hpp>

#include "cli/option_checks.h"

namespace velmo::cli {
namespace {

// These names must stay the same as the IsMember lists in addStressOptions: a word accepted there
// but absent here would get code 0. Codes must be unique, since stressModeName searches the table
// backwards.
const std::map<std::string, int> kStressModes = {
    {"pipe", 1}, {"pump", 2}, {"demand", 3}, {"contaminant", 4}};
const std::map<std::string, int> kAnalysisTypes = {{"single", 1}, {"all", 2}, {"up-to", 3}};

}  // namespace

// CLI11 keeps references to the fields and writes them while parsing, so p must outlive the parse.
// This holds for all the registration functions here.
void addNetworkOptions(CLI::App& app, AnalysisParameters& p) {
  app.add_option("network", p.network, "Network model in EPANET 2 input format (.inp)")
      ->required()
      ->check(CLI::ExistingFile);
  app.add_option("-o,--out", p.out, "Results folder (created when missing)")
      ->capture_default_str();
  app.add_option("--report", p.report,
                 "Report file of the toolkit (default: toolkit-report.txt in the results folder)");
  // capture_default_str stores the field's present value for the help text, so defaults must be
  // set before this call.
  app.add_option("--duration", p.duration, "Simulation duration, hours")
      ->capture_default_str()
      ->check(wholeIn(1, kLongestRunHours, "h"));
}

void addStressOptions(CLI::App& app, AnalysisParameters& p) {
  app.add_option("-s,--stress", p.stress, "Stress mode: pipe, pump, demand or contaminant")
      ->capture_default_str()
      ->check(CLI::IsMember({"pipe", "pump", "demand", "contaminant"}));
  app.add_option("-a,--analysis", p.analysis,
                 "Analysis type: single (every single failure), all (every magnitude), "
                 "up-to (magnitudes up to --max-mag)")
      ->capture_default_str()
      ->check(CLI::IsMember({"single", "all", "up-to"}));
  // The range is open at the bottom: 0 is refused, any positive value up to 1000000 passes.
  app.add_option("--required-pressure", p.requiredPressure,
                 "Required pressure, metres of water (converted for US networks)")
      ->capture_default_str()
      ->check(realIn(0, 1e6, true, "m"));
  app.add_option("--contamination-limit", p.contaminationLimit,
                 "Contamination limit, mg/L (contaminant mode)")
      ->capture_default_str()
      ->check(realIn(0, 1e6, true, "mg/L"));
  // Negative values down to, but not including, -100 pass, so a decrease in demand can be given
  // too: -50 halves the base demand.
  app.add_option("--demand-increase", p.demandIncrease,
                 "Demand increase, percent of base demand (demand mode)")
      ->capture_default_str()
      ->check(realIn(-100, 1e6, true, "%"));
  // The upper bound of 1000000000 fits in the int field, whose largest value is 2147483647.
  app.add_option("--contaminant-strength", p.contaminantStrength,
                 "Contaminant source strength at each contaminated node (mass booster, mg/min)")
      ->capture_default_str()
      ->check(wholeIn(1, 1000000000, ""));
}

// Each validator sees one value only, so these bounds cover the longest run allowed. Whether the
// start lies inside the chosen duration is for checkFailureWindow, once all values are known.
void addWindowOptions(CLI::App& app, AnalysisParameters& p) {
  app.add_option("--fail-start", p.failStart, "Hour at which the failure starts (inside the run)")
      ->capture_default_str()
      ->check(wholeIn(0, kLongestRunHours - 1, "h"));
  app.add_option("--fail-duration", p.failDuration, "Length of the failure, hours (at least one hydraulic time step)")
      ->capture_default_str()
      ->check(wholeIn(1, kLongestRunHours, "h"));
}

void addSearchOptions(CLI::App& app, AnalysisParameters& p) {
  app.add_option("-m,--max-mag", p.maxMag, "Highest stress magnitude (with --analysis up-to)")
      ->capture_default_str()
      ->check(wholeIn(1, kMostCombinations, ""));
  app.add_option("-r,--random", p.numRandom,
                 "Randomly drawn combinations per intermediate magnitude")
      ->capture_default_str()
      ->check(wholeIn(1, kMostCombinations, ""));
  // The callback records that a seed was typed; otherwise --seed 0 would look the same as the
  // default of 0.
  app.add_option("--seed", p.seed, "Seed of the random draws (repeatable runs)")
      ->check(wholeIn(INT_MIN, INT_MAX, ""))
      ->each([&p](const std::string&) { p.seedGiven = true; });
  app.add_option("-t,--title", p.title, "Run title, written into the summary files");
  app.add_option("--name", p.systemName, "Name of the water distribution system");
}

void addLimitOptions(CLI::App& app, AnalysisParameters& p) {
  app.add_option("--node-limit", p.nodeLimit, "Largest node count accepted")
      ->check(wholeIn(1, INT_MAX, ""));
  app.add_option("--link-limit", p.linkLimit, "Largest link count accepted")
      ->check(wholeIn(1, INT_MAX, ""));
}

// Returns 0 for an unknown name, which no mode uses, since codes start at 1.
int stressModeCode(const std::string& name) {
  auto it = kStressModes.find(name);
  return it == kStressModes.end() ? 0 : it->second;
}

int analysisTypeCode(const std::string& name) {
  auto it = kAnalysisTypes.find(name);
  return it == kAnalysisTypes.end() ? 0 : it->second;
}

// Searches the table by value: code 2 gives "pump".
std::string stressModeName(int code) {
  for (const auto& [name, value] : kStressModes)
    if (value == code) return name;
  return "";
}

std::string analysisTypeName(int code) {
  for (const auto& [name, value] : kAnalysisTypes)
    if (value == code) return name;
  return "";
}

std::string elementWord(int stressMode) {
  switch (stressMode) {
    case 1: return "pipes";
    case 2: return "pumps";
    case 3: return "demand nodes";
    case 4: return "nodes";
  }
  return "elements";
}

// Must run after parsing, because it treats an empty string as "not given" and builds on the final
// values of out, network and stress.
void completeParameters(AnalysisParameters& p) {
  if (p.report.empty()) p.report = p.out + "/toolkit-report.txt";
  std::string stem = p.network;
  // Accepts both kinds of slash, so "models/net3.inp" and "models\net3.inp" both leave "net3.inp".
  auto slash = stem.find_last_of("/\\");
  if (slash != std::string::npos) stem = stem.substr(slash + 1);
  auto dot = stem.rfind('.');
  // Only the last extension goes: "net.v2.inp" becomes "net.v2". A name whose only dot comes
  // first, such as ".inp", is kept whole instead of becoming empty.
  if (dot != std::string::npos && dot > 0) stem = stem.substr(0, dot);
  if (p.systemName.empty()) p.systemName = stem;
  // Uses the file's stem even when --name was given: net3.inp in pipe mode gives "net3, pipe
  // failure".
  if (p.title.empty()) p.title = stem + ", " + p.stress + " failure";
}

}  // namespace velmo::cli
