// The stress routines: they change the network that an analysis driver holds
// open in the toolkit so that one scenario's failure takes effect, and undo
// the change when the failure window ends. The four per-period routines
// decide from the period times alone whether the failure starts or ends at
// the current period; each binds the toolkit itself on every call and acts on
// the driver's open network. None reports back: a toolkit error closes the
// network, shows its message and ends the routine, and the run that follows
// is caught by the failed-simulation test.
#pragma once

#include "interface/platform/toolkit_binding.h"

namespace velmo {

// Every routine takes, last, the view of the worker that runs the scenario
// (the parallel path: the routine acts on the worker's project); without
// one it binds its own set and acts on the toolkit's open network.

// Pipe failure: the flagged pipes (flag 1) are closed at the start period and
// reopened at the end period.
void updatePipeFailure(int systemFailStart, int systemFailDur, const int* stepTimes,
                       int step, int pipeCount, const int* pipeFlags,
                       const int* pipeLinks, const ToolkitView* worker = nullptr);

// Pump failure: the flagged pumps are closed and every simple control on
// them gets setting 0.0 at the start period; at the end period the pumps are
// opened and their controls get back the settings read from the network.
// The controls come as five parallel arrays (control j + 1 at index j).
void updatePumpFailure(int systemFailStart, int systemFailDur, const int* stepTimes,
                       int step, int pumpCount, const int* pumpFlags,
                       const int* pumpLinks, int controlCount, const int* controlTypes,
                       const int* controlLinks, const float* controlSettings,
                       const int* controlNodes, const float* controlLevels,
                       const ToolkitView* worker = nullptr);

// Demand increase: the flagged demand nodes get base demand
// (demIncrease / 100 + 1) x base for the failure window.
void updateDemandIncrease(int systemFailStart, int systemFailDur, const int* stepTimes,
                          int step, int demandNodeCount, const int* demandFlags,
                          const int* demandNodes, float demIncrease,
                          const float* demandNodeBaseDemand,
                          const ToolkitView* worker = nullptr);

// Demand removal: nodes whose keepDemand entry is 0 get base demand 0.0 for
// the failure window (node i has toolkit index i + 1).
void updateDemandRemoval(int systemFailStart, int systemFailDur, const int* stepTimes,
                         int step, int nodeCount, const float* nodeBaseDemand,
                         const int* keepDemand, const ToolkitView* worker = nullptr);

// Sets the quality type to the chemical "Contaminant" in "mg/L". Current
// toolkits refuse a quality type change once the quality solver is open, so
// the scenario simulation calls this before ENopenQ.
void setContaminantQualityType(const ToolkitView* worker = nullptr);

// Contaminant sources, once per quality run, after ENopenQ and before
// ENinitQ: a "Contam" pattern that is 1.0 over the failure window, every
// node a mass booster on it, with strength contamRate at flagged nodes and
// 0.0 elsewhere.
void injectContaminant(int systemFailStart, int systemFailDur, int simDuration,
                       int nodeCount, const int* contamFlags, const int* nodeIndices,
                       int contamRate, const ToolkitView* worker = nullptr);

}  // namespace velmo
