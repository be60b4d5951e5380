// Everything the summary needs from a results folder, loaded in one pass
// by the result readers, in the order in which their messages are shown.
#pragma once

#include <vector>

#include "summary/result_readers.h"

namespace velmo {

// The eight failure measures of a simulation that the summary reduces.
enum SummaryMetric {
  kVolP, kVolS, kVolQ,     // failure magnitude as a volume (l)
  kFracP, kFracS, kFracQ,  // failure magnitude as a fraction
  kDurP, kDurQ,            // failure durations (s)
  kMetricCount
};

struct SummaryData {
  InventoryCounts counts;
  int elementCount = 0;      // E: elements of the stress mode
  int simulationCount = 0;   // S: lines of "StressMags.txt"
  std::vector<int> magnitude;  // [S] the stress mode's column of "StressMags.txt"
  std::vector<int> failed;     // [S] "FailedSims.txt", nonzero = failed

  std::vector<int> failureDurPressure;  // [S]
  std::vector<int> failureDurQuality;   // [S]
  std::vector<float> pFailPeriodDemand; // [S] read, enters no summary file
  std::vector<float> qFailPeriodDemand; // [S] read, enters no summary file
  std::vector<float> affectedVolP, affectedVolS, affectedVolQ;     // [S]
  std::vector<float> affectedFracP, affectedFracS, affectedFracQ;  // [S]

  std::vector<int> savedRuns;                // run number of each saved status row
  std::vector<std::vector<int>> statusRows;  // [savedRuns][E]
};

// Element count E of a stress mode from the counts (1 pipes, 2 pumps,
// 3 demand nodes, 4 nodes); 0 for any other mode.
int summaryElementCount(const InventoryCounts& counts, int stressMode);

// Status file of a stress mode ("FailureStatus_pipes.txt" ...); nullptr
// for a mode outside 1 to 4.
const char* statusFileName(int stressMode);

// Runs every reader in order, going on after a reader's failure so that
// every problem is reported once; returns true only when all of them read
// completely. stressMode must be 1 to 4.
bool loadSummaryData(const char* folder, int stressMode, SummaryData& data);

// A metric of simulation sim as the summary compares and sums it:
// durations as single-precision floats.
float metricValue(const SummaryData& data, int metric, int sim);

}  // namespace velmo
