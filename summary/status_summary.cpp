// Status summary choices and files (see status_summary.h).
#include "summary/status_summary.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "interface/platform/file_io.h"
#include "interface/platform/messages.h"
#include "interface/platform/result_paths.h"

namespace velmo {
namespace {

struct StatusFile {
  const char* name;
  int metric;
  bool largest;
};

// The two supply-duration files use the pressure durations, as the supply
// response curve does; their choice is that of the pressure-duration files.
const StatusFile kStatusFiles[kStatusFileCount] = {
    {"Statuses_P_Mag1Min.txt", kVolP, false},  {"Statuses_P_Mag1Max.txt", kVolP, true},
    {"Statuses_P_Mag2Min.txt", kFracP, false}, {"Statuses_P_Mag2Max.txt", kFracP, true},
    {"Statuses_P_DurMin.txt", kDurP, false},   {"Statuses_P_DurMax.txt", kDurP, true},
    {"Statuses_S_Mag1Min.txt", kVolS, false},  {"Statuses_S_Mag1Max.txt", kVolS, true},
    {"Statuses_S_Mag2Min.txt", kFracS, false}, {"Statuses_S_Mag2Max.txt", kFracS, true},
    {"Statuses_S_DurMin.txt", kDurP, false},   {"Statuses_S_DurMax.txt", kDurP, true},
    {"Statuses_Q_Mag1Min.txt", kVolQ, false},  {"Statuses_Q_Mag1Max.txt", kVolQ, true},
    {"Statuses_Q_Mag2Min.txt", kFracQ, false}, {"Statuses_Q_Mag2Max.txt", kFracQ, true},
    {"Statuses_Q_DurMin.txt", kDurQ, false},   {"Statuses_Q_DurMax.txt", kDurQ, true},
};

// Strictly smaller (or larger) value of simulation a than of b; durations
// compare as integers, volumes and fractions as single-precision floats.
bool beats(const SummaryData& data, const StatusFile& file, int a, int b) {
  if (file.metric == kDurP || file.metric == kDurQ) {
    const std::vector<int>& dur = file.metric == kDurP ? data.failureDurPressure : data.failureDurQuality;
    return file.largest ? dur[a] > dur[b] : dur[a] < dur[b];
  }
  const float va = metricValue(data, file.metric, a);
  const float vb = metricValue(data, file.metric, b);
  return file.largest ? va > vb : va < vb;
}

}  // namespace

std::vector<StatusChoices> chooseStatusRuns(const SummaryData& data) {
  const int M = data.counts.maxMag;
  const int S = data.simulationCount;
  const int saved = static_cast<int>(data.savedRuns.size());
  std::vector<StatusChoices> choices(M >= 0 ? static_cast<std::size_t>(M) + 1 : 0);
  if (choices.empty()) return choices;

  StatusChoices current;
  current.fill(saved > 0 ? 0 : -1);
  choices[0] = current;
  for (int m = 1; m <= M; ++m) {
    bool first = true;
    for (int p = 0; p < saved; ++p) {
      const int sim = data.savedRuns[p];
      if (sim < 0 || sim >= S) continue;
      if (data.magnitude[sim] > m) break;
      if (data.magnitude[sim] != m) continue;
      if (first) {
        current.fill(p);
        first = false;
        continue;
      }
      for (int f = 0; f < kStatusFileCount; ++f) {
        if (beats(data, kStatusFiles[f], sim, data.savedRuns[current[f]])) current[f] = p;
      }
    }
    choices[m] = current;
  }
  return choices;
}

int writeStatusSummaryFiles(const char* folder, const SummaryData& data,
                            const std::vector<StatusChoices>& choices) {
  // Composed whole, then each file created and written in its turn; the
  // first that fails stops the writing with its one message.
  std::vector<std::string> texts(kStatusFileCount);
  const std::vector<int> noRun(data.elementCount > 0 ? static_cast<std::size_t>(data.elementCount) : 0, 0);
  for (const StatusChoices& line : choices) {
    for (int f = 0; f < kStatusFileCount; ++f) {
      const std::vector<int>& row = line[f] >= 0 ? data.statusRows[line[f]] : noRun;
      std::string& text = texts[static_cast<std::size_t>(f)];
      for (int value : row) appendFormatted(text, "%i\t", value);
      text += '\n';
    }
  }
  // All eighteen are created before any is written, as before the rows.
  std::FILE* files[kStatusFileCount] = {};
  for (int f = 0; f < kStatusFileCount; ++f) {
    files[f] = createResultFile(folder, kStatusFiles[f].name);
    if (files[f] == nullptr) {
      for (int g = 0; g < f; ++g) closeFile(files[g]);
      return EOF;
    }
  }
  bool failed = false;
  for (int f = 0; f < kStatusFileCount; ++f) {
    const std::string& text = texts[static_cast<std::size_t>(f)];
    const bool written = failed || writeFile(files[f], text.data(), text.size());
    int error = errno;
    const bool closed = closeFile(files[f]);
    if (!closed) error = errno;
    if (!failed && (!written || !closed)) {
      failed = true;
      showWriteFailed(wholeResultPath(folder, kStatusFiles[f].name).c_str(), error);
    }
  }
  return failed ? EOF : 0;
}

}  // namespace velmo
