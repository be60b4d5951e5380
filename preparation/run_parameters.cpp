// Velmo_SaveInputs' body: one small text file per parameter.
#include "preparation/run_parameters.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "interface/platform/file_io.h"
#include "interface/platform/result_paths.h"

namespace velmo {
namespace {

// How writing one file went: its path, and the step and errno of a failure.
struct FileOutcome {
  bool failed = false;
  bool opening = false;  // the file could not be created (or its path built)
  int error = 0;
  std::string path;
};

// Writes one value with its format, through the checked file functions.
template <typename Value>
FileOutcome writeValueFile(const char* folder, const char* name, const char* format, Value value) {
  FileOutcome outcome;
  std::FILE* f = openResultFile(folder, name, "w");
  if (!f) {
    outcome = {true, true, errno, wholeResultPath(folder, name)};
    return outcome;
  }
  const bool written = writeFormatted(f, format, value);
  int error = written ? 0 : errno;
  const bool closed = closeFile(f);
  if (written && !closed) error = errno;
  if (!written || !closed) outcome = {true, false, error, wholeResultPath(folder, name)};
  return outcome;
}

// The one message of a failed file.
void showFailure(const FileOutcome& outcome) {
  if (outcome.opening) showOpenFailed(outcome.path.c_str(), outcome.error);
  else showWriteFailed(outcome.path.c_str(), outcome.error);
}

int reported(const FileOutcome& outcome) {
  if (!outcome.failed) return 0;
  showFailure(outcome);
  return -1;
}

// Remembers the first file that could not be written.
struct Recorder {
  FileOutcome first;
  void note(const char* /*name*/, const FileOutcome& outcome) {
    if (outcome.failed && !first.failed) first = outcome;
  }
};

}  // namespace

int writeMaxMagFile(const char* resultsFolder, int maxMag) {
  return reported(writeValueFile(resultsFolder, "MaxMag.txt", "%i\n", maxMag));
}

int writeSeedFile(const char* resultsFolder, int seed) {
  return reported(writeValueFile(resultsFolder, "Seed.txt", "%d\n", seed));
}

int saveRunParameters(const char* resultsFolder, const RunParameters& p) {
  Recorder r;
  const char* nameWDS = p.nameWDS ? p.nameWDS : "";
  const char* nameRun = p.nameRun ? p.nameRun : "";
  // The reals are widened to double for printf, so each prints as its exact
  // single-precision value rounded to the given decimals.
  r.note("MaxMag.txt", writeValueFile(resultsFolder, "MaxMag.txt", "%i\n", p.maxMag));
  r.note("AnalysisType.txt", writeValueFile(resultsFolder, "AnalysisType.txt", "%i\n", p.analysisType));
  r.note("SimDuration.txt", writeValueFile(resultsFolder, "SimDuration.txt", "%i\n", p.simDuration));
  r.note("SystemFailMode.txt", writeValueFile(resultsFolder, "SystemFailMode.txt", "%i\n", p.systemFailMode));
  r.note("NameWDS.txt", writeValueFile(resultsFolder, "NameWDS.txt", "%s", nameWDS));  // no line end
  r.note("NameRun.txt", writeValueFile(resultsFolder, "NameRun.txt", "%s\n", nameRun));
  r.note("SystemFailStart.txt", writeValueFile(resultsFolder, "SystemFailStart.txt", "%i\n", p.systemFailStart));
  r.note("SystemFailDur.txt", writeValueFile(resultsFolder, "SystemFailDur.txt", "%i\n", p.systemFailDur));
  r.note("DemIncrease.txt", writeValueFile(resultsFolder, "DemIncrease.txt", "%.4f\n", static_cast<double>(p.demIncrease)));
  r.note("ContamRate.txt", writeValueFile(resultsFolder, "ContamRate.txt", "%i\n", p.contamRate));
  r.note("LimContam.txt", writeValueFile(resultsFolder, "LimContam.txt", "%.8f\n", static_cast<double>(p.limContam)));
  r.note("LimPressure.txt", writeValueFile(resultsFolder, "LimPressure.txt", "%.4f\n", static_cast<double>(p.limPressure)));
  r.note("NumRandom.txt", writeValueFile(resultsFolder, "NumRandom.txt", "%d\n", p.numRandom));
  if (p.seedOption == 2) r.note("Seed.txt", writeValueFile(resultsFolder, "Seed.txt", "%d\n", p.seed));
  return reported(r.first);
}

}  // namespace velmo
