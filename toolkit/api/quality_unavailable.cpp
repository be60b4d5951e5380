// Stand-ins for the water-quality solver's entry points, linked only into
// a build that lacks toolkit/quality: every run reports that the solver is
// missing.
#include "toolkit/quality/quality.h"
#include "toolkit/report/error_table.h"

namespace engine {

int openQuality(Project&) { return kErrSolverMissing; }
int initQuality(Project&, int) { return kErrSolverMissing; }
int runQuality(Project&, long*) { return kErrSolverMissing; }
int nextQuality(Project&, long*) { return kErrSolverMissing; }
int stepQuality(Project&, long*) { return kErrSolverMissing; }
void closeQuality(Project&) {}
int solveQuality(Project&) { return kErrSolverMissing; }
double nodeQuality(const Project&, int) { return 0.0; }
double linkQuality(const Project&, int) { return 0.0; }

}  // namespace engine
