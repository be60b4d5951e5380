// The multiple-failure analysis driver (see multiple_analysis.h).
#include "analysis/multiple_analysis.h"


#include <algorithm>

#include "analysis/combination_selector.h"
#include "analysis/random_generator.h"
#include "analysis/scenario_step.h"
#include "analysis/single_analysis.h"
#include "interface/platform/messages.h"
#include "preparation/run_parameters.h"

namespace velmo {
namespace {

// The result of writing a run-parameter file again for this analysis (a
// failure has shown its message).
bool parameterFileWritten(int result, const char*, const char*) { return result == 0; }

// The magnitude loop; false on an error stop.
bool runMagnitudes(AnalysisSession& session, CombinationSelector& selector,
                   int maxMagnitude) {
  const int stressMode = session.step.inputs.stressMode;
  std::vector<int>& flags = stressFlags(session);
  const int flagCount = static_cast<int>(flags.size());
  int runNumber = 0;  // runs on over all magnitudes: the line of the run
  FailureMetrics metrics{};
  for (int magnitude = 0; magnitude <= maxMagnitude; ++magnitude) {
    printMagnitudeStart(magnitude);
    const int combinations = countCombinations(selector, magnitude);
    if (magnitude >= 2) checkCarried(selector, magnitude);
    for (int c = 0; c < combinations; ++c) {
      buildCombination(selector, magnitude, c, flags.data());
      StressCounts counts;
      if (!announceCombination(session, magnitude, c, combinations, counts)) return false;
      // From magnitude 2 on only the carried-forward combinations are saved,
      // by closeMagnitude.
      if (magnitude <= 1)
        saveStatusRow(session.files, stressMode, flags.data(), flagCount, runNumber);
      if (!runScenarioStep(session.step, flags.data(), counts, session.trace, session.files,
                           metrics))
        return false;
      recordOutcome(selector, c, runNumber, metrics, flags.data());
      ++runNumber;
    }
    closeMagnitude(selector, magnitude);
  }
  return true;
}

// The same magnitudes on the workers: each magnitude's combinations are
// fixed before any of them runs (extensions of the carried set, random
// draws in their order), so a magnitude is one batch, committed in run
// order exactly as runMagnitudes writes it. False on an error stop.
bool runMagnitudesInParallel(AnalysisSession& session, CombinationSelector& selector,
                             int maxMagnitude, ParallelScenarios& pool) {
  const int stressMode = session.step.inputs.stressMode;
  std::vector<int>& flags = stressFlags(session);
  const int flagCount = static_cast<int>(flags.size());
  int runNumber = 0;
  for (int magnitude = 0; magnitude <= maxMagnitude; ++magnitude) {
    printMagnitudeStart(magnitude);
    const int combinations = countCombinations(selector, magnitude);
    if (magnitude >= 2) checkCarried(selector, magnitude);
    const BuildScenario build = [&](int c, int* f) {
      buildCombination(selector, magnitude, c, f);
    };
    const CommitScenario commit = [&](int c, const CommittedScenario& scenario) {
      std::copy(scenario.flags, scenario.flags + flagCount, flags.begin());
      StressCounts counts;
      if (!announceCombination(session, magnitude, c, combinations, counts))
        return CommitVerdict::StopBeforeRun;
      if (magnitude <= 1)
        saveStatusRow(session.files, stressMode, flags.data(), flagCount, runNumber);
      showHeldMessages(*scenario.messages);
      if (!scenario.completed) return CommitVerdict::StopAfterRun;
      const ScenarioOutcome& o = *scenario.outcome;
      writeRunResults(session.files, o.failed, counts, o.metrics, o.endTime);
      if (!flushResultFileSet(session.files)) return CommitVerdict::StopAfterRun;
      recordOutcome(selector, c, runNumber, o.metrics, flags.data());
      ++runNumber;
      return CommitVerdict::GoOn;
    };
    if (!runScenarioBatch(pool, combinations, build, commit)) return false;
    closeMagnitude(selector, magnitude);
  }
  return true;
}

}  // namespace

int effectiveMaxMagnitude(int analysisType, int maxMag, int elementCount) {
  if (analysisType == 1) return 1;
  if (analysisType == 2) return elementCount;
  if (analysisType == 3 && maxMag > elementCount) return elementCount;
  return maxMag;
}

bool checkMultipleArguments(int analysisType, int maxMag, int numRandom) {
  if (analysisType < 1 || analysisType > 3) {
    showFormatted(kMultipleMessageSize, kCaptionError, "Invalid analysis type %i: use 1, 2 or 3",
                  analysisType);
    return false;
  }
  if (analysisType == 3 && maxMag < 0) {
    showFormatted(kMultipleMessageSize, kCaptionError, "Invalid maxMag %i: use 0 or more",
                  maxMag);
    return false;
  }
  // Type 1 never reaches a magnitude that draws random combinations.
  if (analysisType != 1 && numRandom < 0) {
    showFormatted(kMultipleMessageSize, kCaptionError, "Invalid numRandom %i: use 0 or more",
                  numRandom);
    return false;
  }
  return true;
}

void runMultipleAnalysis(const MultipleParameters& parameters) {
  const AnalysisParameters& p = parameters.analysis;
  // The shared argument messages are longer than the driver's 50-character
  // toolkit-message buffer; they get the single-mode driver's room.
  if (!checkAnalysisArguments(p.stressMode, p.limPressure, kSingleMessageSize) ||
      !checkMultipleArguments(parameters.analysisType, parameters.maxMag,
                              parameters.numRandom))
    return;
  AnalysisSession session;
  if (prepareAnalysis(session, p, kMultipleMessageSize)) {
    const int maxMagnitude = effectiveMaxMagnitude(parameters.analysisType, parameters.maxMag,
                                                   session.elementCount);
    if (parameterFileWritten(writeMaxMagFile(p.resultsFolder, maxMagnitude), p.resultsFolder,
                             "MaxMag.txt") &&
        startAnalysis(session, kMultipleCapacityFactor) &&
        (parameters.seedMode != 1 ||
         parameterFileWritten(writeSeedFile(p.resultsFolder, parameters.seed), p.resultsFolder,
                              "Seed.txt"))) {
      // The generator is seeded here and nowhere else; without seedMode 1 it
      // goes on from where earlier calls left it.
      if (parameters.seedMode == 1) seedRandom(static_cast<unsigned int>(parameters.seed));
      openProgress(session);
      CombinationSelector selector =
          createCombinationSelector(p.stressMode, session.elementCount, parameters.numRandom,
                                    SelectorOutputs{&session.files, progressStream()});
      AnalysisWorkers pool = startWorkers(session);
      if (pool)
        runMagnitudesInParallel(session, selector, maxMagnitude, *pool);
      else
        runMagnitudes(session, selector, maxMagnitude);
    }
  }
  endAnalysis(session);
}

}  // namespace velmo
