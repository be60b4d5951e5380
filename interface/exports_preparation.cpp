// Exports of the preparation subsystem: the installation test and the
// run-parameter files. Each checks nothing itself and calls one body under
// the exports' guard; nothing may throw across the C boundary.
#include "interface/velmocode.h"

#include "interface/platform/export_guard.h"
#include "interface/platform/messages.h"
#include "interface/platform/platform.h"
#include "preparation/installation_test.h"
#include "preparation/run_parameters.h"

extern "C" {

// Runs the installation test and returns its code. The result is kTestRunToolkitFailed before the
// body runs and again when it throws; in that case closeToolkitQuietly also closes a network the
// test may have left open, so that the next call finds the toolkit free. The load failure message
// is shown after the run, while call still holds the exports' lock.
VELMO_API int VELMO_CALL Velmo_TestRun(const char* networkFile, void* /*reserved*/, const char* reportFile) {
  velmo::ExportCall call("Velmo_TestRun");
  int result = velmo::kTestRunToolkitFailed;
  if (!call.run([&] { result = velmo::runInstallationTest(networkFile, reportFile); })) {
    velmo::closeToolkitQuietly();
    result = velmo::kTestRunToolkitFailed;
  }
  if (result == velmo::kTestRunLoadFailed) {
    velmo::showMessage("epanet2.dll load failed: Please check programme installation.", velmo::kCaptionError);
  }
  return result;
}

// Copies the arguments into one record by name and saves it. The system failure duration comes
// before its start here, the reverse of the analysis exports, and both are int, so swapped
// arguments would compile unnoticed. The returned value is that of saveRunParameters, or -1 when
// the body throws.
VELMO_API int VELMO_CALL Velmo_SaveInputs(int seedOption, int seed, int numRandom, float limContam,
                                          float limPressure, int contamRate, float demIncrease,
                                          int systemFailDur, int systemFailStart, int systemFailMode,
                                          int analysisType, int /*reserved12*/, const char* resultsFolder,
                                          int /*reserved14*/, int simDuration, const char* nameWDS,
                                          const char* nameRun, int maxMag) {
  velmo::ExportCall call("Velmo_SaveInputs");
  velmo::RunParameters p;
  p.seedOption = seedOption;
  p.seed = seed;
  p.numRandom = numRandom;
  p.limContam = limContam;
  p.limPressure = limPressure;
  p.contamRate = contamRate;
  p.demIncrease = demIncrease;
  p.systemFailDur = systemFailDur;
  p.systemFailStart = systemFailStart;
  p.systemFailMode = systemFailMode;
  p.analysisType = analysisType;
  p.simDuration = simDuration;
  p.nameWDS = nameWDS;
  p.nameRun = nameRun;
  p.maxMag = maxMag;
  int result = -1;
  if (!call.run([&] { result = velmo::saveRunParameters(resultsFolder, p); })) result = -1;
  return result;
}

}  // extern "C"
