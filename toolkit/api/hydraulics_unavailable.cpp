// Stand-ins for the hydraulic solver's entry points, linked only into a
// build that lacks toolkit/hydraulics: every run reports that the solver is
// missing, so nothing claims results it did not compute.
#include "toolkit/hydraulics/hydraulics.h"
#include "toolkit/report/error_table.h"

namespace engine {

int openHydraulics(Project&) { return kErrSolverMissing; }
int initHydraulics(Project&, int) { return kErrSolverMissing; }
int runHydraulics(Project&, long*) { return kErrSolverMissing; }
int nextHydraulics(Project&, long*) { return kErrSolverMissing; }
void closeHydraulics(Project&) {}
int solveHydraulics(Project&) { return kErrSolverMissing; }
void applyLinkStatus(Project&, int, LinkStatus) {}
void applyLinkSetting(Project&, int, double) {}
void resetHydraulicState(Project& project) { project.hydraulics = HydraulicState(); }
void optionsChanged(Project&) {}
void linkChanged(Project&, int) {}
void curvesChanged(Project&) {}

}  // namespace engine
