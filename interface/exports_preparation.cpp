// Exports of the preparation subsystem: the installation test and the
// run-parameter files. Each checks nothing itself and calls one body;
// nothing may throw across the C boundary.
#include "interface/velmocode.h"

#include "interface/platform/messages.h"
#include "interface/platform/platform.h"
#include "preparation/installation_test.h"
#include "preparation/run_parameters.h"

extern "C" {

VELMO_API int VELMO_CALL Velmo_TestRun(const char* networkFile, void* /*reserved*/, const char* reportFile) {
  int result = velmo::kTestRunToolkitFailed;
  try {
    result = velmo::runInstallationTest(networkFile, reportFile);
  } catch (...) {
    result = velmo::kTestRunToolkitFailed;
  }
  if (result == velmo::kTestRunLoadFailed) {
    velmo::showMessage("epanet2.dll load failed: Please check programme installation.", velmo::kCaptionError);
  }
  return result;
}

VELMO_API int VELMO_CALL Velmo_SaveInputs(int seedOption, int seed, int numRandom, float limContam,
                                          float limPressure, int contamRate, float demIncrease,
                                          int systemFailDur, int systemFailStart, int systemFailMode,
                                          int analysisType, int /*reserved12*/, const char* resultsFolder,
                                          int /*reserved14*/, int simDuration, const char* nameWDS,
                                          const char* nameRun, int maxMag) {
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
  try {
    return velmo::saveRunParameters(resultsFolder, p);
  } catch (...) {
    return -1;
  }
}

}  // extern "C"
