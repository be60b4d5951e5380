/*
 * Turns the saved run metrics of a results folder into rankings and writes them as CSV files or
 * terminal tables. rankSingleFailures builds one row per element and stores its rank by each
 * measure; the two writers of single failures then call byRank for the print order and read those
 * stored ranks, so their rows must have passed through rankSingleFailures. worstCombinations reads
 * the same folder on its own, and its rows feed a separate pair of writers. Nothing is kept
 * between calls.
 */
#include "cli/report/criticality.h"

#include <algorithm>
#include <fstream>
#include <map>

namespace velmo::cli::report {
namespace {

// This is also the order of the three rows worstCombinations emits for a magnitude.
constexpr Measure kMeasures[3] = {Measure::Pressure, Measure::Supply, Measure::Contamination};

std::string joined(const std::vector<std::string>& ids, const char* between) {
  std::string text;
  for (size_t i = 0; i < ids.size(); ++i) text += (i ? between : "") + ids[i];
  return text;
}

}  // namespace

// The HTML report formats its volumes here too, so its digits match the CSV files. snprintf cuts
// the text at 63 characters rather than overrun the buffer.
std::string volumeText(double litres) {
  char text[64];
  std::snprintf(text, sizeof text, "%.4f", litres);
  return text;
}

std::string fractionText(double fraction) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", fraction);
  return text;
}

// Mode 4 alone selects contamination; a value outside 1 to 4 falls back to low pressure as well.
Measure primaryMeasure(int stressMode) {
  return stressMode == 4 ? Measure::Contamination : Measure::Pressure;
}

std::vector<CriticalElement> rankSingleFailures(const ResultFolder& folder) {
  // The element of a magnitude-1 run is its saved status row's one flag.
  std::vector<CriticalElement> rows;
  // One flag per inventory element: when an element has several magnitude-1 runs, the first in
  // folder order supplies its metrics.
  std::vector<bool> seen(folder.elementIds.size(), false);
  for (const RunMetrics& run : folder.runs) {
    if (run.magnitude != 1) continue;
    auto it = folder.elementsOfRun.find(run.run);
    // Without a saved row of exactly one element the run cannot be tied to an element, so it gets
    // no row.
    if (it == folder.elementsOfRun.end() || it->second.size() != 1) continue;
    int element = it->second[0];
    if (element >= static_cast<int>(seen.size()) || seen[element]) continue;
    seen[element] = true;
    CriticalElement row;
    row.id = folder.elementIds[element];
    row.element = element;
    row.metrics = run;
    rows.push_back(row);
  }
  // Rows arrive in run order. Sorting them by element here is what makes the stable sort in byRank
  // break ties by inventory order.
  std::stable_sort(
      rows.begin(), rows.end(),
      [](const CriticalElement& a, const CriticalElement& b) { return a.element < b.element; });
  for (Measure m : kMeasures) {
    std::vector<CriticalElement> ordered = byRank(rows, m);
    int rank = 0;
    std::map<int, int> rankOf;
    // Failed rows get no entry, and the lookup below then yields 0 for them. Volumes 5, 9 and 5
    // for elements 0, 1 and 2 give ranks 2, 1 and 3; had element 1 failed, they would be 1, 0 and
    // 2.
    for (const CriticalElement& row : ordered)
      if (!row.metrics.failed) rankOf[row.element] = ++rank;
    // The writers read rank[0], rank[1] and rank[2] as P, S and Q, so the numeric values of
    // Measure must keep that order.
    for (CriticalElement& row : rows) row.rank[static_cast<int>(m)] = rankOf[row.element];
  }
  return rows;
}

// Sorts a copy and looks at the metrics alone, so it can run before the ranks are filled in, as
// rankSingleFailures needs.
std::vector<CriticalElement> byRank(const std::vector<CriticalElement>& rows, Measure measure) {
  std::vector<CriticalElement> ordered = rows;
  std::stable_sort(ordered.begin(), ordered.end(),
                   [measure](const CriticalElement& a, const CriticalElement& b) {
                     // A sound row goes before a failed one. Two failed rows must compare as
                     // equal, which leaves them in their input order.
                     if (a.metrics.failed != b.metrics.failed) return b.metrics.failed;
                     if (a.metrics.failed) return false;
                     return volumeOf(a.metrics, measure) > volumeOf(b.metrics, measure);
                   });
  return ordered;
}

std::string csvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

bool writeCriticalityCsv(const std::string& path, const std::vector<CriticalElement>& rows,
                         int stressMode, std::string& error) {
  // Binary mode keeps the CR LF written below from turning into CR CR LF on Windows.
  std::ofstream out(path, std::ios::binary);
  if (!out) {
    error = "cannot write " + path;
    return false;
  }
  // Column names are the result files' stems; RFC 4180 lines end in CR LF.
  out << csvField(elementNoun(stressMode) + " ID")
      << ",Run,FailedSim,AffectedVolP,AffectedVolS,AffectedVolQ,AffectedFracP,AffectedFracS,"
         "AffectedFracQ,FailureDur_pressure,FailureDur_quality,TotalDemand,PFailPeriodDemand,"
         "QFailPeriodDemand,EndTime,RankP,RankS,RankQ\r\n";
  // An unranked row gets an empty field, since a 0 would sort ahead of rank 1.
  auto rankText = [](int rank) { return rank > 0 ? std::to_string(rank) : std::string(); };
  for (const CriticalElement& row : byRank(rows, primaryMeasure(stressMode))) {
    const RunMetrics& m = row.metrics;
    out << csvField(row.id) << ',' << m.run << ',' << (m.failed ? 1 : 0) << ','
        << volumeText(m.volP) << ',' << volumeText(m.volS) << ',' << volumeText(m.volQ) << ','
        << fractionText(m.fracP) << ',' << fractionText(m.fracS) << ',' << fractionText(m.fracQ)
        << ',' << m.durPressureSec << ',' << m.durQualitySec << ',' << volumeText(m.totalDemand)
        << ',' << volumeText(m.pFailDemand) << ',' << volumeText(m.qFailDemand) << ','
        << m.endTimeSec << ',' << rankText(row.rank[0]) << ',' << rankText(row.rank[1]) << ','
        << rankText(row.rank[2]) << "\r\n";
  }
  // Closing flushes the buffer, so a write error such as a full disk may show only now; hence the
  // test comes after it.
  out.close();
  if (!out) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

void printWorstTen(std::FILE* out, const std::vector<CriticalElement>& rows, int stressMode) {
  const Measure primary = primaryMeasure(stressMode);
  std::fprintf(out, "\nCritical %ss (single failures), worst first by %s\n",
               elementNoun(stressMode).c_str(), measureTitle(primary));
  std::fprintf(out, "%-4s %-20s %14s %14s %14s %9s %9s\n", "rank", "ID", "low pressure L",
               "not supplied L", "contaminated L", "P dur h", "Q dur h");
  int shown = 0;
  // Failed rows come last, so they appear here only when fewer than ten sound rows exist.
  for (const CriticalElement& row : byRank(rows, primary)) {
    if (shown == 10) break;
    const RunMetrics& m = row.metrics;
    std::string rank = m.failed ? "-" : std::to_string(row.rank[static_cast<int>(primary)]);
    std::fprintf(out, "%-4s %-20s %14.1f %14.1f %14.1f %9.2f %9.2f%s\n", rank.c_str(),
                 row.id.c_str(), m.volP, m.volS, m.volQ, m.durPressureSec / 3600.0,
                 m.durQualitySec / 3600.0, m.failed ? "  (simulation failed)" : "");
    ++shown;
  }
  if (rows.empty()) std::fprintf(out, "(no single-failure runs in the folder)\n");
}

std::vector<WorstCombination> worstCombinations(const ResultFolder& folder) {
  std::vector<WorstCombination> result;
  int highest = 0;
  // The search starts at 0 and the loop below at 1, so unstressed runs are left out and an empty
  // folder gives no rows.
  for (const RunMetrics& r : folder.runs) highest = std::max(highest, r.magnitude);
  for (int mag = 1; mag <= highest; ++mag) {
    for (Measure m : kMeasures) {
      WorstCombination w;
      w.magnitude = mag;
      w.measure = m;
      bool any = false;
      for (const RunMetrics& r : folder.runs) {
        if (r.magnitude != mag) continue;
        any = true;
        if (r.failed) continue;
        // Sound runs count here before the check for saved elements. If run 7 is saved with 12 L
        // and run 8 is unsaved with 20 L, the row names run 7 and 12 L, with 20 L as the largest
        // and 2 sound runs.
        ++w.soundRuns;
        const double v = volumeOf(r, m);
        w.largestOfAllRuns = std::max(w.largestOfAllRuns, v);
        if (!folder.elementsOfRun.count(r.run)) continue;
        // The test for a negative run admits the first saved run even at volume 0, which later
        // separates "no failure" from "no saved sound run".
        if (w.run < 0 || v > w.volume) {  // equal values keep the earlier run
          w.run = r.run;
          w.volume = v;
        }
      }
      // A magnitude whose runs all failed still gets its rows, with no run and no largest value.
      if (!any) continue;
      // Without any failure by the measure no combination is the worst.
      if (w.run >= 0 && w.volume > 0) w.ids = elementIdsOfRun(folder, w.run);
      if (w.run >= 0 && w.volume <= 0) w.run = -1, w.noFailure = true;
      result.push_back(w);
    }
  }
  return result;
}

bool writeWorstCombinationsCsv(const std::string& path, const std::vector<WorstCombination>& rows,
                               std::string& error) {
  std::ofstream out(path, std::ios::binary);
  if (!out) {
    error = "cannot write " + path;
    return false;
  }
  out << "Magnitude,Measure,Run,Volume,Elements,LargestOfAllSoundRuns,SoundRuns\r\n";
  for (const WorstCombination& w : rows) {
    // Run -1 leaves the run field empty; the volume is still written as 0.0000 when noFailure is
    // set, and is empty otherwise.
    out << w.magnitude << ',' << measureFile(w.measure) << ','
        << (w.run >= 0 ? std::to_string(w.run) : "") << ','
        << (w.run >= 0 || w.noFailure ? volumeText(w.volume) : "") << ',' << csvField(joined(w.ids, " ")) << ','
        << (w.largestOfAllRuns >= 0 ? volumeText(w.largestOfAllRuns) : "") << ',' << w.soundRuns
        << "\r\n";
  }
  out.close();
  if (!out) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

void printWorstCombinations(std::FILE* out, const std::vector<WorstCombination>& rows) {
  std::fprintf(out, "\nWorst combination found per magnitude (among the saved combinations)\n");
  std::fprintf(out, "%-4s %-28s %14s %14s  %s\n", "mag", "measure", "volume L", "largest L",
               "elements");
  for (const WorstCombination& w : rows) {
    std::string ids = w.run >= 0     ? joined(w.ids, " ")
                      : w.noFailure ? "(no failure by this measure)"
                                    : "(no saved sound run)";
    std::fprintf(out, "%-4d %-28s %14s %14s  %s\n", w.magnitude, measureTitle(w.measure),
                 w.run >= 0 || w.noFailure ? volumeText(w.volume).c_str() : "n/a",
                 w.largestOfAllRuns >= 0 ? volumeText(w.largestOfAllRuns).c_str() : "n/a",
                 ids.c_str());
  }
  std::fprintf(out,
               "(largest: of all sound runs of the magnitude, the response curve's maximum; "
               "random draws above magnitude 1 are not saved with their elements)\n");
}

}  // namespace velmo::cli::report
