// A results folder read back whole for the engineer's report: the run's
// parameters, the element IDs of the stress mode, every run's metrics, and
// the failed elements of each saved run. Values are kept as the files hold
// them, so that everything shown agrees with the files.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace velmo::cli::report {

// One simulation: line n of the per-run files.
struct RunMetrics {
  int run = 0;
  int magnitude = 0;                       // StressMags.txt, the stress mode's column
  bool failed = false;                     // FailedSims.txt
  double volP = 0, volS = 0, volQ = 0;     // AffectedVol{P,S,Q}.txt, L
  double fracP = 0, fracS = 0, fracQ = 0;  // AffectedFrac{P,S,Q}.txt
  int durPressureSec = 0, durQualitySec = 0;
  double totalDemand = 0, pFailDemand = 0, qFailDemand = 0;  // L
  int endTimeSec = 0;
};

// The three main measures, in file order.
enum class Measure { Pressure = 0, Supply = 1, Contamination = 2 };
double volumeOf(const RunMetrics& run, Measure measure);
const char* measureFile(Measure measure);   // "AffectedVolP", ...
const char* measureTitle(Measure measure);  // "Demand at low pressure", ...

struct ResultFolder {
  std::string folder;
  int stressMode = 0;  // SystemFailMode.txt: 1 pipe, 2 pump, 3 demand, 4 contaminant
  int analysisType = 0;
  // Run parameters by file stem ("SimDuration" -> "24"), as written.
  std::map<std::string, std::string> parameters;
  std::vector<std::string> elementIds;  // the stress mode's element list, inventory order
  std::vector<RunMetrics> runs;
  // Failed elements (indices into elementIds) of each run that has a saved
  // status row; the first row of a run counts.
  std::map<int, std::vector<int>> elementsOfRun;
};

// Reads a folder; false with a reason when a file the report needs is
// missing or its lines do not agree in number.
bool readResultFolder(const std::string& folder, ResultFolder& result, std::string& error);

// The IDs of a run's failed elements, joined by "+"; empty when unknown.
std::vector<std::string> elementIdsOfRun(const ResultFolder& folder, int run);

// "pipe", "pump", "demand node", "node" for the stress modes 1..4.
std::string elementNoun(int stressMode);

}  // namespace velmo::cli::report
