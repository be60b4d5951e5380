// The result file set: nineteen text files in the results folder that both
// analysis drivers fill, one line per simulation in the per-run files and
// one row per saved combination in the status files.
#pragma once

#include <cstdio>
#include <string>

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

// The open set. Lines are gathered per file in `pending` and written when
// the scenario is complete (flushResultFileSet), all files at once; a file
// that fails there is reported and every file is cut back to the end of the
// last complete scenario, so the per-run files always hold the same number
// of lines, also after a full disk, and after an interrupted or killed run
// every finished scenario is on disk.
struct ResultFileSet {
  std::FILE* files[kResultFileCount] = {};
  std::string paths[kResultFileCount];
  std::string pending[kResultFileCount];       // lines not yet written
  long long committed[kResultFileCount] = {};  // bytes of complete scenarios
  bool failed = false;  // a write failed: its message is shown, nothing more is written

  ResultFileSet() = default;
  // Closes what is still open, without messages (an analysis ended by an
  // exception leaves no file open behind it).
  ~ResultFileSet();
  ResultFileSet(const ResultFileSet&) = delete;
  ResultFileSet& operator=(const ResultFileSet&) = delete;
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
// created shows one message naming it ("Error creating <path>" or "Path too
// long: <path>"), closes those already open and returns false: no analysis
// runs without its whole file set.
bool openResultFileSet(ResultFileSet& set, const char* resultsFolder);

// Writes the failure-flag vector as a row of the stress mode's status file
// and the run number to "FailureStatus_RunsSaved.txt".
void saveStatusRow(ResultFileSet& set, int stressMode, const int* flags, int flagCount,
                   int runNumber);

// Writes one line to each per-run file, in the fixed write order.
void writeRunResults(ResultFileSet& set, int failed, const StressCounts& counts,
                     const FailureMetrics& metrics, int endTime);

// Writes the lines gathered since the last call to their files and flushes
// them: called once a scenario's lines are all written. A write or flush
// that fails shows one message ("Error writing <path>: <reason>"), cuts
// every file back to the last complete scenario and returns false; the
// analysis then stops as on an error stop. False at once after a failure.
bool flushResultFileSet(ResultFileSet& set);

// Writes what is still gathered (the status rows saved after the last
// scenario), then closes the files in their open order; safe on a set that
// is not open. A failure shows its one message (none when one was already
// shown); returns false when any write of the set failed.
bool closeResultFileSet(ResultFileSet& set);

}  // namespace velmo
