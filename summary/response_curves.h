// Response curves: for every stress magnitude 0 to M the minimum, mean and
// maximum of the eight failure measures, and the three
// "RESPONSECURVEDATA_*.txt" files that hold them.
#pragma once

#include <vector>

#include "summary/summary_data.h"

namespace velmo {

// Printed in place of a value that was never computed: the extremes of a
// magnitude without any simulation that ran without failure, the mean of
// a magnitude at which no simulation enters the mean. No measure is ever
// negative, so the value stands out, and it keeps every row parseable
// with "%f" (0/0 printed by the Windows C runtime read back as -1 too).
constexpr float kNoValue = -1.0f;

struct CurveRow {
  int magnitude = 0;
  bool hasExtremes = false;
  float minimum[kMetricCount] = {};
  float maximum[kMetricCount] = {};
  bool hasMean = false;
  float mean[kMetricCount] = {};
};

// One row per magnitude 0 to data.counts.maxMag.
//  - Magnitude 0: every column is simulation 0, failed or not.
//  - Extremes of m >= 1: over the simulations of m that did not fail, in
//    the block of m (the scan from simulation 0 stops at the first
//    simulation of a higher magnitude).
//  - Means of 1 <= m < E: over the simulations of the block whose 1-based
//    number exceeds the window start (0 at m = 1, block size - numRandom
//    above) and that did not fail; single-precision sums in file order.
//  - Mean of m = E (the full magnitude, E <= M): the last simulation's
//    values, failed or not, when that simulation has magnitude E.
std::vector<CurveRow> computeResponseCurves(const SummaryData& data, int numRandom);

// Writes "RESPONSECURVEDATA_Pressure.txt", "RESPONSECURVEDATA_Supply.txt" and
// "RESPONSECURVEDATA_Contamination.txt" in this order. A file that cannot be
// created or written shows its one message ("Error creating <path>", "Path
// too long: <path>", "Error writing <path>: <reason>") and stops the
// writing; returns false then.
bool writeResponseCurveFiles(const char* folder, const char* runTitle, int stressMode,
                             const std::vector<CurveRow>& rows);

}  // namespace velmo
