// Names, formats and order of the result file set.
#include "analysis/result_file_set.h"

#include <charconv>
#include <cstring>
#include <string>

#include "interface/platform/messages.h"
#include "interface/platform/result_paths.h"

namespace velmo {

const char* const kResultFileNames[kResultFileCount] = {
    "StressMags.txt",          "FailureDur_pressure.txt",
    "FailureDur_quality.txt",  "TotalDemand.txt",
    "FailureStatus_pipes.txt", "FailureStatus_demandnodes.txt",
    "FailureStatus_contamnodes.txt", "FailureStatus_pumps.txt",
    "PFailPeriodDemand.txt",   "QFailPeriodDemand.txt",
    "AffectedVolP.txt",        "AffectedVolS.txt",
    "AffectedVolQ.txt",        "EndTime.txt",
    "FailedSims.txt",          "FailureStatus_RunsSaved.txt",
    "AffectedFracP.txt",       "AffectedFracS.txt",
    "AffectedFracQ.txt"};

ResultFile statusFileOf(int stressMode) {
  switch (stressMode) {
    case 1: return kStatusPipes;
    case 2: return kStatusPumps;
    case 3: return kStatusDemandNodes;
    default: return kStatusContamNodes;
  }
}

bool openResultFileSet(ResultFileSet& set, const char* resultsFolder) {
  set = ResultFileSet{};
  for (int i = 0; i < kResultFileCount; ++i) {
    set.files[i] = openResultFile(resultsFolder, kResultFileNames[i], "w");
    if (set.files[i]) continue;
    showCreateFailed(resultsFolder, kResultFileNames[i]);
    closeResultFileSet(set);
    return false;
  }
  return true;
}

void saveStatusRow(ResultFileSet& set, int stressMode, const int* flags, int flagCount,
                   int runNumber) {
  // The row is the same as "%i\t" per flag and a line end, formatted into
  // one buffer and written at once: rows are written for every scenario
  // and can hold hundreds of flags.
  std::FILE* status = set.files[statusFileOf(stressMode)];
  std::string row;
  row.reserve(static_cast<std::size_t>(flagCount > 0 ? flagCount : 0) * 2 + 1);
  char digits[16];
  for (int i = 0; i < flagCount; ++i) {
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, flags[i]);
    row.append(digits, end.ptr);
    row += '\t';
  }
  row += '\n';
  std::fwrite(row.data(), 1, row.size(), status);
  std::fprintf(set.files[kRunsSaved], "%i\n", runNumber);
}

void writeRunResults(ResultFileSet& set, int failed, const StressCounts& counts,
                     const FailureMetrics& m, int endTime) {
  std::FILE* const* f = set.files;
  std::fprintf(f[kFailedSims], "%i\n", failed);
  std::fprintf(f[kStressMags], "%i \t%i \t%i \t%i\n", counts.pipes, counts.pumps,
               counts.demandNodes, counts.contamNodes);
  std::fprintf(f[kFailureDurPressure], "%i\n", m.failureDurPressure);
  std::fprintf(f[kFailureDurQuality], "%i\n", m.failureDurQuality);
  std::fprintf(f[kTotalDemand], "%.4f\n", m.totalDemand);
  std::fprintf(f[kPFailPeriodDemand], "%.4f\n", m.pFailPeriodDemand);
  std::fprintf(f[kQFailPeriodDemand], "%.4f\n", m.qFailPeriodDemand);
  std::fprintf(f[kAffectedVolP], "%.4f\n", m.affectedVolP);
  std::fprintf(f[kAffectedVolS], "%.4f\n", m.affectedVolS);
  std::fprintf(f[kAffectedVolQ], "%.4f\n", m.affectedVolQ);
  std::fprintf(f[kEndTime], "%i\n", endTime);
  std::fprintf(f[kAffectedFracP], "%.6f\n", m.affectedFracP);
  std::fprintf(f[kAffectedFracS], "%.6f\n", m.affectedFracS);
  std::fprintf(f[kAffectedFracQ], "%.6f\n", m.affectedFracQ);
}

void closeResultFileSet(ResultFileSet& set) {
  for (std::FILE*& file : set.files) {
    if (file) std::fclose(file);
    file = nullptr;
  }
}

}  // namespace velmo
