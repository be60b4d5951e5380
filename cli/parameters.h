// The parameters of an analysis as the command line takes them, with the
// defaults an engineer can start from, and their mapping onto the codes the
// library's functions take.
#pragma once

#include <climits>
#include <string>

namespace CLI {
class App;
}

namespace velmo::cli {

// A year of simulated time: longer runs hold more results than a machine
// keeps in memory, and their seconds would overflow the toolkit's 32-bit times.
constexpr int kLongestRunHours = 8760;
// Bound of the counts (magnitudes, random draws): enough for any network.
constexpr int kMostCombinations = 1000000;

struct AnalysisParameters {
  std::string network;
  std::string out = "results";
  std::string report;            // default: <out>/toolkit-report.txt
  std::string stress = "pipe";   // pipe, pump, demand, contaminant
  std::string analysis = "single";  // single, all, up-to
  int maxMag = 3;
  int numRandom = 10;
  int seed = 0;
  bool seedGiven = false;
  int duration = 24;             // hours
  int failStart = 6;             // hours
  int failDuration = 12;         // hours
  float requiredPressure = 20.0f;      // metres
  float contaminationLimit = 0.1f;     // mg/L
  float demandIncrease = 50.0f;        // percent
  int contaminantStrength = 100;
  std::string title;
  std::string systemName;        // default: the network file's stem
  int nodeLimit = INT_MAX;
  int linkLimit = INT_MAX;
  bool verbose = false;
  bool noPlots = false;
  bool yes = false;              // start a huge analysis without asking
};

// Registers the options a command needs on app (network positional first).
void addNetworkOptions(CLI::App& app, AnalysisParameters& p);
void addStressOptions(CLI::App& app, AnalysisParameters& p);
void addWindowOptions(CLI::App& app, AnalysisParameters& p);
void addSearchOptions(CLI::App& app, AnalysisParameters& p);
void addLimitOptions(CLI::App& app, AnalysisParameters& p);

int stressModeCode(const std::string& name);    // 1..4
int analysisTypeCode(const std::string& name);  // 1..3
std::string elementWord(int stressMode);        // "pipes", ...
std::string stressModeName(int code);           // "pipe", ...; "" for another code
std::string analysisTypeName(int code);         // "single", "all", "up-to"; ""

// Fills the defaults that depend on other values (report path, names).
void completeParameters(AnalysisParameters& p);

}  // namespace velmo::cli
