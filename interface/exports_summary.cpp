// Exports of the initialisation report and the results summary. Each checks
// the stress mode (the one rule of every export that takes one) and calls
// one body under the exports' guard; nothing may throw across the C
// boundary.
#include "interface/velmocode.h"

#include "interface/platform/export_guard.h"
#include "interface/platform/messages.h"
#include "preparation/initialisation_report.h"
#include "summary/extract_summary.h"

extern "C" {

VELMO_API int VELMO_CALL Velmo_Initialise(int writeInventory, int stressMode, int analysisType,
                                          const char* networkFile, const char* resultsFolder,
                                          const char* reportFile, int simDuration, int numRandom,
                                          float limPressure, int maxMag, int nodeLimit, int linkLimit) {
  velmo::ExportCall call("Velmo_Initialise");
  int result = 0;
  const bool returned = call.run([&] {
    if (!velmo::checkStressMode(stressMode)) return;
    result = velmo::initialiseAnalysis(writeInventory, stressMode, analysisType, networkFile, resultsFolder,
                                       reportFile, simDuration, numRandom, limPressure, maxMag, nodeLimit,
                                       linkLimit);
  });
  if (!returned) {
    velmo::closeToolkitQuietly();
    result = 0;
  }
  return result;
}

VELMO_API int VELMO_CALL Velmo_ExtractSummary(const char* runTitle, const char* resultsFolder, int stressMode,
                                              int numRandom) {
  velmo::ExportCall call("Velmo_ExtractSummary");
  int result = velmo::kSummaryStopped;
  const bool returned = call.run([&] {
    if (!velmo::checkStressMode(stressMode)) return;
    // The summary reads what an analysis writes: never while one runs. A
    // folder where no lock file can be made is left to the readers, whose
    // messages name the file that is missing.
    if (call.lockResultsFolder(resultsFolder) == velmo::FolderLockResult::InUse) return;
    result = velmo::extractSummary(runTitle ? runTitle : "", resultsFolder ? resultsFolder : "", stressMode,
                                   numRandom);
  });
  // Out of memory for the loaded arrays (element and run counts come from
  // the files) has shown its message; a summary file that failed to be
  // written shows its own.
  if (!returned || (result == 0 && call.failureReported())) result = velmo::kSummaryStopped;
  return result;
}

}  // extern "C"
