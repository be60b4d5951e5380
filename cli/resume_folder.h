// A results folder as the analyse command finds it: the parameters of the
// analysis it holds (read back from its run-parameter files and the network
// path noted beside them), whether it holds another analysis's results, and
// the removal of those results (--force).
#pragma once

#include <string>

#include "cli/parameters.h"

namespace velmo::cli {

// True when the folder holds result lines of some analysis.
bool holdsResults(const std::string& folder);

// Fills the analysis parameters of `p` from the folder's run-parameter files
// and "network-path.txt"; false with `error` naming the first missing or
// unreadable file.
bool readFolderParameters(const std::string& folder, AnalysisParameters& p, std::string& error);

// True when the folder holds results of an analysis with other parameters
// than `p` (completed: report path, names). A folder whose parameters cannot
// be read counts as another analysis's.
bool holdsOtherAnalysis(const std::string& folder, const AnalysisParameters& p);

// Removes the files an analysis writes into its folder (results, run
// parameters, inventory, summary, report, plots, maps, notes); other files
// stay. False, with `error`, when one cannot be removed.
bool removeResultFiles(const std::string& folder, std::string& error);

// Scenarios whose lines are in every per-run file (0 when unreadable).
int committedScenarios(const std::string& folder);

}  // namespace velmo::cli
