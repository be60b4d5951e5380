// ScenarioTrace: the per-period tables of one analysis call, sized once by
// the sizing run and reused by every scenario. Each run overwrites rows from
// 0 upward; a row holds one value per node in the toolkit's node order
// (toolkit index = column + 1).
#pragma once

#include <cstddef>
#include <vector>

namespace velmo {

struct ScenarioTrace {
  int stepCapacity = 0;  // rows of every per-period table
  int nodeCount = 0;     // columns of the node tables
  int stepCount = 0;     // periods recorded by the scenario's last run
  std::vector<int> stepTimes;           // s from the start, as the toolkit reports
  std::vector<int> stepLengths;         // s of the interval ending here; 0 for period 0
  std::vector<float> probePressure;     // [stepCapacity][nodeCount]
  std::vector<float> probeDemand;       // [stepCapacity][nodeCount]
  std::vector<float> scenarioPressure;  // [stepCapacity][nodeCount]
  std::vector<float> scenarioQuality;   // [stepCapacity][nodeCount], mode 4 only
  std::vector<int> keepDemand;          // [nodeCount]: 1 keeps its demand, 0 removed
  int failurePeriod = -1;  // probe period at which the failure starts; -1: none reached
  int endTime = 0;         // time of the last period of the last run, s
  int probeEndTime = 0;    // time of the last period of the probe run, s
  int failed = 0;          // result of the failed-simulation test
};

// Allocates every table for stepCapacity periods and nodeCount nodes, zeroed.
void allocateScenarioTrace(ScenarioTrace& trace, int stepCapacity, int nodeCount);

// Releases the tables (the driver's end of analysis).
void releaseScenarioTrace(ScenarioTrace& trace);

// Row k of a node table.
inline float* traceRow(std::vector<float>& table, const ScenarioTrace& trace, int k) {
  return table.data() + static_cast<std::size_t>(k) * static_cast<std::size_t>(trace.nodeCount);
}
inline const float* traceRow(const std::vector<float>& table, const ScenarioTrace& trace,
                             int k) {
  return table.data() + static_cast<std::size_t>(k) * static_cast<std::size_t>(trace.nodeCount);
}

}  // namespace velmo
