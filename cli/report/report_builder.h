// The engineer's outputs of a results folder, rebuilt from its files alone:
// Criticality.csv (and WorstCombinations.csv after a multiple-failure run),
// the network maps NetworkMap_{Pressure,Supply,Contamination}.png/.svg, and
// report.html. `velmo report DIR` and the end of `velmo analyse` call it.
#pragma once

#include <cstdio>
#include <string>

namespace velmo::cli::report {

// Files velmo keeps beside the results for the report: the installation
// test's outcome, the initialisation report (estimate), the network's path.
constexpr const char* kInstallationTestFile = "installation-test.txt";
constexpr const char* kEstimateFile = "estimate.txt";
constexpr const char* kNetworkPathFile = "network-path.txt";

// Writes one text into a file of the folder (best effort: the report says
// "not recorded" when it is missing).
void recordNote(const std::string& folder, const char* file, const std::string& text);

struct ReportRequest {
  std::string folder;
  std::string network;  // empty: the recorded network, if any
  bool drawMaps = true;
  bool printSummary = true;  // the ten worst and the worst combinations on out
};

// False with the reason when the folder cannot be read or a file cannot be
// written; a map that cannot be drawn is a line on out, not a failure.
bool buildReport(const ReportRequest& request, std::FILE* out, std::string& error);

}  // namespace velmo::cli::report
