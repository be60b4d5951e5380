// The command line's commands: the whole analysis, and one command per
// exported function for scripts that want a single step.
#pragma once

#include <vector>

#include "cli/parameters.h"
#include "cli/run_review.h"
#include "cli/session.h"

namespace velmo::cli {

// How analyse treats a results folder that already holds results: another
// analysis's are refused unless forced (removed first); resume continues the
// folder's own analysis, whose parameters `p` then holds.
struct AnalyseStart {
  bool force = false;
  bool resume = false;
};

int runAnalyse(AnalysisParameters& p, Session& session, AnalyseStart start = {});
// analyse --resume DIR: the folder's analysis with the parameters read back
// from it (`p` gives only the program's own options: plots, verbosity).
int runResume(const std::string& folder, AnalysisParameters& p, Session& session);
int runTestRun(AnalysisParameters& p, Session& session);
int runSaveInputs(AnalysisParameters& p, Session& session);
int runInitialise(AnalysisParameters& p, Session& session, int writeInventory);
int runSingle(AnalysisParameters& p, Session& session);
int runMultiple(AnalysisParameters& p, Session& session);
int runSummary(AnalysisParameters& p, Session& session);
// Rebuilds Criticality.csv, the maps and report.html of a results folder.
int runReport(const std::string& folder, const std::string& network, bool drawMaps);

// Prints the response-curve tables of a results folder and draws the plots,
// with the rows of the magnitudes that ran (all rows when runs is empty).
int showResponseCurves(const AnalysisParameters& p, bool drawPlots,
                       const std::vector<MagnitudeRuns>& runs);

}  // namespace velmo::cli
