// The shared per-scenario step (see scenario_step.h).
#include "analysis/scenario_step.h"

#include "analysis/resume_replay.h"
#include "simulation/failed_simulation.h"

namespace velmo {

bool evaluateScenario(const ToolkitView& toolkit, const ScenarioInputs& in,
                      const ScenarioStepContext& context, const int* stressFlags,
                      ScenarioTrace& trace, ScenarioOutcome& outcome) {
  if (!simulateScenario(toolkit, in, stressFlags, trace)) return false;
  trace.failed = detectFailedSimulation(in.reportFile, trace.endTime, in.simDuration);
  // Either test alone marks the run failed: this one can only set the flag to 1, so it keeps a
  // failure that detectFailedSimulation has already found.
  if (!probeRunComplete(trace, in.simDuration)) trace.failed = 1;

  // The inputs point straight into `trace` and the inventory, so both must stay unchanged until
  // computeFailureMetrics returns. A failed run is reduced to metrics as well.
  MetricsInputs m;
  m.stepCount = trace.stepCount;
  m.nodeCount = trace.nodeCount;
  m.nodeBaseDemand = in.inventory->nodeBaseDemand.data();
  m.limPressure = context.limPressure;
  m.limContam = context.limContam;
  m.pressure = trace.scenarioPressure.data();
  m.demand = trace.probeDemand.data();
  m.quality = trace.scenarioQuality.data();
  m.stepLengths = trace.stepLengths.data();
  m.flowUnitFactor = in.inventory->flowUnitFactor;
  m.stressMode = in.stressMode;
  outcome.metrics = computeFailureMetrics(m);
  outcome.failed = trace.failed;
  outcome.endTime = trace.endTime;
  return true;
}

bool runScenarioStep(const ScenarioStepContext& context, const int* stressFlags,
                     const StressCounts& counts, ScenarioTrace& trace,
                     ResultFileSet& files, FailureMetrics& metrics) {
  ScenarioOutcome outcome;
  // Taking an outcome uses it up, so this must run once per scenario and in run order. When one is
  // taken, the simulation is skipped and `trace` still holds what an earlier scenario left in it.
  if (!takeReplayedOutcome(outcome) &&
      !evaluateScenario(*context.toolkit, context.inputs, context, stressFlags, trace,
                        outcome))
    return false;
  metrics = outcome.metrics;
  // Replayed and simulated outcomes share this write, while `counts` comes from the caller in both
  // cases.
  writeRunResults(files, outcome.failed, counts, metrics, outcome.endTime);
  return flushResultFileSet(files);
}

}  // namespace velmo
