// The per-run files are read line by line with the conversions their
// writers use; a short file is an error rather than a guess.
#include "cli/report/result_folder.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace velmo::cli::report {
namespace {

// Loads a results folder of plain text files into a ResultFolder and answers questions about its
// measures and runs. In the per-run files line i belongs to run i, and the length of
// StressMags.txt sets how many runs there are. readResultFolder settles the stress mode first,
// because it selects the ID file, the magnitude column and the failure-status file. The parameters
// other than the stress mode and the failure-status files may be missing; the ID list and the
// per-run columns may not.
std::string path(const std::string& folder, const std::string& file) {
  return folder + "/" + file;
}

// Appends to lines without clearing it, so callers pass an empty vector. Blank lines are kept,
// because dropping one would shift all later runs. An empty file is a success with no lines.
bool readLines(const std::string& file, std::vector<std::string>& lines) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return true;
}

// Reads one value for each run. The caller passes the line count of StressMags.txt as count, which
// is why the message names that file.
template <typename Value>
bool readColumn(const std::string& folder, const std::string& file, size_t count,
                std::vector<Value>& values, std::string& error) {
  std::vector<std::string> lines;
  if (!readLines(path(folder, file), lines)) {
    error = "cannot read " + path(folder, file);
    return false;
  }
  // Only a shorter file is refused: with 10 runs, 9 lines are an error, while an eleventh line is
  // ignored.
  if (lines.size() < count) {
    error = file + " has " + std::to_string(lines.size()) + " lines, StressMags.txt " +
            std::to_string(count);
    return false;
  }
  values.assign(count, Value{});
  for (size_t i = 0; i < count; ++i) {
    // Takes the first value of the line; whatever follows it is ignored.
    std::istringstream in(lines[i]);
    in >> values[i];
  }
  return true;
}

// A missing file and an empty one both give "", which readResultFolder treats as a parameter not
// recorded.
std::string firstLine(const std::string& file) {
  std::vector<std::string> lines;
  if (!readLines(file, lines) || lines.empty()) return "";
  return lines[0];
}

}  // namespace

// Any measure other than Pressure and Supply gives volQ.
double volumeOf(const RunMetrics& run, Measure measure) {
  switch (measure) {
    case Measure::Pressure:
      return run.volP;
    case Measure::Supply:
      return run.volS;
    default:
      return run.volQ;
  }
}

// Indexed by the number behind Measure, so the order here has to follow that enum; the same holds
// for measureTitle.
const char* measureFile(Measure measure) {
  static const char* names[] = {"AffectedVolP", "AffectedVolS", "AffectedVolQ"};
  return names[static_cast<int>(measure)];
}

const char* measureTitle(Measure measure) {
  static const char* titles[] = {"Demand at low pressure", "Demand not supplied",
                                 "Contaminated water supplied"};
  return titles[static_cast<int>(measure)];
}

std::string elementNoun(int stressMode) {
  switch (stressMode) {
    case 1:
      return "pipe";
    case 2:
      return "pump";
    case 3:
      return "demand node";
    case 4:
      return "node";
  }
  return "element";
}

bool readResultFolder(const std::string& folder, ResultFolder& result, std::string& error) {
  // Clears what an earlier read left. When false is returned, the fields filled up to then remain,
  // so the result should be used only after true.
  result = ResultFolder{};
  result.folder = folder;
  for (const char* stem : {"NameRun", "NameWDS", "SystemFailMode", "AnalysisType", "MaxMag",
                           "NumRandom", "Seed", "SimDuration", "SystemFailStart", "SystemFailDur",
                           "LimPressure", "LimContam", "DemIncrease", "ContamRate"}) {
    std::string value = firstLine(path(folder, std::string(stem) + ".txt"));
    if (!value.empty()) result.parameters[stem] = value;
  }
  // For a missing parameter the lookup adds an empty entry and atoi turns it into 0, which the
  // check below refuses as a stress mode. An analysis type of 0 is let through.
  result.stressMode = std::atoi(result.parameters["SystemFailMode"].c_str());
  result.analysisType = std::atoi(result.parameters["AnalysisType"].c_str());
  // Has to come before the mode is used as an index into the file-name tables, which hold entries
  // for 1 to 4 only.
  if (result.stressMode < 1 || result.stressMode > 4) {
    error = "cannot read the stress mode from " + path(folder, "SystemFailMode.txt");
    return false;
  }
  static const char* idFiles[] = {"", "PipeIDs.txt", "PumpIDs.txt", "DemandNodeIDs.txt",
                                  "NodeIDs.txt"};
  // The line order gives the elements their numbers: the first line is element 0, as in the status
  // rows below.
  if (!readLines(path(folder, idFiles[result.stressMode]), result.elementIds)) {
    error = "cannot read " + path(folder, idFiles[result.stressMode]);
    return false;
  }

  std::vector<std::string> stressLines;
  if (!readLines(path(folder, "StressMags.txt"), stressLines)) {
    error = "cannot read " + path(folder, "StressMags.txt");
    return false;
  }
  const size_t n = stressLines.size();
  std::vector<int> failed, durP, durQ, endTime;
  std::vector<double> volP, volS, volQ, fracP, fracS, fracQ, total, pFail, qFail;
  // Stops at the first column that fails, leaving its message in error. All columns are complete
  // before the first run is built, so indexing them up to n is in range.
  if (!readColumn(folder, "FailedSims.txt", n, failed, error) ||
      !readColumn(folder, "FailureDur_pressure.txt", n, durP, error) ||
      !readColumn(folder, "FailureDur_quality.txt", n, durQ, error) ||
      !readColumn(folder, "EndTime.txt", n, endTime, error) ||
      !readColumn(folder, "AffectedVolP.txt", n, volP, error) ||
      !readColumn(folder, "AffectedVolS.txt", n, volS, error) ||
      !readColumn(folder, "AffectedVolQ.txt", n, volQ, error) ||
      !readColumn(folder, "AffectedFracP.txt", n, fracP, error) ||
      !readColumn(folder, "AffectedFracS.txt", n, fracS, error) ||
      !readColumn(folder, "AffectedFracQ.txt", n, fracQ, error) ||
      !readColumn(folder, "TotalDemand.txt", n, total, error) ||
      !readColumn(folder, "PFailPeriodDemand.txt", n, pFail, error) ||
      !readColumn(folder, "QFailPeriodDemand.txt", n, qFail, error))
    return false;
  for (size_t i = 0; i < n; ++i) {
    RunMetrics r;
    r.run = static_cast<int>(i);
    int counts[4] = {0, 0, 0, 0};
    std::istringstream in(stressLines[i]);
    for (int& c : counts) in >> c;
    // A line holds four counts, one for each stress mode. In mode 2, "0 3 0 0" gives magnitude 3.
    r.magnitude = counts[result.stressMode - 1];
    r.failed = failed[i] != 0;
    r.volP = volP[i], r.volS = volS[i], r.volQ = volQ[i];
    r.fracP = fracP[i], r.fracS = fracS[i], r.fracQ = fracQ[i];
    r.durPressureSec = durP[i], r.durQualitySec = durQ[i];
    r.totalDemand = total[i], r.pFailDemand = pFail[i], r.qFailDemand = qFail[i];
    r.endTimeSec = endTime[i];
    result.runs.push_back(r);
  }

  static const char* statusFiles[] = {"", "FailureStatus_pipes.txt", "FailureStatus_pumps.txt",
                                      "FailureStatus_demandnodes.txt",
                                      "FailureStatus_contamnodes.txt"};
  std::vector<std::string> saved, rows;
  // These files are optional: without them elementsOfRun stays empty and the read still succeeds.
  if (readLines(path(folder, "FailureStatus_RunsSaved.txt"), saved) &&
      readLines(path(folder, statusFiles[result.stressMode]), rows)) {
    // Line r of both files describes the same saved run, so the shorter one sets the end.
    for (size_t r = 0; r < saved.size() && r < rows.size(); ++r) {
      int run = std::atoi(saved[r].c_str());
      // If a run is listed twice, its first row counts.
      if (result.elementsOfRun.count(run)) continue;
      std::vector<int> elements;
      std::istringstream in(rows[r]);
      int flag = 0;
      // The position of a flag is the element's number: "0 1 0 1" gives elements 1 and 3.
      for (int e = 0; in >> flag; ++e)
        if (flag != 0) elements.push_back(e);
      result.elementsOfRun[run] = elements;
    }
  }
  return true;
}

// A run whose status was not saved gives an empty list, the same as a run with no element flagged.
std::vector<std::string> elementIdsOfRun(const ResultFolder& folder, int run) {
  std::vector<std::string> ids;
  auto it = folder.elementsOfRun.find(run);
  if (it == folder.elementsOfRun.end()) return ids;
  // An element beyond the ID list is named by its position counted from 1: index 7 with five IDs
  // gives "#8".
  for (int e : it->second)
    ids.push_back(e < static_cast<int>(folder.elementIds.size()) ? folder.elementIds[e]
                                                                 : "#" + std::to_string(e + 1));
  return ids;
}

}  // namespace velmo::cli::report
