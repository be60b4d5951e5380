// The per-scenario step that both analysis drivers run for every
// combination: simulate the scenario, test whether the simulation failed,
// reduce it to its failure metrics and write the run's lines to the result
// file set.
#pragma once

#include "analysis/result_file_set.h"
#include "interface/platform/toolkit_binding.h"
#include "simulation/failure_metrics.h"
#include "simulation/scenario_simulation.h"
#include "simulation/scenario_trace.h"

namespace velmo {

// What every scenario of one analysis call shares.
struct ScenarioStepContext {
  const ToolkitBinding* toolkit = nullptr;  // the driver's analysis binding
  ScenarioInputs inputs;                    // files, window, stress, inventory
  float limPressure = 0.0f;  // required pressure, network pressure unit (converted)
  float limContam = 0.0f;    // contamination limit, mg/L
};

// What a scenario leaves for its result lines.
struct ScenarioOutcome {
  int failed = 0;
  int endTime = 0;
  FailureMetrics metrics{};
};

// Simulates one scenario through `toolkit` (its report file is that of
// `inputs`), runs the failed-simulation test and computes the metrics;
// writes nothing. False on an error stop, as for runScenarioStep.
bool evaluateScenario(const ToolkitView& toolkit, const ScenarioInputs& inputs,
                      const ScenarioStepContext& context, const int* stressFlags,
                      ScenarioTrace& trace, ScenarioOutcome& outcome);

// Runs one scenario with the stress mode's failure-flag vector and writes
// its results (the four counts to "StressMags.txt"). A failed simulation is
// a result like any other. Returns false on an error stop: its message has
// been shown and no project is open; the driver then ends the analysis.
// On success `metrics` holds the scenario's record.
bool runScenarioStep(const ScenarioStepContext& context, const int* stressFlags,
                     const StressCounts& counts, ScenarioTrace& trace,
                     ResultFileSet& files, FailureMetrics& metrics);

}  // namespace velmo
