// Exports of the initialisation report and the results summary. Each checks
// the stress mode (the one rule of every export that takes one) and calls
// one body; nothing may throw across the C boundary.
#include "interface/velmocode.h"

#include "interface/platform/messages.h"
#include "preparation/initialisation_report.h"
#include "summary/extract_summary.h"

extern "C" {

VELMO_API int VELMO_CALL Velmo_Initialise(int writeInventory, int stressMode, int analysisType,
                                          const char* networkFile, const char* resultsFolder,
                                          const char* reportFile, int simDuration, int numRandom,
                                          float limPressure, int maxMag, int nodeLimit, int linkLimit) {
  try {
    if (!velmo::checkStressMode(stressMode)) return 0;
    return velmo::initialiseAnalysis(writeInventory, stressMode, analysisType, networkFile, resultsFolder,
                                     reportFile, simDuration, numRandom, limPressure, maxMag, nodeLimit,
                                     linkLimit);
  } catch (...) {
    return 0;
  }
}

VELMO_API int VELMO_CALL Velmo_ExtractSummary(const char* runTitle, const char* resultsFolder, int stressMode,
                                              int numRandom) {
  try {
    if (!velmo::checkStressMode(stressMode)) return velmo::kSummaryStopped;
    return velmo::extractSummary(runTitle ? runTitle : "", resultsFolder ? resultsFolder : "", stressMode,
                                 numRandom);
  } catch (...) {
    // Out of memory for the loaded arrays (element and run counts come
    // from the files) is the only way here.
    return velmo::kSummaryStopped;
  }
}

}  // extern "C"
