// The state of the hydraulic solver of one project, and the per-period
// results kept for a following water-quality run (ENinitH with save flag).
// All values are in internal units (feet, cfs, seconds).
#pragma once

#include <memory>
#include <vector>

#include "toolkit/hydraulics/saved_periods.h"
#include "toolkit/network/network.h"

namespace engine {

// Setting of a control valve whose status is fixed OPEN or CLOSED (it then
// has no pressure or flow setting), as the solver keeps it.
constexpr double kMissingSetting = -1.0e10;

// Solver status of a link during a simulation (finer than the input status).
enum class SolverLinkStatus : int {
  XHead = 0,    // pump cannot deliver head (closed)
  TempClosed,   // temporarily closed (check valve, PSV/PRV)
  Closed,
  Open,
  Active,
  XFlow,        // pump exceeds max flow
  XFcv,         // FCV cannot supply flow
  XPressure,    // valve cannot supply pressure
  Filling,      // tanks
  Emptying,
  Overflowing
};

struct HydraulicState {
  bool open = false;        // ENopenH called
  bool initialized = false; // ENinitH called
  bool saveResults = false; // ENinitH flag & 1
  bool saved = false;       // a saving run reached its end (ENnextH gave 0)
  long time = 0;            // current simulation time, s
  long nextStep = 0;        // step reported by the last ENnextH
  int lastWarning = 0;      // code returned by the last ENrunH
  int warningFlag = 0;      // latest non-zero warning of the run (ENsolveH returns it)

  std::vector<double> head;        // ft, per node
  std::vector<double> demand;      // cfs, actual demand per node
  std::vector<double> fullDemand;  // cfs, demand before PDA reduction
  std::vector<double> emitterFlow; // cfs
  std::vector<double> flow;        // cfs, per link
  std::vector<double> setting;     // current setting per link
  std::vector<SolverLinkStatus> status;  // per link
  std::vector<double> tankVolume;  // ft3, per tank
  std::vector<double> energy;      // pump energy bookkeeping (per pump)

  int iterations = 0;
  double relativeError = 0.0;

  SavedPeriods periods;  // kept when saveResults, for a quality run

  // Solver-private working storage (sparse matrix, ordering, coefficients).
  struct Workspace;
  std::shared_ptr<Workspace> workspace;
};

}  // namespace engine
