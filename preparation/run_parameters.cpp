// Velmo_SaveInputs' body: one small text file per parameter.
#include "preparation/run_parameters.h"

#include <cstdio>

#include "interface/platform/messages.h"
#include "interface/platform/result_paths.h"

namespace velmo {
namespace {

// Writes one value with its format; 0 on success, -1 when the file cannot
// be created (also a path too long to build) or the write or close fails.
template <typename Value>
int writeValueFile(const char* folder, const char* name, const char* format, Value value) {
  std::FILE* f = openResultFile(folder, name, "w");
  if (!f) return -1;
  const bool written = std::fprintf(f, format, value) >= 0 && !std::ferror(f);
  const int closed = std::fclose(f);
  return written && closed == 0 ? 0 : -1;
}

// Remembers the first file that could not be written.
struct Recorder {
  const char* firstFailed = nullptr;
  void note(const char* name, int result) {
    if (result != 0 && !firstFailed) firstFailed = name;
  }
};

}  // namespace

int writeMaxMagFile(const char* resultsFolder, int maxMag) {
  return writeValueFile(resultsFolder, "MaxMag.txt", "%i\n", maxMag);
}

int writeSeedFile(const char* resultsFolder, int seed) {
  return writeValueFile(resultsFolder, "Seed.txt", "%d\n", seed);
}

int saveRunParameters(const char* resultsFolder, const RunParameters& p) {
  Recorder r;
  const char* nameWDS = p.nameWDS ? p.nameWDS : "";
  const char* nameRun = p.nameRun ? p.nameRun : "";
  // The reals are widened to double for printf, so each prints as its exact
  // single-precision value rounded to the given decimals.
  r.note("MaxMag.txt", writeMaxMagFile(resultsFolder, p.maxMag));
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
  if (p.seedOption == 2) r.note("Seed.txt", writeSeedFile(resultsFolder, p.seed));
  if (r.firstFailed) {
    showCreateFailed(resultsFolder, r.firstFailed);
    return -1;
  }
  return 0;
}

}  // namespace velmo
