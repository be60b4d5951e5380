// Status summary files: for every stress magnitude and every extreme of the
// response curves, which elements were stressed in the saved run that
// produced it ("Statuses_P_Mag1Min.txt" ... "Statuses_Q_DurMax.txt").
#pragma once

#include <array>
#include <vector>

#include "summary/summary_data.h"

namespace velmo {

constexpr int kStatusFileCount = 18;

// For each magnitude 0 to M, the saved run (index into data.savedRuns)
// shown by each of the eighteen files, in file order; -1 when there is no
// saved run at all.
//  - Magnitude 0 shows saved run 0, the unstressed run.
//  - At m >= 1 the saved runs are scanned in file order up to the first of
//    a higher magnitude; the first of magnitude m is every file's choice,
//    and a later one replaces a minimum's (maximum's) choice only when its
//    value is strictly smaller (larger). Failed simulations take part.
//  - A saved run whose run number has no simulation line (an analysis that
//    stopped inside a scenario leaves one) is left out of the choice.
//  - A magnitude without saved runs keeps the choices before it.
using StatusChoices = std::array<int, kStatusFileCount>;
std::vector<StatusChoices> chooseStatusRuns(const SummaryData& data);

// Writes the eighteen files, M + 1 lines each: the status row of the
// chosen saved run, every value followed by a tab, then a line end; with
// no saved run, E zeros (no element shown as stressed). A file that cannot
// be created shows "Error creating <path>" (or "Path too long: <path>") and
// stops the writing, before any is written; a file that cannot be written
// shows "Error writing <path>: <reason>". Result 0, or EOF after a failure.
int writeStatusSummaryFiles(const char* folder, const SummaryData& data,
                            const std::vector<StatusChoices>& choices);

}  // namespace velmo
