// The single-mode analysis driver (see single_analysis.h).
#include "analysis/single_analysis.h"

#include <algorithm>

#include "analysis/parallel_scenarios.h"
#include "analysis/scenario_step.h"

namespace velmo {
namespace {

// The magnitude loop; false on an error stop.
bool runMagnitudes(AnalysisSession& session) {
  const int stressMode = session.step.inputs.stressMode;
  std::vector<int>& flags = stressFlags(session);
  int runNumber = 0;
  FailureMetrics metrics{};
  for (int magnitude = 0; magnitude <= 1; ++magnitude) {
    printMagnitudeStart(magnitude);
    // With 3 elements this gives 1 + 3 = 4 runs, numbered 0 to 3 across both magnitudes.
    const int combinations = magnitude == 0 ? 1 : session.elementCount;
    for (int c = 0; c < combinations; ++c) {
      // Without the reset the elements of earlier combinations would stay failed, and the third
      // would fail elements 0, 1 and 2 together.
      std::fill(flags.begin(), flags.end(), 0);
      if (magnitude == 1) flags[static_cast<std::size_t>(c)] = 1;
      StressCounts counts;
      if (!announceCombination(session, magnitude, c, combinations, counts)) return false;
      saveStatusRow(session.files, stressMode, flags.data(), static_cast<int>(flags.size()),
                    runNumber);
      if (!runScenarioStep(session.step, flags.data(), counts, session.trace, session.files,
                           metrics))
        return false;
      ++runNumber;
    }
  }
  return true;
}

// The same magnitudes on the workers: the unstressed run and every element
// form one batch, committed in run order exactly as runMagnitudes writes
// them. False on an error stop.
bool runMagnitudesInParallel(AnalysisSession& session, ParallelScenarios& pool) {
  const int stressMode = session.step.inputs.stressMode;
  const int n = session.elementCount;
  std::vector<int>& flags = stressFlags(session);
  const int flagCount = static_cast<int>(flags.size());
  // Run 0 leaves every flag at zero; run 5 fails element 4. It writes only to the buffer it is
  // given, not to the session's flags.
  const BuildScenario build = [&](int run, int* f) {
    std::fill(f, f + flagCount, 0);
    if (run > 0) f[run - 1] = 1;
  };
  const CommitScenario commit = [&](int run, const CommittedScenario& scenario) {
    // Turns the run number back into the serial loop's position: run 1 is magnitude 1, combination
    // 0.
    const int magnitude = run == 0 ? 0 : 1;
    const int c = run == 0 ? 0 : run - 1;
    // True for runs 0 and 1, so each magnitude is headed once, before its first combination.
    if (c == 0) printMagnitudeStart(magnitude);
    std::copy(scenario.flags, scenario.flags + flagCount, flags.begin());
    StressCounts counts;
    if (!announceCombination(session, magnitude, c, magnitude == 0 ? 1 : n, counts))
      return CommitVerdict::StopBeforeRun;
    saveStatusRow(session.files, stressMode, flags.data(), flagCount, run);
    // Shown before the completion test, so the messages of a run that ended in an error stop still
    // appear, after its status row.
    showHeldMessages(*scenario.messages);
    if (!scenario.completed) return CommitVerdict::StopAfterRun;
    const ScenarioOutcome& o = *scenario.outcome;
    // The outcome is already computed, so only the writing half of runScenarioStep is repeated
    // here.
    writeRunResults(session.files, o.failed, counts, o.metrics, o.endTime);
    if (!flushResultFileSet(session.files)) return CommitVerdict::StopAfterRun;
    return CommitVerdict::GoOn;
  };
  if (!runScenarioBatch(pool, 1 + n, build, commit)) return false;
  // With no elements the batch is run 0 alone and the commit never reaches magnitude 1, whose
  // heading the serial loop prints even then.
  if (n == 0) printMagnitudeStart(1);  // a magnitude without combinations
  return true;
}

}  // namespace

void runSingleAnalysis(const AnalysisParameters& parameters) {
  if (!checkAnalysisArguments(parameters.stressMode, parameters.limPressure,
                              kSingleMessageSize))
    return;
  AnalysisSession session;
  // endAnalysis below runs even when preparing or starting fails, but not after the argument check
  // above, which returns before a session exists.
  if (prepareAnalysis(session, parameters, kSingleMessageSize) &&
      startAnalysis(session, kSingleCapacityFactor)) {
    openProgress(session);
    auto pool = startWorkers(session);
    // Without a pool the serial loop does the same runs. The result is not needed, as an error
    // stop and a normal end both go on to endAnalysis.
    if (pool)
      runMagnitudesInParallel(session, *pool);
    else
      runMagnitudes(session);
  }
  endAnalysis(session);
}

}  // namespace velmo
