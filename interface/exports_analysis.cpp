// Export of the single-mode analysis and its run wrapper: the body runs,
// then "Complete.txt" is written in every case, so that a front end that
// does not wait on the call can tell that it has returned. Nothing may
// throw across the C boundary.
#include "interface/velmocode.h"

#include "analysis/completion_marker.h"
#include "analysis/single_analysis.h"

extern "C" {

VELMO_API int VELMO_CALL Velmo_RunSingle(int stressMode, int /*analysisType*/,
                                         const char* networkFile, const char* resultsFolder,
                                         const char* reportFile, int simDuration,
                                         float limPressure, int systemFailStart,
                                         int systemFailDur, float limContam,
                                         float demIncrease, int contamRate) {
  // An analysis whose end could not be signalled does not start.
  if (!velmo::completionMarkerPathFits(resultsFolder)) return 1;
  velmo::AnalysisParameters p;
  p.stressMode = stressMode;
  p.networkFile = networkFile;
  p.resultsFolder = resultsFolder;
  p.reportFile = reportFile;
  p.simDuration = simDuration;
  p.limPressure = limPressure;
  p.systemFailStart = systemFailStart;
  p.systemFailDur = systemFailDur;
  p.limContam = limContam;
  p.demIncrease = demIncrease;
  p.contamRate = contamRate;
  try {
    velmo::runSingleAnalysis(p);
  } catch (...) {
    // Out of memory for the tables is the only way here; the marker still
    // tells the caller that the call has returned.
  }
  try {
    return velmo::writeCompletionMarker(resultsFolder);
  } catch (...) {
    return 1;
  }
}

}  // extern "C"
