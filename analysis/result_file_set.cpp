// Names, formats and order of the result file set.
#include "analysis/result_file_set.h"

#include <cerrno>
#include <charconv>
#include <cstdarg>
#include <cstring>
#include <string>

#include "interface/platform/file_io.h"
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

namespace {

// Cuts the first `count` files of the set back to their last complete
// scenario (a file that was only partly written included).
void rollBack(ResultFileSet& set, int count) {
  for (int i = 0; i < count; ++i)
    if (set.files[i]) truncateFile(set.files[i], set.committed[i]);
}

void discardPending(ResultFileSet& set) {
  for (std::string& lines : set.pending) lines.clear();
}

}  // namespace

ResultFileSet::~ResultFileSet() {
  for (std::FILE*& file : files) {
    if (file) std::fclose(file);
    file = nullptr;
  }
}

bool openResultFileSet(ResultFileSet& set, const char* resultsFolder) {
  closeResultFileSet(set);
  allocationSeam();
  set.failed = false;
  discardPending(set);
  for (int i = 0; i < kResultFileCount; ++i) {
    set.paths[i] = wholeResultPath(resultsFolder, kResultFileNames[i]);
    set.committed[i] = 0;
    set.files[i] = createResultFile(resultsFolder, kResultFileNames[i]);
    if (!set.files[i]) {
      for (int j = 0; j < i; ++j) {
        std::fclose(set.files[j]);
        set.files[j] = nullptr;
      }
      return false;
    }
    // Unbuffered: every scenario's lines reach the file in one write each
    // when flushResultFileSet runs, and nothing waits in a buffer that a
    // crash or a cut back could lose or misplace.
    std::setvbuf(set.files[i], nullptr, _IONBF, 0);
  }
  return true;
}

void saveStatusRow(ResultFileSet& set, int stressMode, const int* flags, int flagCount,
                   int runNumber) {
  // The row is the same as "%i\t" per flag and a line end.
  std::string& row = set.pending[statusFileOf(stressMode)];
  row.reserve(row.size() + static_cast<std::size_t>(flagCount > 0 ? flagCount : 0) * 2 + 1);
  char digits[16];
  for (int i = 0; i < flagCount; ++i) {
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, flags[i]);
    row.append(digits, end.ptr);
    row += '\t';
  }
  row += '\n';
  appendFormatted(set.pending[kRunsSaved], "%i\n", runNumber);
}

void writeRunResults(ResultFileSet& set, int failed, const StressCounts& counts,
                     const FailureMetrics& m, int endTime) {
  std::string* f = set.pending;
  appendFormatted(f[kFailedSims], "%i\n", failed);
  appendFormatted(f[kStressMags], "%i \t%i \t%i \t%i\n", counts.pipes, counts.pumps,
                  counts.demandNodes, counts.contamNodes);
  appendFormatted(f[kFailureDurPressure], "%i\n", m.failureDurPressure);
  appendFormatted(f[kFailureDurQuality], "%i\n", m.failureDurQuality);
  appendFormatted(f[kTotalDemand], "%.4f\n", m.totalDemand);
  appendFormatted(f[kPFailPeriodDemand], "%.4f\n", m.pFailPeriodDemand);
  appendFormatted(f[kQFailPeriodDemand], "%.4f\n", m.qFailPeriodDemand);
  appendFormatted(f[kAffectedVolP], "%.4f\n", m.affectedVolP);
  appendFormatted(f[kAffectedVolS], "%.4f\n", m.affectedVolS);
  appendFormatted(f[kAffectedVolQ], "%.4f\n", m.affectedVolQ);
  appendFormatted(f[kEndTime], "%i\n", endTime);
  appendFormatted(f[kAffectedFracP], "%.6f\n", m.affectedFracP);
  appendFormatted(f[kAffectedFracS], "%.6f\n", m.affectedFracS);
  appendFormatted(f[kAffectedFracQ], "%.6f\n", m.affectedFracQ);
}

// The order in which a scenario's lines reach their files. No set of files
// can change at once, so a process killed half way through leaves some
// files one scenario ahead; the order makes that harmless: "StressMags.txt",
// from whose lines the summary counts the runs, comes after every other
// per-run file, and the status rows, which name a run, come last.
const ResultFile kCommitOrder[kResultFileCount] = {
    kFailedSims,   kFailureDurPressure, kFailureDurQuality, kTotalDemand,   kPFailPeriodDemand,
    kQFailPeriodDemand, kAffectedVolP,  kAffectedVolS,      kAffectedVolQ,  kEndTime,
    kAffectedFracP, kAffectedFracS,     kAffectedFracQ,     kStressMags,    kStatusPipes,
    kStatusDemandNodes, kStatusContamNodes, kStatusPumps,   kRunsSaved};

bool flushResultFileSet(ResultFileSet& set) {
  if (set.failed) return false;
  for (int k = 0; k < kResultFileCount; ++k) {
    const int i = kCommitOrder[k];
    std::FILE* file = set.files[i];
    std::string& lines = set.pending[i];
    if (!file || lines.empty()) continue;
    if (writeFile(file, lines.data(), lines.size()) && flushFile(file)) continue;
    const int error = errno;
    // Every file back to the last complete scenario (those not written in
    // this round are there already).
    rollBack(set, kResultFileCount);
    discardPending(set);
    set.failed = true;
    showWriteFailed(set.paths[i].c_str(), error);
    return false;
  }
  for (int i = 0; i < kResultFileCount; ++i) {
    if (!set.files[i] || set.pending[i].empty()) continue;
    set.committed[i] = filePosition(set.files[i]);
    set.pending[i].clear();
  }
  return true;
}

bool closeResultFileSet(ResultFileSet& set) {
  bool open = false;
  for (std::FILE* file : set.files) open = open || file != nullptr;
  if (!open) return !set.failed;
  flushResultFileSet(set);
  for (int i = 0; i < kResultFileCount; ++i) {
    std::FILE*& file = set.files[i];
    if (!file) continue;
    if (!closeFile(file) && !set.failed) {
      set.failed = true;
      showWriteFailed(set.paths[i].c_str(), errno);
    }
    file = nullptr;
  }
  return !set.failed;
}

}  // namespace velmo
