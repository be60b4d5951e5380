// The response curves as the terminal shows them: durations in hours,
// values the summary could not compute ("-1" in the files) as n/a, only the
// magnitudes that were analysed, and a mark on the rows that rest on fewer
// than three simulations that ran without failure.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "cli/response_curves.h"
#include "cli/run_review.h"

namespace velmo::cli {

// Rows below this many successful simulations are marked.
constexpr int kFewRuns = 3;

// The curve without the rows of magnitudes that no simulation ran (a single
// analysis has rows up to the saved maximum magnitude in its files). With
// no run counts the curve stays whole.
ResponseCurve analysedRows(const ResponseCurve& curve, const std::vector<MagnitudeRuns>& runs);

// The magnitudes above 0 with fewer than kFewRuns simulations that ran
// without failure (magnitude 0 is the one unstressed run by design).
std::vector<int> fewRunMagnitudes(const std::vector<MagnitudeRuns>& runs);

// What the mean is taken over, for the legend and under the table.
std::string meanNote(const ResponseCurve& curve, int numRandom);

// A cell: the value with its format, or "n/a" when it is negative.
std::string cell(double value, const char* format);

void printCurveTable(std::FILE* out, const ResponseCurve& curve, const std::string& title,
                     const std::vector<MagnitudeRuns>& runs, int numRandom);

}  // namespace velmo::cli
