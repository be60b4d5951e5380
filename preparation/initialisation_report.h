// The initialisation report: the preparation pass with the caller's node and
// link limits, the magnitude warning, the number of simulations the analysis
// will need (a lower and an upper figure), a timed run of one full
// simulation, and the estimate shown as the "Initialisation report".
#pragma once

#include <cstddef>
#include <string>

namespace velmo {

// Lower and upper number of simulations of an analysis. Summed in 64 bits
// so that a huge network cannot overflow; a figure beyond the int range is
// held at INT_MAX.
struct SimulationCounts {
  int lower = 0;
  int upper = 0;
};

// n elements of the stress mode, numRandom random combinations per
// magnitude, maxMag as already reduced to n for analysisType 3.
//  - analysisType 1: n + 1 both.
//  - analysisType 2, or 3 with maxMag = n: n + numRandom (n - 2) + 2, then
//    for m = 2 .. n - 1 the lower figure grows by 2 (n - m + 1), the upper by 4 (n - m + 1).
//  - analysisType 3 with maxMag < n: n + numRandom (maxMag - 1) + 1, then the
//    same growth for m = 2 .. maxMag.
// These closed forms hold from n = 3 (and maxMag = 1) up; below, the count is
// that of the runs the drivers make, never negative: 1 for n = 0 or
// maxMag = 0, 2 for n = 1, 4 for n = 2 (no intermediate magnitude, so no
// random draws). Any other analysisType gives 0 and 0.
SimulationCounts countSimulations(int analysisType, int n, int numRandom, int maxMag);

// The report text for stress modes 1 to 4 and analysis types 1 to 3, from the
// timed hydraulic and quality seconds of one simulation (the quality time
// counts in stress mode 4 only); "No. simulations required = ..." otherwise.
// Cut at bufferSize - 1 characters.
std::string composeReport(std::size_t bufferSize, int stressMode, int analysisType, int n,
                          const SimulationCounts& counts, float hydraulicSeconds, float qualitySeconds,
                          const char* resultsFolder);

constexpr std::size_t kReportBufferSize = 1024;

// The body of Velmo_Initialise: 1 when it ran to the end, 0 after a failure
// (its message shown). stressMode must be 1 to 4 (the export checks it).
int initialiseAnalysis(int writeInventory, int stressMode, int analysisType, const char* networkFile,
                       const char* resultsFolder, const char* reportFile, int simDuration, int numRandom,
                       float limPressure, int maxMag, int nodeLimit, int linkLimit);

}  // namespace velmo
