// Exports of the two analyses and their shared run wrapper: the folder is
// taken for this analysis alone, the body runs, then "Complete.txt" is
// written in every case, so that a front end that does not wait on the call
// can tell that it has returned. Nothing may throw across the C boundary.
#include "interface/velmocode.h"

#include "analysis/completion_marker.h"
#include "analysis/multiple_analysis.h"
#include "analysis/resume_replay.h"
#include "analysis/single_analysis.h"
#include "interface/platform/export_guard.h"

namespace {

// Results of the run exports besides the marker's 0 (written) and 1 (could
// not be written).
constexpr int kRunNotAllWritten = 2;  // a result file failed, or memory ran out
constexpr int kRunFolderInUse = 3;    // another analysis holds the folder

// The run wrapper of both analysis exports.
template <typename Parameters>
int runAndMarkComplete(const char* exportName, const char* resultsFolder,
                       void (*body)(const Parameters&), const Parameters& parameters) {
  velmo::ExportCall call(exportName);
  const velmo::FolderLockResult lock = call.lockResultsFolder(resultsFolder);
  if (lock == velmo::FolderLockResult::InUse) return kRunFolderInUse;
  // An analysis whose end could not be signalled does not start.
  if (!velmo::completionMarkerWritable(resultsFolder)) return 1;
  if (lock == velmo::FolderLockResult::Failed) {
    call.showLockFileFailed(resultsFolder);
    return 1;
  }
  if (!call.run([&] { body(parameters); })) velmo::closeToolkitQuietly();
  // An analysis stopped on request is not complete: no marker, so that the
  // folder does not look finished (the command line resumes it).
  if (velmo::analysisStopRequested()) return 1;
  int result = 1;
  call.run([&] { result = velmo::writeCompletionMarker(resultsFolder); });
  if (result == 0 && call.failureReported()) result = kRunNotAllWritten;
  return result;
}

// The parameters that both analysis exports take, as one record.
velmo::AnalysisParameters analysisParameters(int stressMode, const char* networkFile,
                                             const char* resultsFolder, const char* reportFile,
                                             int simDuration, float limPressure,
                                             int systemFailStart, int systemFailDur,
                                             float limContam, float demIncrease,
                                             int contamRate) {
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
  return p;
}

}  // namespace

extern "C" {

VELMO_API int VELMO_CALL Velmo_RunSingle(int stressMode, int /*analysisType*/,
                                         const char* networkFile, const char* resultsFolder,
                                         const char* reportFile, int simDuration,
                                         float limPressure, int systemFailStart,
                                         int systemFailDur, float limContam,
                                         float demIncrease, int contamRate) {
  const velmo::AnalysisParameters p =
      analysisParameters(stressMode, networkFile, resultsFolder, reportFile, simDuration,
                         limPressure, systemFailStart, systemFailDur, limContam, demIncrease,
                         contamRate);
  return runAndMarkComplete("Velmo_RunSingle", resultsFolder, velmo::runSingleAnalysis, p);
}

VELMO_API int VELMO_CALL Velmo_RunMultiple(int seedMode, int seed, int /*reserved*/,
                                           int stressMode, int analysisType,
                                           const char* networkFile, const char* resultsFolder,
                                           const char* reportFile, int simDuration,
                                           int numRandom, float limPressure,
                                           int systemFailStart, int systemFailDur,
                                           float limContam, float demIncrease, int contamRate,
                                           int maxMag) {
  velmo::MultipleParameters m;
  m.seedMode = seedMode;
  m.seed = seed;
  m.analysisType = analysisType;
  m.numRandom = numRandom;
  m.maxMag = maxMag;
  m.analysis = analysisParameters(stressMode, networkFile, resultsFolder, reportFile,
                                  simDuration, limPressure, systemFailStart, systemFailDur,
                                  limContam, demIncrease, contamRate);
  return runAndMarkComplete("Velmo_RunMultiple", resultsFolder, velmo::runMultipleAnalysis, m);
}

}  // extern "C"
