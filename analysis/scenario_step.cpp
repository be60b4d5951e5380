// The shared per-scenario step (see scenario_step.h).
#include "analysis/scenario_step.h"

#include "simulation/failed_simulation.h"

namespace velmo {

bool runScenarioStep(const ScenarioStepContext& context, const int* stressFlags,
                     const StressCounts& counts, ScenarioTrace& trace,
                     ResultFileSet& files, FailureMetrics& metrics) {
  const ScenarioInputs& in = context.inputs;
  if (!simulateScenario(*context.toolkit, in, stressFlags, trace)) return false;
  trace.failed = detectFailedSimulation(in.reportFile, trace.endTime, in.simDuration);
  if (!probeRunComplete(trace, in.simDuration)) trace.failed = 1;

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
  metrics = computeFailureMetrics(m);

  writeRunResults(files, trace.failed, counts, metrics, trace.endTime);
  return flushResultFileSet(files);
}

}  // namespace velmo
