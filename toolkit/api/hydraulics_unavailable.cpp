// Stand-ins for the hydraulic solver's entry points, linked only into a
// build that lacks toolkit/hydraulics: every run reports that the solver is
// missing, so nothing claims results it did not compute.
#include "toolkit/hydraulics/hydraulics.h"
#include "toolkit/hydraulics/prefix_reuse.h"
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
void keepPeriod(Project&) {}
void endPeriod(Project&, long) {}
// No runs, so none to follow.
bool prefixReuseEnabled() { return false; }
void overridePrefixReuse(int) {}
long followedSteps(const Project&) { return 0; }
std::string* prefixLogOf(Project&) { return nullptr; }
void callLogged(Project&, LoggedCall, size_t) {}
void startHistory(Project&) {}
void historyOpened(Project&, std::uint64_t) {}
void runStarted(Project&) {}
bool followRun(Project&, LoggedCall, long*, int*) { return false; }
void beginSolvedStep(Project&, LoggedCall) {}
void endSolvedStep(Project&, LoggedCall, long, int) {}

}  // namespace engine
