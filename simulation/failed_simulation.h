// The failed-simulation test run after each scenario: the toolkit's report
// file names an error, or the last run stopped before the end of the
// simulation.
#pragma once

namespace velmo {

// 1 when reportFile holds "Error" anywhere (a report file that cannot be
// opened shows nothing) or endTime < simDuration x 3600; else 0.
int detectFailedSimulation(const char* reportFile, int endTime, int simDuration);

}  // namespace velmo
