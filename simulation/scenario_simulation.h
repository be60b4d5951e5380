// Simulation of one scenario through the toolkit: the sizing run once per
// analysis, then per combination a probe run (stress applied) that finds the
// nodes whose demand is removed, a scenario run (stress and demand removal)
// that gives the pressures and, for contaminant intrusion, a quality run
// that gives the concentrations.
#pragma once

#include <cstddef>
#include <vector>

#include "interface/platform/toolkit_binding.h"
#include "preparation/network_inventory.h"
#include "simulation/scenario_trace.h"

namespace velmo {

// The simple controls as the five parallel lists that pump failure takes.
struct ControlLists {
  std::vector<int> types;
  std::vector<int> links;
  std::vector<float> settings;
  std::vector<int> nodes;
  std::vector<float> levels;
};
ControlLists buildControlLists(const NetworkInventory& inventory);

// What every scenario of one analysis call shares.
struct ScenarioInputs {
  const char* networkFile = nullptr;
  const char* reportFile = nullptr;
  int simDuration = 0;      // h
  int stressMode = 0;       // 1 pipes, 2 pumps, 3 demand increase, 4 contaminant
  int systemFailStart = 0;  // h
  int systemFailDur = 0;    // h
  float demIncrease = 0.0f; // percent (mode 3)
  int contamRate = 0;       // source strength (mode 4)
  const NetworkInventory* inventory = nullptr;
  ControlLists controls;             // from the inventory, for pump failure
  std::size_t messageBufferSize = 100;  // the driver's message buffer
};

// The sizing run: counts the hydraulic periods of the unstressed network and
// proves that a quality run goes through. False after its message was shown.
bool countHydraulicPeriods(const ToolkitView& toolkit, const char* networkFile,
                           const char* reportFile, int simDuration, int capacityFactor,
                           std::size_t messageBufferSize, int& periodCount);

// Probe, scenario and (mode 4) quality runs of one combination; stressFlags
// is the stress mode's failure-flag vector. Fills the trace. False after an
// error's message was shown and the project closed: the driver then stops.
bool simulateScenario(const ToolkitView& toolkit, const ScenarioInputs& inputs,
                      const int* stressFlags, ScenarioTrace& trace);

// Demand-removal flags from the probe run: a node with negative pressure and
// positive demand at the failure period loses its demand for the window.
// Without a failure period (the start lies past the last period) every node
// keeps its demand.
void markDemandRemoval(ScenarioTrace& trace);

// True when the probe run of the last scenario reached the end of the
// simulation; a probe stopped early leaves the demand table incomplete, so
// the scenario counts as a failed simulation.
bool probeRunComplete(const ScenarioTrace& trace, int simDuration);

}  // namespace velmo
