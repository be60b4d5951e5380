// The multiple-failure analysis: stress magnitudes from 0 up to an
// effective maximum, each with the combinations that the combination
// selection builds (fixed, extensions of the carried-forward combinations,
// then randomly drawn ones), every one simulated and written to the result
// file set.
#pragma once

#include "analysis/analysis_session.h"

namespace velmo {

constexpr int kMultipleCapacityFactor = 5;
constexpr int kMultipleMessageSize = 50;

struct MultipleParameters {
  AnalysisParameters analysis;
  int seedMode = 0;      // 1: seed the generator with seed and write "Seed.txt"
  int seed = 0;
  int analysisType = 0;  // 1 single failures, 2 up to N, 3 up to maxMag (at most N)
  int numRandom = 0;     // random combinations per magnitude 1 < m < N
  int maxMag = 0;
};

// The highest magnitude the analysis runs: 1 for type 1, N for type 2, and
// maxMag held to N for type 3. Other types are rejected before this is used.
int effectiveMaxMagnitude(int analysisType, int maxMag, int elementCount);

// The checks of this driver's own arguments, before anything is written: an
// analysis type outside 1 to 3, a negative maxMag with type 3 (it would not
// even run the unstressed network) and a negative numRandom with types 2
// and 3 are each rejected with one message (caption "Error").
bool checkMultipleArguments(int analysisType, int maxMag, int numRandom);

// The body of Velmo_RunMultiple. Every error shows one message and ends the
// analysis with what it opened released; the lines written stay.
void runMultipleAnalysis(const MultipleParameters& parameters);

}  // namespace velmo
