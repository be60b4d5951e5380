// The body of Velmo_ExtractSummary: reads a results folder back and writes
// the three response-curve files and the eighteen status summary files.
#pragma once

namespace velmo {

// Result when the summary stopped before writing a file (a reader or an
// output file reported a problem): the value of a failed close.
constexpr int kSummaryStopped = -1;

// stressMode must be 1 to 4 (the export checks it). Every reader runs and
// reports its own problem first; after any problem no summary file is
// written. Returns the result of closing the last status summary file (0
// after a normal run), or kSummaryStopped.
int extractSummary(const char* runTitle, const char* resultsFolder, int stressMode, int numRandom);

}  // namespace velmo
