// Sizing, probe, scenario and quality runs (see scenario_simulation.h).
#include "simulation/scenario_simulation.h"

#include <algorithm>

#include "interface/platform/messages.h"
#include "interface/platform/solver_steps.h"
#include "simulation/period_loop.h"
#include "stress/failure_hold.h"
#include "stress/failure_window.h"
#include "stress/stress_routines.h"

namespace velmo {
namespace {

// Error texts of the checked calls; the sizing run words some differently.
struct RunTexts {
  const char* open;
  const char* setTime;
  const char* openH;
  const char* initH;
  const char* openQ;
  const char* initQ;
};
const RunTexts kSizingTexts = {"errcode %d in ENopen",       "Error %d in ENsettimeparam",
                               "Error %d in ENopenH",        "Error %d in ENinitH",
                               "errcode %d in ENopenQ",      "errcode %d in ENinitQ"};
const RunTexts kScenarioTexts = {"errcode %d in ENopen",  "errcode %d in ENsettimeparam",
                                 "errcode %d in ENopenH", "errcode %d in ENinitH",
                                 "errcode %d in ENopenQ", "errcode %d in ENinitQ"};

// Handles a positive code of a checked call on an open project: close it,
// then show the text. Returns true when the call failed.
bool stopOnError(const ToolkitView& tk, std::size_t bufferSize, int code,
                 const char* text) {
  if (code <= 0) return false;
  tk.ENclose();
  showFormatted(bufferSize, kCaptionError, text, code);
  return true;
}

// ENopen, the duration, ENopenH and ENinitH of one run.
bool openHydraulicRun(const ToolkitView& tk, const char* networkFile,
                      const char* reportFile, int simDuration, int saveFlag,
                      std::size_t bufferSize, const RunTexts& texts) {
  const int code = tk.ENopen(networkFile, reportFile, "");
  if (code > 0) {
    showFormatted(bufferSize, kCaptionError, texts.open, code);
    return false;
  }
  if (stopOnError(tk, bufferSize, tk.ENsettimeparam(kDuration, 3600L * simDuration),
                  texts.setTime))
    return false;
  if (stopOnError(tk, bufferSize, tk.ENopenH(), texts.openH)) return false;
  return !stopOnError(tk, bufferSize, tk.ENinitH(saveFlag), texts.initH);
}

// The view the stress routines act through: the worker's on the parallel
// path; none on the serial path, where each routine binds its own set.
const ToolkitView* stressView(const ToolkitView& tk) { return tk.project() ? &tk : nullptr; }

// The stress routine of the scenario's mode; contaminant intrusion has none
// during the hydraulic runs.
void applyModeStress(const ToolkitView& tk, const ScenarioInputs& in, const int* flags,
                     const int* stepTimes, int k) {
  const NetworkInventory& inv = *in.inventory;
  const ToolkitView* worker = stressView(tk);
  switch (in.stressMode) {
    case 1:
      updatePipeFailure(in.systemFailStart, in.systemFailDur, stepTimes, k, inv.pipeCount,
                        flags, inv.pipeLinks.data(), worker);
      break;
    case 2:
      updatePumpFailure(in.systemFailStart, in.systemFailDur, stepTimes, k, inv.pumpCount,
                        flags, inv.pumpLinks.data(), inv.controlCount,
                        in.controls.types.data(), in.controls.links.data(),
                        in.controls.settings.data(), in.controls.nodes.data(),
                        in.controls.levels.data(), worker);
      break;
    case 3:
      updateDemandIncrease(in.systemFailStart, in.systemFailDur, stepTimes, k,
                           inv.demandNodeCount, flags, inv.demandNodes.data(),
                           in.demIncrease, inv.demandNodeBaseDemand.data(), worker);
      break;
    default:
      break;
  }
  holdFailedLinks(in.systemFailStart, in.systemFailDur, stepTimes, k, in.stressMode, flags, inv,
                  worker);
}

void applyDemandRemoval(const ToolkitView& tk, const ScenarioInputs& in,
                        const ScenarioTrace& trace, int k) {
  const NetworkInventory& inv = *in.inventory;
  updateDemandRemoval(in.systemFailStart, in.systemFailDur, trace.stepTimes.data(), k,
                      inv.nodeCount, inv.nodeBaseDemand.data(), trace.keepDemand.data(),
                      stressView(tk));
}

void readNodeValues(const ToolkitView& tk, int code, float* row, int nodeCount) {
  for (int j = 0; j < nodeCount; ++j) {
    float value = 0.0f;
    tk.ENgetnodevalue(j + 1, code, &value);
    row[j] = value;
  }
}

// Probe run: stress applied, no demand removal; pressures and demands per
// period, and the period at which the failure starts.
bool runProbe(const ToolkitView& tk, const ScenarioInputs& in, const int* flags,
              ScenarioTrace& trace) {
  if (!openHydraulicRun(tk, in.networkFile, in.reportFile, in.simDuration, 0,
                        in.messageBufferSize, kScenarioTexts))
    return false;
  trace.failurePeriod = -1;
  const int nodes = trace.nodeCount;
  const PeriodLoopEnd end = runPeriodLoop(tk, Solver::Hydraulic, trace, [&](int k) {
    readNodeValues(tk, kPressure, traceRow(trace.probePressure, trace, k), nodes);
    readNodeValues(tk, kDemand, traceRow(trace.probeDemand, trace, k), nodes);
    if (trace.failurePeriod < 0 &&
        isFailureStart(in.systemFailStart, trace.stepTimes.data(), k))
      trace.failurePeriod = k;
    applyModeStress(tk, in, flags, trace.stepTimes.data(), k);
  });
  tk.ENcloseH();
  tk.ENclose();
  trace.probeEndTime = end.lastTime;

  // Rows that this probe did not reach hold no demand, so that a longer
  // scenario run never picks up an earlier scenario's values.
  const std::size_t reached = static_cast<std::size_t>(trace.stepCount) * nodes;
  std::fill(trace.probeDemand.begin() + reached, trace.probeDemand.end(), 0.0f);
  std::fill(trace.probePressure.begin() + reached, trace.probePressure.end(), 0.0f);
  return true;
}

// Quality run of contaminant intrusion over the saved scenario hydraulics.
bool runQuality(const ToolkitView& tk, const ScenarioInputs& in, const int* flags,
                ScenarioTrace& trace) {
  const NetworkInventory& inv = *in.inventory;
  const std::size_t size = in.messageBufferSize;
  setContaminantQualityType(stressView(tk));
  if (stopOnError(tk, size, tk.ENopenQ(), kScenarioTexts.openQ)) return false;
  injectContaminant(in.systemFailStart, in.systemFailDur, in.simDuration, inv.nodeCount,
                    flags, inv.nodeIndices.data(), in.contamRate, stressView(tk));
  if (stopOnError(tk, size, tk.ENinitQ(0), kScenarioTexts.initQ)) return false;
  const PeriodLoopEnd end = runPeriodLoop(tk, Solver::Quality, trace, [&](int k) {
    readNodeValues(tk, kQuality, traceRow(trace.scenarioQuality, trace, k), trace.nodeCount);
    applyDemandRemoval(tk, in, trace, k);
  });
  tk.ENcloseQ();
  tk.ENclose();
  trace.endTime = end.lastTime;
  return true;
}

}  // namespace

void markDemandRemoval(ScenarioTrace& trace) {
  std::fill(trace.keepDemand.begin(), trace.keepDemand.end(), 1);
  if (trace.failurePeriod < 0) return;
  const float* pressure = traceRow(trace.probePressure, trace, trace.failurePeriod);
  const float* demand = traceRow(trace.probeDemand, trace, trace.failurePeriod);
  for (int j = 0; j < trace.nodeCount; ++j)
    if (pressure[j] < 0.0f && demand[j] > 0.0f) trace.keepDemand[j] = 0;
}

bool probeRunComplete(const ScenarioTrace& trace, int simDuration) {
  return trace.probeEndTime >= 3600LL * simDuration;
}

ControlLists buildControlLists(const NetworkInventory& inventory) {
  ControlLists lists;
  for (const SimpleControl& c : inventory.controls) {
    lists.types.push_back(c.type);
    lists.links.push_back(c.linkIndex);
    lists.settings.push_back(c.setting);
    lists.nodes.push_back(c.nodeIndex);
    lists.levels.push_back(c.level);
  }
  return lists;
}

bool countHydraulicPeriods(const ToolkitView& tk, const char* networkFile,
                           const char* reportFile, int simDuration, int capacityFactor,
                           std::size_t messageBufferSize, int& periodCount) {
  periodCount = 0;
  if (!openHydraulicRun(tk, networkFile, reportFile, simDuration, 1, messageBufferSize,
                        kSizingTexts))
    return false;
  periodCount = runSolverThrough(tk, Solver::Hydraulic);
  tk.ENcloseH();

  // A quality pass over the saved hydraulics, bounded as the scenarios'
  // runs are; nothing of it is kept.
  const int stepCapacity = capacityFactor * periodCount;
  if (stopOnError(tk, messageBufferSize, tk.ENopenQ(), kSizingTexts.openQ)) return false;
  if (stopOnError(tk, messageBufferSize, tk.ENinitQ(0), kSizingTexts.initQ)) return false;
  runSolverThrough(tk, Solver::Quality, stepCapacity - 1);
  tk.ENcloseQ();
  tk.ENclose();
  return true;
}

bool simulateScenario(const ToolkitView& tk, const ScenarioInputs& in,
                      const int* stressFlags, ScenarioTrace& trace) {
  if (!runProbe(tk, in, stressFlags, trace)) return false;
  markDemandRemoval(trace);

  const bool contaminant = in.stressMode == 4;
  if (!openHydraulicRun(tk, in.networkFile, in.reportFile, in.simDuration,
                        contaminant ? 1 : 0, in.messageBufferSize, kScenarioTexts))
    return false;
  const PeriodLoopEnd end = runPeriodLoop(tk, Solver::Hydraulic, trace, [&](int k) {
    readNodeValues(tk, kPressure, traceRow(trace.scenarioPressure, trace, k),
                   trace.nodeCount);
    applyModeStress(tk, in, stressFlags, trace.stepTimes.data(), k);
    applyDemandRemoval(tk, in, trace, k);
  });
  tk.ENcloseH();

  // A scenario run that did not reach the end of the simulation (cut short
  // at stepCapacity - 1 periods, or its network closed by a stress error)
  // leaves no complete hydraulics to run quality over; the toolkit would
  // refuse ENopenQ. It is a failed simulation, not a reason to stop.
  const bool complete = end.lastTime >= 3600LL * in.simDuration;
  if (contaminant && complete) return runQuality(tk, in, stressFlags, trace);
  if (contaminant)  // no quality run: no contamination is counted
    std::fill(trace.scenarioQuality.begin(), trace.scenarioQuality.end(), 0.0f);
  tk.ENclose();
  trace.endTime = end.lastTime;
  return true;
}

}  // namespace velmo
