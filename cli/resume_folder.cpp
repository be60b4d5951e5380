// Reading back and clearing a results folder (see resume_folder.h).
#include "cli/resume_folder.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "analysis/result_file_set.h"
#include "analysis/resume_replay.h"
#include "cli/report/report_builder.h"

namespace velmo::cli {
namespace {

namespace fs = std::filesystem;

// Binary mode hands over the bytes as the file holds them. False means the file could not be
// opened; an empty file is a success with empty text.
bool readText(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

// Without a line end, find gives npos and the whole text is returned.
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Reads the integer the file starts with and ignores what follows it. The value is left as it was
// when the file cannot be opened or does not start with a number.
bool readInt(const std::string& folder, const char* file, int& value) {
  std::string text;
  return readText(folder + "/" + file, text) && std::sscanf(text.c_str(), "%d", &value) == 1;
}

bool readFloat(const std::string& folder, const char* file, float& value) {
  std::string text;
  return readText(folder + "/" + file, text) && std::sscanf(text.c_str(), "%f", &value) == 1;
}


// The files of an analysis besides the result file set, by exact name.
const char* const kAnalysisFiles[] = {
    "Complete.txt", "AnalysisType.txt", "ContamRate.txt", "DemIncrease.txt", "LimContam.txt",
    "LimPressure.txt", "MaxMag.txt", "NameRun.txt", "NameWDS.txt", "NumRandom.txt", "Seed.txt",
    "SimDuration.txt", "SystemFailDur.txt", "SystemFailMode.txt", "SystemFailStart.txt",
    "NodeIDs.txt", "PipeIDs.txt", "PumpIDs.txt", "DemandNodeIDs.txt", "NumNodes.txt",
    "NumPipes.txt", "NumPumps.txt", "NumDemandNodes.txt", "Criticality.csv",
    "WorstCombinations.csv", "report.html", "progress.log", "toolkit-report.txt",
    report::kInstallationTestFile, report::kEstimateFile, report::kNetworkPathFile};

// ... and by the start of their names.
const char* const kAnalysisFilePrefixes[] = {"RESPONSECURVEDATA_", "Statuses_", "ResponseCurve_",
                                             "NetworkMap_", "FailureStatus_"};

}  // namespace

// One existing result file is enough, even an empty one. The error code overload keeps a failing
// lookup from throwing; such a name counts as absent.
bool holdsResults(const std::string& folder) {
  std::error_code ec;
  for (const char* name : kResultFileNames)
    if (fs::exists(fs::path(folder) / name, ec)) return true;
  return false;
}

// Fills p step by step and stops at the first failure, so p may be partly changed when the result
// is false. Callers should use it only on true.
bool readFolderParameters(const std::string& folder, AnalysisParameters& p, std::string& error) {
  std::string network;
  if (!readText(folder + "/" + report::kNetworkPathFile, network) || firstLine(network).empty()) {
    error = "no network path in " + folder + "/" + report::kNetworkPathFile;
    return false;
  }
  p.network = firstLine(network);
  int stress = 0, type = 0;
  std::string title, name;
  // Each row ties a file to the variable it fills. The two codes land in locals first, because p
  // holds the stress mode and analysis type as names.
  struct IntFile {
    const char* file;
    int* value;
  } ints[] = {{"SystemFailMode.txt", &stress},    {"AnalysisType.txt", &type},
              {"MaxMag.txt", &p.maxMag},          {"NumRandom.txt", &p.numRandom},
              {"SimDuration.txt", &p.duration},   {"SystemFailStart.txt", &p.failStart},
              {"SystemFailDur.txt", &p.failDuration},
              {"ContamRate.txt", &p.contaminantStrength}};
  for (const IntFile& f : ints)
    if (!readInt(folder, f.file, *f.value)) {
      error = "cannot read " + folder + "/" + f.file;
      return false;
    }
  struct FloatFile {
    const char* file;
    float* value;
  } floats[] = {{"LimPressure.txt", &p.requiredPressure},
                {"LimContam.txt", &p.contaminationLimit},
                {"DemIncrease.txt", &p.demandIncrease}};
  for (const FloatFile& f : floats)
    if (!readFloat(folder, f.file, *f.value)) {
      error = "cannot read " + folder + "/" + f.file;
      return false;
    }
  if (!readText(folder + "/NameRun.txt", title) || !readText(folder + "/NameWDS.txt", name)) {
    error = "cannot read the run names (NameRun.txt, NameWDS.txt) in " + folder;
    return false;
  }
  p.title = firstLine(title);
  p.systemName = name;  // written without a line end
  p.stress = stressModeName(stress);
  p.analysis = analysisTypeName(type);
  // An empty name from either lookup marks a code that has no name.
  if (p.stress.empty() || p.analysis.empty()) {
    error = "unknown stress mode or analysis type in " + folder;
    return false;
  }
  // The seed file is optional: when it is absent or unreadable, the analysis counts as run without
  // a given seed, which is no error.
  p.seedGiven = readInt(folder, "Seed.txt", p.seed);
  p.out = folder;
  // Drops a report path that p held on entry before the parameters are completed.
  p.report.clear();
  completeParameters(p);
  return true;
}

// Compares field by field after reading the folder back with readFolderParameters. A folder
// without result files holds no other analysis, whatever its parameter files say, so that check
// comes first.
bool holdsOtherAnalysis(const std::string& folder, const AnalysisParameters& p) {
  if (!holdsResults(folder)) return false;
  AnalysisParameters held;
  std::string error;
  if (!readFolderParameters(folder, held, error)) return true;
  std::error_code ec;
  // The held path is compared as text, so p's path is first made absolute and freed of "." and
  // ".." parts.
  const fs::path network = fs::absolute(p.network, ec).lexically_normal();
  // What the run-parameter files hold, compared as they hold it.
  const auto sameReal = [](float a, float b, double unit) {
    // Both values are rounded to whole units before comparing, so digits below the unit make no
    // difference. With unit 1e-4, 20.00004 and 20 both give 200000 and match, while 20.0001 gives
    // 200001 and differs.
    return std::lround(a / unit) == std::lround(b / unit);
  };
  // The random draws and the seed count only when the analysis is not "single". For "up-to", a
  // larger maximum than the held one still matches: with 5 held, asking for 8 is the same analysis
  // and asking for 3 is another.
  return network.string() != held.network || p.stress != held.stress ||
         p.analysis != held.analysis || p.duration != held.duration ||
         p.failStart != held.failStart || p.failDuration != held.failDuration ||
         p.contaminantStrength != held.contaminantStrength ||
         (p.analysis != "single" && (p.numRandom != held.numRandom ||
                                     p.seedGiven != held.seedGiven ||
                                     (p.seedGiven && p.seed != held.seed))) ||
         // MaxMag.txt holds the magnitude the analysis reached (at most N).
         (p.analysis == "up-to" && p.maxMag < held.maxMag) ||
         !sameReal(p.requiredPressure, held.requiredPressure, 1e-4) ||
         !sameReal(p.contaminationLimit, held.contaminationLimit, 1e-8) ||
         !sameReal(p.demandIncrease, held.demandIncrease, 1e-4);
}

// All paths are gathered first and removed afterwards, so the folder is not changed while it is
// being listed. The first failure ends the loop, and files removed before it stay removed.
bool removeResultFiles(const std::string& folder, std::string& error) {
  std::vector<fs::path> doomed;
  for (const char* name : kResultFileNames) doomed.push_back(fs::path(folder) / name);
  for (const char* name : kAnalysisFiles) doomed.push_back(fs::path(folder) / name);
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    for (const char* prefix : kAnalysisFilePrefixes)
      if (name.rfind(prefix, 0) == 0) doomed.push_back(entry.path());
  }
  for (const fs::path& path : doomed) {
    std::error_code removeEc;
    // Removing a path that does not exist is no error, so names this analysis never wrote, or
    // paths listed twice, pass through.
    fs::remove(path, removeEc);
    if (removeEc) {
      error = "cannot remove " + path.string() + ": " + removeEc.message();
      return false;
    }
  }
  return true;
}

int committedScenarios(const std::string& folder) {
  std::vector<ScenarioOutcome> outcomes;
  std::string error;
  return readRecordedOutcomes(folder, outcomes, error) ? static_cast<int>(outcomes.size()) : 0;
}

}  // namespace velmo::cli
