// What the command line tells the engineer around an analysis, from the
// network file and the results folder: the size of the work before it
// starts (and a confirmation for a huge one), how many simulations of each
// magnitude ran and failed, and the warnings that change how the curves
// read (a baseline that already fails, no demand, speed-pattern pumps).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "cli/network_facts.h"
#include "cli/parameters.h"
#include "cli/session.h"

namespace velmo::cli {

// ---- Before the run -------------------------------------------------------
struct WorkEstimate {
  double simulations = 0;  // upper figure, counted without int overflow
  double hours = -1;       // upper figure; negative when unknown
  double reported = -1;    // the report's upper figure (32-bit), negative when absent
};

// The library's own count (Velmo_Initialise), in floating point so that a
// large network does not overflow it; hours from the report's time per
// simulation.
WorkEstimate estimateWork(int elements, int analysisType, int numRandom, int maxMag,
                          const std::string& initialisationReport);

// A run is huge above a million simulations or an hour.
bool isHuge(const WorkEstimate& estimate);

// Asks on a terminal whether to start a huge run; off a terminal only yes
// lets it start. False (with the reason in refusal) when it must not start.
bool confirmHugeRun(const WorkEstimate& estimate, bool yes, bool onTerminal, std::FILE* in,
                    std::FILE* out, std::string& refusal);

// Number of combinations of k out of n, saturated at limit.
double combinations(int n, int k, double limit);

// The warnings before a run: draws above the combinations of a magnitude,
// a network without demand, pumps on speed patterns.
void warnBeforeRun(const AnalysisParameters& p, const NetworkFacts& facts, int elements,
                   Session& session);

// ---- After the run --------------------------------------------------------
struct MagnitudeRuns {
  int magnitude = 0;
  int ran = 0;
  int failed = 0;
};

// Per magnitude present in StressMags.txt (column of the stress mode), from
// FailedSims.txt; empty when the files cannot be read.
std::vector<MagnitudeRuns> countRuns(const std::string& folder, int stressMode);

// Prints the table of runs and failures per magnitude.
void printRunCounts(std::FILE* out, const std::vector<MagnitudeRuns>& runs);

// The warnings after a run: a baseline that already fails, no demand at
// all, and the unbalanced-stop hint when simulations failed.
void warnAfterRun(const AnalysisParameters& p, const NetworkFacts& facts,
                  const std::vector<MagnitudeRuns>& runs, Session& session);

}  // namespace velmo::cli
