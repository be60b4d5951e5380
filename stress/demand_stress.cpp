// Demand increase at selected demand nodes and demand removal at the nodes
// that the probe run found without pressure.
#include "interface/platform/toolkit_binding.h"
#include "stress/failure_window.h"
#include "stress/stress_binding.h"
#include "stress/stress_routines.h"

namespace velmo {

// Changes base demands only at the two edges of the failure window: one routine raises flagged
// demand nodes by a percentage, the other sets to zero the nodes whose keepDemand flag is 0. Both
// read stepTimes at step and, past period 0, at step - 1, so those entries must be filled first.
// At the end edge both write back the base demands passed in, so these must be the unstressed
// values, and the flags must not change in between.
void updateDemandIncrease(int systemFailStart, int systemFailDur, const int* stepTimes,
                          int step, int demandNodeCount, const int* demandFlags,
                          const int* demandNodes, float demIncrease,
                          const float* demandNodeBaseDemand, const ToolkitView* worker) {
  StressCalls tk(worker);
  if (!bindStressSet(tk, ToolkitSet::Demand)) return;
  const WindowEvents events =
      failureWindowEvents(systemFailStart, systemFailDur, stepTimes, step);
  if (events.starts) {
    // An increase of 50 percent gives factor 1.5, so a base demand of 10 becomes 15.
    const float factor = demIncrease / 100.0f + 1.0f;
    for (int i = 0; i < demandNodeCount; ++i) {
      if (demandFlags[i] != 1) continue;
      const float raised = factor * demandNodeBaseDemand[i];
      if (stressCallFailed(tk, tk.ENsetnodevalue(demandNodes[i], kBaseDemand, raised),
                           "errcode %d in setting demand increase"))
        return;
    }
  }
  // Not an else branch: with a window of 0 hours, or a period step that jumps over the window, one
  // period raises and then restores.
  if (events.ends) {
    for (int i = 0; i < demandNodeCount; ++i) {
      if (demandFlags[i] != 1) continue;
      if (stressCallFailed(tk,
                           tk.ENsetnodevalue(demandNodes[i], kBaseDemand,
                                             demandNodeBaseDemand[i]),
                           "errcode %d in removing demand increase"))
        return;
    }
  }
  endStressRoutine(tk);
}

void updateDemandRemoval(int systemFailStart, int systemFailDur, const int* stepTimes,
                         int step, int nodeCount, const float* nodeBaseDemand,
                         const int* keepDemand, const ToolkitView* worker) {
  StressCalls tk(worker);
  if (!bindStressSet(tk, ToolkitSet::Demand)) return;
  const WindowEvents events =
      failureWindowEvents(systemFailStart, systemFailDur, stepTimes, step);
  if (events.starts) {
    for (int i = 0; i < nodeCount; ++i) {
      if (keepDemand[i] != 0) continue;
      // The arrays here cover the nodes in toolkit order, so entry i belongs to node i + 1 and no
      // index list is needed.
      if (stressCallFailed(tk, tk.ENsetnodevalue(i + 1, kBaseDemand, 0.0f),
                           "errcode %d in removing demand"))
        return;
    }
  }
  if (events.ends) {
    for (int i = 0; i < nodeCount; ++i) {
      if (keepDemand[i] != 0) continue;
      if (stressCallFailed(tk, tk.ENsetnodevalue(i + 1, kBaseDemand, nodeBaseDemand[i]),
                           "errcode %d in reapplying demand"))
        return;
    }
  }
  endStressRoutine(tk);
}

}  // namespace velmo
