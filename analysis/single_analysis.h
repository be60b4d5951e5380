// The single-mode analysis: the unstressed network (stress magnitude 0) and
// then every element of the stress mode's list failed alone (magnitude 1),
// in list order, each written to the result file set.
#pragma once

#include "analysis/analysis_session.h"

namespace velmo {

constexpr int kSingleCapacityFactor = 2;
constexpr int kSingleMessageSize = 100;

// The body of Velmo_RunSingle. Every error shows one message and ends the
// analysis with what it opened released; the lines written stay.
void runSingleAnalysis(const AnalysisParameters& parameters);

}  // namespace velmo
