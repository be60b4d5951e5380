/*
 * Sizes an analysis before it starts, asks for consent when it is huge, and afterwards reads the
 * per-run files to count failures and explain curves that could mislead. The estimate feeds the
 * huge-run check and the confirmation; the counts per magnitude feed both the printed table and
 * the warnings after the run. Per-run files are matched by position: the n-th entry of each
 * belongs to the same simulation, and the first is taken as the unstressed baseline. Warnings go
 * through the session, while the table and the question go to the stream passed in.
 */
#include "cli/run_review.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "cli/option_checks.h"

namespace velmo::cli {
namespace {

// Both limits are exclusive: exactly a million simulations or exactly one hour is not huge.
constexpr double kHugeSimulations = 1e6;
constexpr double kHugeHours = 1.0;

// Reads numbers up to the first text that is not one. A missing file gives an empty column, the
// same as an empty file.
std::vector<double> readColumn(const std::string& path) {
  std::ifstream in(path);
  std::vector<double> values;
  for (double v; in >> v;) values.push_back(v);
  return values;
}

// The fallback decides what a missing file means to the caller, so each call picks the value that
// raises no warning.
double firstValue(const std::string& path, double otherwise) {
  std::vector<double> values = readColumn(path);
  return values.empty() ? otherwise : values[0];
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Only the text is lowered, so the word must be given in lower case.
bool containsNoCase(std::string text, const char* word) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text.find(word) != std::string::npos;
}

std::string hoursText(double hours) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f h", hours);
  return text;
}

std::string litres(double volume) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f L", volume);
  return text;
}

const char* const kNoDemand =
    "The network has no demand: every volume and fraction of the response curves is 0.";

}  // namespace

// A single analysis runs each element once plus the baseline. Otherwise random draws are added for
// the magnitudes between, and four runs per remaining element at each magnitude from 2. With 5
// elements and 10 draws, a full analysis gives 5 + 10 * 3 + 2 = 37 plus 4 * (4 + 3 + 2) = 36, so
// 73; up to magnitude 3 it gives 26 + 28 = 54.
WorkEstimate estimateWork(int elements, int analysisType, int numRandom, int maxMag,
                          const std::string& report) {
  const double n = elements, s = numRandom;
  WorkEstimate e;
  if (analysisType == 1) {
    e.simulations = n + 1;
  } else {
    int m = analysisType == 3 ? std::min(maxMag, elements) : elements;
    bool full = m >= elements;
    e.simulations = full ? n + s * (n - 2) + 2 : n + s * (m - 1) + 1;
    for (int k = 2; k <= (full ? elements - 1 : m); ++k) e.simulations += 4.0 * (n - k + 1);
  }
  // The report's time belongs to its own count of simulations: scale it.
  const char* simsKey = "Number of simulations required = ";
  const char* timeKey = "Estimated time to complete analysis = ";
  const char* sims = std::strstr(report.c_str(), simsKey);
  const char* time = std::strstr(report.c_str(), timeKey);
  // Without both lines in the report the time stays unknown, but the simulation count still holds.
  if (sims == nullptr || time == nullptr) return e;
  double low = 0, high = 0, tLow = 0, tHigh = 0;
  char unit[16] = "";
  int nSims = std::sscanf(sims + std::strlen(simsKey), "%lf - %lf", &low, &high);
  if (nSims == 1) high = low;
  if (nSims >= 1) e.reported = high;
  int nTime = std::sscanf(time + std::strlen(timeKey), "%lf - %lf %15s", &tLow, &tHigh, unit);
  // For a single figure such as "3 minutes" the range format stops at the missing hyphen before it
  // reaches the unit, so the unit is read in a second pass that skips the number.
  if (nTime == 1) {
    tHigh = tLow;
    std::sscanf(time + std::strlen(timeKey), "%*f %15s", unit);
  }
  if (nSims < 1 || nTime < 1 || high <= 0) return e;
  double reportHours = std::strncmp(unit, "minutes", 7) == 0 ? tHigh / 60 : tHigh;
  // If the report gives at most 200 simulations in 30 minutes, 400 counted here make 0.5 * 400 /
  // 200 = 1 hour.
  e.hours = reportHours * e.simulations / high;
  return e;
}

// An unknown time is negative, so it cannot make a run huge by itself.
bool isHuge(const WorkEstimate& e) {
  return e.simulations > kHugeSimulations || e.hours > kHugeHours;
}

bool confirmHugeRun(const WorkEstimate& e, bool yes, bool onTerminal, std::FILE* in,
                    std::FILE* out, std::string& refusal) {
  if (!isHuge(e) || yes) return true;
  char size[160];
  std::snprintf(size, sizeof size, "up to %.0f simulations%s%s", e.simulations,
                e.hours >= 0 ? ", about " : "", e.hours >= 0 ? hoursText(e.hours).c_str() : "");
  if (!onTerminal) {
    refusal = std::string("the analysis would run ") + size + ": pass --yes to start it";
    return false;
  }
  std::fprintf(out, "\nThis analysis would run %s. Start it? [y/N] ", size);
  std::fflush(out);
  char answer[16] = "";
  // Only the first character counts; an empty line or the end of input refuses.
  if (std::fgets(answer, sizeof answer, in) != nullptr && (answer[0] == 'y' || answer[0] == 'Y'))
    return true;
  refusal = "the analysis was not started";
  return false;
}

// Uses the smaller of k and n - k, which gives the same count in fewer steps. For 3 out of 5, k
// becomes 2 and c goes 4, then 4 * 5 / 2 = 10. The steps never decrease, so passing the limit once
// settles the result.
double combinations(int n, int k, double limit) {
  if (k < 0 || k > n) return 0;
  k = std::min(k, n - k);
  double c = 1;
  for (int i = 1; i <= k; ++i) {
    c = c * (n - k + i) / i;
    if (c > limit) return limit;
  }
  return std::round(c);
}

void warnBeforeRun(const AnalysisParameters& p, const NetworkFacts& facts, int elements,
                   Session& session) {
  int type = analysisTypeCode(p.analysis);
  if (type != 1 && elements > 2) {
    // Random draws are made at every magnitude from 2 below the full one.
    int top = std::min(type == 3 ? p.maxMag : elements, elements - 1);
    std::string few;
    int shown = 0, total = 0;
    for (int m = 2; m <= top; ++m) {
      // Capping at the number of draws is enough, as only smaller counts matter. With 5 elements
      // and 8 draws, magnitudes 2 and 3 have 10 combinations and pass, while magnitude 4 has 5 and
      // is listed as "4 (5)".
      double c = combinations(elements, m, p.numRandom);
      if (c >= p.numRandom) continue;
      ++total;
      // At most four magnitudes are spelled out; total goes on counting for the "more" part.
      if (shown++ < 4) few += (few.empty() ? "" : ", ") + std::to_string(m) + " (" +
                              plainNumber(c) + ")";
    }
    if (total > 0) {
      if (total > 4) few += " and " + std::to_string(total - 4) + " more";
      warnOnce(session, "--random " + std::to_string(p.numRandom) +
                            " is more than the combinations of magnitude" +
                            (total > 1 ? "s " : " ") + few + " of " +
                            std::to_string(elements) + " " +
                            elementWord(stressModeCode(p.stress)) +
                            ": those draws repeat combinations.");
    }
  }
  std::ifstream demandNodes(p.out + "/NumDemandNodes.txt");
  int count = -1;
  // A missing or unreadable count gives no warning.
  if (demandNodes >> count && count == 0) warnOnce(session, kNoDemand);
  if (stressModeCode(p.stress) == 2 && !facts.speedPatternPumps.empty()) {
    std::string names;
    for (size_t i = 0; i < facts.speedPatternPumps.size() && i < 5; ++i)
      names += (i ? ", " : "") + facts.speedPatternPumps[i];
    if (facts.speedPatternPumps.size() > 5)
      names += " and " + std::to_string(facts.speedPatternPumps.size() - 5) + " more";
    warnOnce(session, "Pumps driven by speed patterns (" + names +
                          "): each pattern step restarts a failed pump, so its failure may "
                          "end early or not show at all.");
  }
}

// Pairs each line of magnitudes with the next verdict and groups them by the stress mode's column.
// The mode is checked first because it indexes that column. The map returns the magnitudes in
// ascending order, and a line without four numbers ends the count.
std::vector<MagnitudeRuns> countRuns(const std::string& folder, int stressMode) {
  std::vector<MagnitudeRuns> runs;
  std::ifstream mags(folder + "/StressMags.txt");
  std::ifstream failed(folder + "/FailedSims.txt");
  if (!mags || !failed || stressMode < 1 || stressMode > 4) return runs;
  std::map<int, MagnitudeRuns> byMagnitude;
  std::string line;
  while (std::getline(mags, line)) {
    int column[4] = {0, 0, 0, 0};
    if (std::sscanf(line.c_str(), "%d %d %d %d", &column[0], &column[1], &column[2],
                    &column[3]) != 4)
      break;
    int flag = 0;
    if (!(failed >> flag)) flag = 1;  // no verdict written: the run did not finish
    MagnitudeRuns& r = byMagnitude[column[stressMode - 1]];
    r.magnitude = column[stressMode - 1];
    ++r.ran;
    if (flag != 0) ++r.failed;
  }
  for (const auto& [magnitude, r] : byMagnitude) runs.push_back(r);
  return runs;
}

void printRunCounts(std::FILE* out, const std::vector<MagnitudeRuns>& runs) {
  std::fprintf(out, "\nSimulations per magnitude\n%9s | %8s %8s %8s\n", "magnitude", "ran",
               "failed", "ok");
  for (const MagnitudeRuns& r : runs)
    std::fprintf(out, "%9d | %8d %8d %8d\n", r.magnitude, r.ran, r.failed, r.ran - r.failed);
}

// The baseline checks run first and are skipped when the baseline itself failed; the hint about
// unbalanced stops needs at least one failed simulation.
void warnAfterRun(const AnalysisParameters& p, const NetworkFacts& facts,
                  const std::vector<MagnitudeRuns>& runs, Session& session) {
  const std::string& out = p.out;
  // A failed baseline's values say nothing about the network: only that it failed.
  bool baselineFailed = firstValue(out + "/FailedSims.txt", 0) != 0;
  if (baselineFailed)
    warnOnce(session, "The unstressed simulation (magnitude 0) failed: the curves have no sound "
                      "baseline.");
  double volP = firstValue(out + "/AffectedVolP.txt", 0);
  double durP = firstValue(out + "/FailureDur_pressure.txt", 0);
  if (!baselineFailed && (volP > 0 || durP > 0))
    warnOnce(session, "The unstressed network (magnitude 0) already fails the pressure "
                      "criterion: " + litres(volP) + " of demand below " +
                      plainNumber(p.requiredPressure) + " m, for " + hoursText(durP / 3600) +
                      "; every curve starts from this failure.");
  if (!baselineFailed && stressModeCode(p.stress) == 4) {
    double volQ = firstValue(out + "/AffectedVolQ.txt", 0);
    if (volQ > 0)
      warnOnce(session, "The unstressed network (magnitude 0) already supplies " +
                            litres(volQ) + " of water above the contamination limit.");
  }
  // The fallback of 1 keeps a missing file from reading as zero demand.
  if (!baselineFailed && firstValue(out + "/TotalDemand.txt", 1) == 0) warnOnce(session, kNoDemand);

  int failed = 0, ran = 0;
  for (const MagnitudeRuns& r : runs) failed += r.failed, ran += r.ran;
  if (failed == 0) return;
  // A run cut short by an unbalanced period under UNBALANCED STOP ends before the duration.
  bool cutShort = false;
  std::vector<double> ends = readColumn(out + "/EndTime.txt");
  std::vector<double> flags = readColumn(out + "/FailedSims.txt");
  // End times are in seconds and the duration in hours: for 24 h, a failed run that ends before
  // 86400 s counts as cut short.
  for (size_t i = 0; i < ends.size() && i < flags.size(); ++i)
    if (flags[i] != 0 && ends[i] < p.duration * 3600.0) cutShort = true;
  bool reportSaysSo = containsNoCase(slurp(p.report), "unbalanced");
  // The word in the report is enough by itself; an early end counts only when the network file
  // also asks for the stop, since a run can fail early for other reasons.
  if (reportSaysSo || (facts.unbalancedStop && cutShort))
    warnOnce(session, "Simulations stop at an unbalanced period (UNBALANCED STOP, EPANET's "
                      "default): set UNBALANCED CONTINUE 10 in the network's [OPTIONS] to let "
                      "them run on.");
}

}  // namespace velmo::cli
