// Graceful stop and resume of an analysis. The command line asks an analysis
// to stop from its signal handler (requestAnalysisStop, async-signal-safe);
// the drivers end before the next combination once the one in progress is
// committed. A resumed analysis runs again from its first combination with
// the outcomes of the scenarios already on disk handed in: those scenarios
// are not simulated again, their recorded outcome is written in their place,
// so the combination selection, the random draws and every file come out as
// in a run that was never stopped.
#pragma once

#include <string>
#include <vector>

#include "analysis/scenario_step.h"

namespace velmo {

// Asks the running analysis to stop; safe in a signal handler.
void requestAnalysisStop();
bool analysisStopRequested();
void clearAnalysisStop();

// The outcomes of the first scenarios of the next analysis, in run order.
void setReplayedOutcomes(std::vector<ScenarioOutcome> outcomes);
// The next scenario's recorded outcome, in run order; false once they are
// used up (that scenario and every later one is simulated).
bool takeReplayedOutcome(ScenarioOutcome& outcome);
void clearReplayedOutcomes();

// Reads the scenarios that are complete in every per-run file of the
// results folder (files of unequal length count up to the shortest; a last
// line without its line end is not complete). False, with `error` set, when
// a per-run file is missing or a line cannot be read.
bool readRecordedOutcomes(const std::string& resultsFolder, std::vector<ScenarioOutcome>& outcomes,
                          std::string& error);

}  // namespace velmo
