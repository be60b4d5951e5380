/*
 * Turns a response curve and the run counts per magnitude into the terminal's table. The helpers
 * share no state: each looks at the curve or the counts it is given and returns a new value. The
 * printing function shows every row it receives, so rows without runs have to be dropped with
 * analysedRows beforehand. While it prints, it notes which marks appeared, and explains only those
 * under the table.
 */
#include "cli/curve_table.h"

namespace velmo::cli {
namespace {

// The pointer leads into the caller's vector and holds only while that vector is unchanged; null
// means the magnitude has no entry.
const MagnitudeRuns* runsOf(const std::vector<MagnitudeRuns>& runs, int magnitude) {
  for (const MagnitudeRuns& r : runs)
    if (r.magnitude == magnitude) return &r;
  return nullptr;
}

}  // namespace

// Copies the whole curve before clearing its rows, so that the other fields, such as the effect
// line, survive.
ResponseCurve analysedRows(const ResponseCurve& curve, const std::vector<MagnitudeRuns>& runs) {
  if (runs.empty()) return curve;
  ResponseCurve kept = curve;
  kept.rows.clear();
  for (const ResponseRow& row : curve.rows)
    if (runsOf(runs, row.magnitude) != nullptr) kept.rows.push_back(row);
  return kept;
}

// With 5 runs of which 3 failed, 2 are left, below kFewRuns, so the magnitude is listed; 3 left
// would not be.
std::vector<int> fewRunMagnitudes(const std::vector<MagnitudeRuns>& runs) {
  std::vector<int> few;
  for (const MagnitudeRuns& r : runs)
    if (r.magnitude > 0 && r.ran - r.failed < kFewRuns) few.push_back(r.magnitude);
  return few;
}

std::string meanNote(const ResponseCurve& curve, int numRandom) {
  bool above1 = false;
  for (const ResponseRow& row : curve.rows) above1 = above1 || row.magnitude > 1;
  std::string note = "Mean: magnitude 1 over all its runs";
  if (above1)
    note += "; magnitudes 2 and up over the last " + std::to_string(numRandom) +
            " random draws of each (minimum and maximum over all runs)";
  return note + "; failed runs left out.";
}

std::string cell(double value, const char* format) {
  if (value < 0) return "n/a";
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

void printCurveTable(std::FILE* out, const ResponseCurve& curve, const std::string& title,
                     const std::vector<MagnitudeRuns>& runs, int numRandom) {
  std::fprintf(out, "\n%s (%s)\n", curve.effectLine.c_str(), title.c_str());
  std::fprintf(out, "%9s | %12s %12s %12s | %8s %8s %8s | %8s %8s %8s\n", "failed", "min vol L",
               "mean vol L", "max vol L", "min frac", "mean", "max", "min h", "mean h", "max h");
  // Gathered over all rows, since the footnotes come after the last one.
  bool marked = false, undefined = false;
  for (const ResponseRow& r : curve.rows) {
    // Null when there is no entry for the magnitude: the row is then printed without a mark.
    const MagnitudeRuns* counts = runsOf(runs, r.magnitude);
    // Magnitude 0 is the one unstressed run by design, not a statistic.
    bool few = counts != nullptr && r.magnitude > 0 && counts->ran - counts->failed < kFewRuns;
    marked = marked || few;
    // Three groups of minimum, mean and maximum: volume in 0-2, fraction in 3-5, duration in 6-8.
    std::string cells[9];
    for (int k = 0; k < 3; ++k) {
      cells[k] = cell(r.volume[k], "%.1f");
      cells[3 + k] = cell(r.fraction[k], "%.4f");
      // 5400 seconds become "1.50"; a negative duration is passed on as -1 and shows as n/a.
      cells[6 + k] = cell(r.durationSec[k] < 0 ? -1 : r.durationSec[k] / 3600, "%.2f");
    }
    for (const std::string& c : cells) undefined = undefined || c == "n/a";
    std::fprintf(out, "%9d | %12s %12s %12s | %8s %8s %8s | %8s %8s %8s%s\n", r.magnitude,
                 cells[0].c_str(), cells[1].c_str(), cells[2].c_str(), cells[3].c_str(),
                 cells[4].c_str(), cells[5].c_str(), cells[6].c_str(), cells[7].c_str(),
                 cells[8].c_str(), few ? "  *" : "");
  }
  std::fprintf(out, "%s\n", meanNote(curve, numRandom).c_str());
  std::fprintf(out, "Durations in hours (the file holds seconds under its column headings).\n");
  if (undefined) std::fprintf(out, "n/a: not computed (the file's -1: no run of the magnitude without failure, or nothing to average).\n");
  if (marked)
    std::fprintf(out, "*: fewer than %d simulations of the magnitude ran without failure.\n",
                 kFewRuns);
}

}  // namespace velmo::cli
