// Contaminant intrusion: the quality type and the "Contam" source pattern
// that every node follows, injecting only at the selected nodes.
#include <vector>

#include "interface/platform/toolkit_binding.h"
#include "stress/stress_binding.h"
#include "stress/stress_routines.h"

namespace velmo {
namespace {

// Turns the failure window into a pattern of 1.0 and 0.0 multipliers and attaches it, with a mass
// booster source, to the nodes listed in nodeIndices. The strength alone tells selected nodes from
// the others, which get the same source with 0.0. Setting the quality type is a separate routine
// with its own binding, and both act on a network that is already open.
const char kPatternId[] = "Contam";

// Multipliers for simDuration + 1 pattern positions: 1.0 over the failure
// window, 0.0 elsewhere. Window positions past the last one do not exist
// and are skipped.
std::vector<float> contaminantMultipliers(int systemFailStart, int systemFailDur,
                                          int simDuration) {
  // Positions run from 0 to simDuration inclusive; a negative simDuration gives an empty vector.
  const int positions = simDuration + 1 > 0 ? simDuration + 1 : 0;
  std::vector<float> multipliers(static_cast<std::size_t>(positions), 0.0f);
  const long long first = systemFailStart;
  // Inclusive end, summed in 64 bits so that large hours cannot overflow: start 2 and duration 3
  // set positions 2, 3 and 4, while duration 0 gives last = 1 and sets none.
  const long long last = first + systemFailDur - 1;
  for (long long k = first < 0 ? 0 : first; k <= last && k < positions; ++k)
    multipliers[static_cast<std::size_t>(k)] = 1.0f;
  return multipliers;
}

}  // namespace

void setContaminantQualityType(const ToolkitView* worker) {
  StressCalls tk(worker);
  if (!bindStressSet(tk, ToolkitSet::Contaminant)) return;
  if (stressCallFailed(tk, tk.ENsetqualtype(kChem, "Contaminant", "mg/L", ""),
                       "errcode %d in ENsetqualtype"))
    return;
  endStressRoutine(tk);
}

void injectContaminant(int systemFailStart, int systemFailDur, int simDuration,
                       int nodeCount, const int* contamFlags, const int* nodeIndices,
                       int contamRate, const ToolkitView* worker) {
  StressCalls tk(worker);
  if (!bindStressSet(tk, ToolkitSet::Contaminant)) return;
  std::vector<float> multipliers =
      contaminantMultipliers(systemFailStart, systemFailDur, simDuration);

  if (stressCallFailed(tk, tk.ENaddpattern(kPatternId), "errcode %d in ENaddpattern")) return;
  // ENaddpattern returns only an error code, so the index has to be looked up by ID before the
  // pattern can be filled or assigned.
  int pattern = 0;
  if (stressCallFailed(tk, tk.ENgetpatternindex(kPatternId, &pattern),
                       "errcode %d in ENgetpatternindex"))
    return;
  if (stressCallFailed(tk,
                       tk.ENsetpattern(pattern, multipliers.data(),
                                       static_cast<int>(multipliers.size())),
                       "errcode %d in ENsetpattern"))
    return;

  const float rate = static_cast<float>(contamRate);
  for (int i = 0; i < nodeCount; ++i) {
    const int node = nodeIndices[i];
    tk.ENsetnodevalue(node, kSourcePat, static_cast<float>(pattern));
    tk.ENsetnodevalue(node, kSourceType, static_cast<float>(kMassBooster));
    // Writing 0.0 also clears a source strength that the network file gave an unselected node.
    const float strength = contamFlags[i] == 1 ? rate : 0.0f;
    if (stressCallFailed(tk, tk.ENsetnodevalue(node, kSourceQual, strength),
                         "errcode %d in setting source quality"))
      return;
  }
  endStressRoutine(tk);
}

}  // namespace velmo
