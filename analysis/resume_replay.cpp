// Stop flag, replayed outcomes and their reading (see resume_replay.h).
#include "analysis/resume_replay.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "analysis/result_file_set.h"

namespace velmo {
namespace {

// Holds two pieces of process-wide state: a stop flag that one caller raises and another polls,
// and a queue of finished outcomes to hand out instead of simulating again. readRecordedOutcomes
// rebuilds such outcomes from the per-run result files, setReplayedOutcomes loads the queue, and
// takeReplayedOutcome empties it front to back. The queue and its cursor are plain variables
// without a lock, so they belong to one thread; only the flag is atomic.
std::atomic<int> stopRequested{0};
static_assert(std::atomic<int>::is_always_lock_free, "the stop flag is set from a signal handler");

std::vector<ScenarioOutcome> replayed;
std::size_t replayNext = 0;

// The complete lines of one file (the text after the last line end is not
// a line: the scenario that wrote it did not finish).
bool readLines(const std::string& path, std::vector<std::string>& lines) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  std::size_t start = 0;
  // With the text "12\n7\n3" this stores "12" and "7"; the "3" has no line end and is dropped.
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return true;
}

// Fails only when no number starts the line, as with an empty one; text after the number is
// ignored.
bool readNumber(const std::string& line, int& value) {
  char* end = nullptr;
  const long v = std::strtol(line.c_str(), &end, 10);
  value = static_cast<int>(v);
  return end != line.c_str();
}

bool readNumber(const std::string& line, float& value) {
  char* end = nullptr;
  value = std::strtof(line.c_str(), &end);
  return end != line.c_str();
}

}  // namespace

void requestAnalysisStop() { stopRequested.store(1); }
bool analysisStopRequested() { return stopRequested.load() != 0; }
void clearAnalysisStop() { stopRequested.store(0); }

void setReplayedOutcomes(std::vector<ScenarioOutcome> outcomes) {
  replayed = std::move(outcomes);
  replayNext = 0;
}

// Outcomes carry no scenario number, so they match by order alone: the n-th call gets the n-th
// outcome. runScenarioBatch calls this after build, so a replayed scenario still makes its random
// draws and the later combinations stay the same.
bool takeReplayedOutcome(ScenarioOutcome& outcome) {
  if (replayNext >= replayed.size()) return false;
  outcome = replayed[replayNext++];
  return true;
}

void clearReplayedOutcomes() { setReplayedOutcomes({}); }

bool readRecordedOutcomes(const std::string& resultsFolder, std::vector<ScenarioOutcome>& outcomes,
                          std::string& error) {
  // The per-run files: one line per scenario in each.
  const ResultFile perRun[] = {kStressMags,     kFailureDurPressure, kFailureDurQuality,
                               kTotalDemand,    kPFailPeriodDemand,  kQFailPeriodDemand,
                               kAffectedVolP,   kAffectedVolS,       kAffectedVolQ,
                               kEndTime,        kFailedSims,         kAffectedFracP,
                               kAffectedFracS,  kAffectedFracQ};
  std::vector<std::string> lines[kResultFileCount];
  // The largest size_t, so that the first file's line count always replaces it.
  std::size_t complete = static_cast<std::size_t>(-1);
  for (ResultFile f : perRun) {
    const std::string path = resultsFolder + "/" + kResultFileNames[f];
    if (!readLines(path, lines[f])) {
      error = "cannot read " + path;
      return false;
    }
    // A killed run can leave some files one scenario ahead: with 8 lines in one and 7 in another,
    // only 7 scenarios count as complete.
    complete = std::min(complete, lines[f].size());
  }
  outcomes.assign(complete, ScenarioOutcome{});
  for (std::size_t i = 0; i < complete; ++i) {
    ScenarioOutcome& o = outcomes[i];
    FailureMetrics& m = o.metrics;
    // kStressMags limits the count above, but its lines are not parsed, since an outcome takes
    // nothing from them here.
    const bool read =
        readNumber(lines[kFailedSims][i], o.failed) && readNumber(lines[kEndTime][i], o.endTime) &&
        readNumber(lines[kFailureDurPressure][i], m.failureDurPressure) &&
        readNumber(lines[kFailureDurQuality][i], m.failureDurQuality) &&
        readNumber(lines[kTotalDemand][i], m.totalDemand) &&
        readNumber(lines[kPFailPeriodDemand][i], m.pFailPeriodDemand) &&
        readNumber(lines[kQFailPeriodDemand][i], m.qFailPeriodDemand) &&
        readNumber(lines[kAffectedVolP][i], m.affectedVolP) &&
        readNumber(lines[kAffectedVolS][i], m.affectedVolS) &&
        readNumber(lines[kAffectedVolQ][i], m.affectedVolQ) &&
        readNumber(lines[kAffectedFracP][i], m.affectedFracP) &&
        readNumber(lines[kAffectedFracS][i], m.affectedFracS) &&
        readNumber(lines[kAffectedFracQ][i], m.affectedFracQ);
    if (!read) {
      error = "line " + std::to_string(i + 1) + " of the per-run files cannot be read";
      return false;
    }
  }
  return true;
}

}  // namespace velmo
