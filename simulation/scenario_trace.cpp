// Allocation of the per-period tables.
#include "simulation/scenario_trace.h"

namespace velmo {

// Sizes the flat per-period tables, which traceRow then addresses as rows of nodeCount values, and
// frees them by assigning an empty trace.
void allocateScenarioTrace(ScenarioTrace& trace, int stepCapacity, int nodeCount) {
  trace = ScenarioTrace{};
  trace.stepCapacity = stepCapacity;
  trace.nodeCount = nodeCount;
  const std::size_t rows = static_cast<std::size_t>(stepCapacity);
  // The product is taken in std::size_t: 50000 periods by 50000 nodes is 2500000000 cells, beyond
  // a 32-bit int.
  const std::size_t cells = rows * static_cast<std::size_t>(nodeCount);
  trace.stepTimes.assign(rows, 0);
  trace.stepLengths.assign(rows, 0);
  trace.probePressure.assign(cells, 0.0f);
  trace.probeDemand.assign(cells, 0.0f);
  trace.scenarioPressure.assign(cells, 0.0f);
  trace.scenarioQuality.assign(cells, 0.0f);
  trace.keepDemand.assign(static_cast<std::size_t>(nodeCount), 1);
}

void releaseScenarioTrace(ScenarioTrace& trace) { trace = ScenarioTrace{}; }

}  // namespace velmo
