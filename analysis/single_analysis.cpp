// The single-mode analysis driver (see single_analysis.h).
#include "analysis/single_analysis.h"

#include <algorithm>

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
    const int combinations = magnitude == 0 ? 1 : session.elementCount;
    for (int c = 0; c < combinations; ++c) {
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

}  // namespace

void runSingleAnalysis(const AnalysisParameters& parameters) {
  if (!checkAnalysisArguments(parameters.stressMode, parameters.limPressure,
                              kSingleMessageSize))
    return;
  AnalysisSession session;
  if (prepareAnalysis(session, parameters, kSingleMessageSize) &&
      startAnalysis(session, kSingleCapacityFactor)) {
    openProgress(session);
    runMagnitudes(session);
  }
  endAnalysis(session);
}

}  // namespace velmo
