// The result file set: nineteen text files in the results folder that both
// analysis drivers fill, one line per simulation in the per-run files and
// one row per saved combination in the status files.
#pragma once

#include <cstdio>

#include "simulation/failure_metrics.h"

namespace velmo {

// The files in their open (and close) order.
enum ResultFile {
  kStressMags, kFailureDurPressure, kFailureDurQuality, kTotalDemand,
  kStatusPipes, kStatusDemandNodes, kStatusContamNodes, kStatusPumps,
  kPFailPeriodDemand, kQFailPeriodDemand, kAffectedVolP, kAffectedVolS,
  kAffectedVolQ, kEndTime, kFailedSims, kRunsSaved, kAffectedFracP,
  kAffectedFracS, kAffectedFracQ,
  kResultFileCount
};

// The file name of each ResultFile.
extern const char* const kResultFileNames[kResultFileCount];

// The status file of stress mode 1 to 4 (any other value: the contaminated
// nodes' file).
ResultFile statusFileOf(int stressMode);

struct ResultFileSet {
  std::FILE* files[kResultFileCount] = {};
};

// Numbers of failed pipes, failed pumps, failed demand nodes and
// contaminated nodes of one combination ("StressMags.txt").
struct StressCounts {
  int pipes = 0;
  int pumps = 0;
  int demandNodes = 0;
  int contamNodes = 0;
};

// Creates (or empties) the nineteen files in order. A file that cannot be
// created shows one message naming it, closes those already open and
// returns false: no analysis runs without its whole file set.
bool openResultFileSet(ResultFileSet& set, const char* resultsFolder);

// Writes the failure-flag vector as a row of the stress mode's status file
// and the run number to "FailureStatus_RunsSaved.txt".
void saveStatusRow(ResultFileSet& set, int stressMode, const int* flags, int flagCount,
                   int runNumber);

// Writes one line to each per-run file, in the fixed write order.
void writeRunResults(ResultFileSet& set, int failed, const StressCounts& counts,
                     const FailureMetrics& metrics, int endTime);

// Closes the files in their open order; safe on a set that is not open.
void closeResultFileSet(ResultFileSet& set);

}  // namespace velmo
