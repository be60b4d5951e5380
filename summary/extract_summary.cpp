// The summary call: load, reduce, write (see extract_summary.h).
#include "summary/extract_summary.h"

#include "summary/response_curves.h"
#include "summary/status_summary.h"
#include "summary/summary_data.h"

namespace velmo {

// Loads the folder into one SummaryData, reduces it to curve rows and writes the curve files, then
// the status files; a failed load or curve file returns early, so no status file is written.
int extractSummary(const char* runTitle, const char* resultsFolder, int stressMode, int numRandom) {
  SummaryData data;
  if (!loadSummaryData(resultsFolder, stressMode, data)) return kSummaryStopped;
  const std::vector<CurveRow> rows = computeResponseCurves(data, numRandom);
  if (!writeResponseCurveFiles(resultsFolder, runTitle, stressMode, rows)) return kSummaryStopped;
  return writeStatusSummaryFiles(resultsFolder, data, chooseStatusRuns(data));
}

}  // namespace velmo
