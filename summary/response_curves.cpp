// Response-curve tables and files (see response_curves.h).
#include "summary/response_curves.h"

#include <cstdio>
#include <string>

#include "interface/platform/messages.h"
#include "interface/platform/result_paths.h"

namespace velmo {
namespace {

// Turns the loaded per-simulation measures into one row per stress magnitude and prints the same
// rows into three text files. computeResponseCurves takes row 0 from simulation 0, then runs
// scanExtremes for each higher magnitude before scanMean, because the block size found by the
// first decides where the second starts. The flags hasExtremes and hasMean travel with a row, and
// writeRow prints kNoValue where one is unset. writeResponseCurveFiles composes each text in
// memory from its kCurveFiles entry before handing it to the file writer.
void setAll(float (&values)[kMetricCount], const SummaryData& data, int sim) {
  for (int k = 0; k < kMetricCount; ++k) values[k] = metricValue(data, k, sim);
}

// Extremes of magnitude m; returns the block size (failed simulations included).
int scanExtremes(const SummaryData& data, int m, CurveRow& row) {
  int blockSize = 0;
  // Stopping at the first higher magnitude relies on the simulations being in ascending order of
  // magnitude. With magnitudes 0, 1, 1, 2 and m = 1, index 0 is skipped, 1 and 2 are counted, and
  // index 3 ends the scan with block size 2.
  for (int i = 0; i < data.simulationCount && data.magnitude[i] <= m; ++i) {
    if (data.magnitude[i] != m) continue;
    ++blockSize;
    if (data.failed[i] != 0) continue;
    // The first simulation that did not fail seeds both extremes; compared against the zero-filled
    // arrays instead, a minimum of positive values would stay at 0.
    if (!row.hasExtremes) {
      setAll(row.minimum, data, i);
      setAll(row.maximum, data, i);
      row.hasExtremes = true;
      continue;
    }
    for (int k = 0; k < kMetricCount; ++k) {
      const float v = metricValue(data, k, i);
      if (v < row.minimum[k]) row.minimum[k] = v;
      if (v > row.maximum[k]) row.maximum[k] = v;
    }
  }
  return blockSize;
}

void scanMean(const SummaryData& data, int m, int windowStart, CurveRow& row) {
  float sums[kMetricCount] = {};
  int counter = 0;
  int number = 0;
  for (int i = 0; i < data.simulationCount && data.magnitude[i] <= m; ++i) {
    if (data.magnitude[i] != m) continue;
    ++number;
    // The number advances before this test, so a failed simulation still uses up its place in the
    // window. With a block of 5, a window start of 3 and number 4 failed, the mean is number 5
    // alone, divided by 1.
    if (number <= windowStart || data.failed[i] != 0) continue;
    for (int k = 0; k < kMetricCount; ++k) sums[k] += metricValue(data, k, i);
    ++counter;
  }
  // Leaves hasMean false rather than dividing by zero, so the row prints kNoValue for its means.
  if (counter == 0) return;
  for (int k = 0; k < kMetricCount; ++k) row.mean[k] = sums[k] / static_cast<float>(counter);
  row.hasMean = true;
}

// The texts of one response-curve file.
struct CurveFile {
  const char* name;
  const char* aspect;  // effect line: "Effect of <stress> on <aspect>\n"
  // One metric serves three neighbouring columns, as minimum, mean and maximum.
  int volume, fraction, duration;  // metrics of columns 2-4, 5-7, 8-10
  const char* columnTexts[9];      // lines 10-12, 14-16, 18-20
};

// The supply entry takes kDurP as its duration, so columns 8 to 10 of the supply file equal those
// of the pressure file.
const CurveFile kCurveFiles[3] = {
    {"RESPONSECURVEDATA_Pressure.txt", "pressure", kVolP, kFracP, kDurP,
     {"Column 2: Mimimum pressure failure magnitude \t(volume of demand affected by low pressure, l)\n",
      "Column 3: Mean pressure failure magnitude\t \t(volume of demand affected by low pressure, l)\n",
      "Column 4: Maximum pressure failure magnitude \t(volume of demand affected by low pressure, l)\n",
      "Column 5: Mimimum pressure failure magnitude \t(fraction of demand affected by low pressured)\n",
      "Column 6: Mean pressure failure magnitude\t \t(fraction of demand affected by low pressure)\n",
      "Column 7: Maximum pressure failure magnitude \t(fraction of demand affected by low pressure)\n",
      "Column 8: Mimimum pressure failure duration  \t(hrs)\n",
      "Column 9: Mean pressure failure duration  \t(hrs)\n",
      "Column 10: Maximum pressure failure duration \t(hrs)\n"}},
    {"RESPONSECURVEDATA_Supply.txt", "supply", kVolS, kFracS, kDurP,
     {"Column 2: Mimimum supply failure magnitude \t(volume of demand not supplied, l)\n",
      "Column 3: Mean supply failure magnitude\t \t(volume of demand not supplied, l)\n",
      "Column 4: Maximum supply failure magnitude \t(volume of demand not supplied, l)\n",
      "Column 5: Mimimum supply failure magnitude \t(fraction of demand not supplied)\n",
      "Column 6: Mean supply failure magnitude\t \t(fraction of demand not supplied)\n",
      "Column 7: Maximum supply failure magnitude \t(fraction of demand not supplied)\n",
      "Column 8: Mimimum supply failure duration  \t(hrs)\n",
      "Column 9: Mean supply failure duration  \t(hrs)\n",
      "Column 10: Maximum supply failure duration \t(hrs)\n"}},
    {"RESPONSECURVEDATA_Contamination.txt", "contamination", kVolQ, kFracQ, kDurQ,
     {"Column 2: Mimimum contamination magnitude \t(volume of supply contaminated, l)\n",
      "Column 3: Mean contamination magnitude\t \t(volume of supply contaminated, l)\n",
      "Column 4: Maximum contamination magnitude \t(volume of supply contaminated, l)\n",
      "Column 5: Mimimum contamination magnitude \t(fraction of supply contaminated)\n",
      "Column 6: Mean contamination magnitude\t \t(fraction of supply contaminated)\n",
      "Column 7: Maximum contamination magnitude \t(fraction of supply contaminated)\n",
      "Column 8: Mimimum contamination duration  \t(s)\n",
      "Column 9: Mean contamination duration     \t(s)\n",
      "Column 10: Maximum contamination duration \t(s)\n"}},
};

// A null result for an unknown mode makes writeHeader leave the effect line out.
const char* stressWords(int stressMode) {
  switch (stressMode) {
    case 1: return "pipe failure";
    case 2: return "pump failure";
    case 3: return "demand increase";
    case 4: return "contaminant intrusion";
    default: return nullptr;
  }
}

const char* columnOneLine(int stressMode) {
  switch (stressMode) {
    case 1: return "Column 1: Number of pipes failed\n";
    case 2: return "Column 1: Number of pumps failed\n";
    case 3: return "Column 1: Number of nodes with demand increase\n";
    case 4: return "Column 1: Number of nodes with contaminant intrusion\n";
    default: return nullptr;
  }
}

const char* const kSlashes = "////////////////////////////////////////////////\n";
const char* const kHyphens =
    "---------------------------------------------------------------------------------------\n";

void writeHeader(std::string& out, const CurveFile& file, const char* runTitle, int stressMode) {
  out += kSlashes;
  out += kSlashes;
  appendFormatted(out, "Results for %s\n", runTitle);
  if (const char* stress = stressWords(stressMode)) appendFormatted(out, "Effect of %s on %s\n", stress, file.aspect);
  out += kSlashes;
  out += kSlashes;
  out += "\n";
  if (const char* line = columnOneLine(stressMode)) out += line;
  for (int group = 0; group < 3; ++group) {
    out += "\n";
    // Group 1 with k = 2 gives index 5, the text of column 7.
    for (int k = 0; k < 3; ++k) out += file.columnTexts[3 * group + k];
  }
  out += "\n";
  out += "\n";
  out += kHyphens;
  out += "1 \t2 \t3 \t4 \t5 \t6 \t7 \t8 \t9 \t10 \t \n";
  out += kHyphens;
}

void writeRow(std::string& out, const CurveFile& file, const CurveRow& row) {
  // The flag is tested because an unset row holds zeros, which would read as real results. A
  // missing value prints as -1.0 in the volume and duration columns and as -1.0000 in the fraction
  // columns.
  auto minOf = [&](int k) { return static_cast<double>(row.hasExtremes ? row.minimum[k] : kNoValue); };
  auto maxOf = [&](int k) { return static_cast<double>(row.hasExtremes ? row.maximum[k] : kNoValue); };
  auto meanOf = [&](int k) { return static_cast<double>(row.hasMean ? row.mean[k] : kNoValue); };
  // The argument order must follow the column texts: minimum, mean, maximum for volume, then
  // fraction, then duration.
  appendFormatted(out, "%i \t%.1f \t%.1f \t%.1f \t%.4f \t%.4f \t%.4f \t%.1f \t%.1f \t%.1f \n", row.magnitude,
                  minOf(file.volume), meanOf(file.volume), maxOf(file.volume), minOf(file.fraction),
                  meanOf(file.fraction), maxOf(file.fraction), minOf(file.duration), meanOf(file.duration),
                  maxOf(file.duration));
}

}  // namespace

std::vector<CurveRow> computeResponseCurves(const SummaryData& data, int numRandom) {
  const int M = data.counts.maxMag;
  const int E = data.elementCount;
  const int S = data.simulationCount;
  // One more row than the highest magnitude lets the magnitude itself be the index: M = 3 gives
  // rows 0 to 3. A negative M gives no rows.
  std::vector<CurveRow> rows(M >= 0 ? static_cast<std::size_t>(M) + 1 : 0);
  if (rows.empty()) return rows;

  // Without simulations row 0 keeps its flags unset and prints kNoValue in its nine value columns.
  if (S > 0) {
    CurveRow& row = rows[0];
    setAll(row.minimum, data, 0);
    setAll(row.mean, data, 0);
    setAll(row.maximum, data, 0);
    row.hasExtremes = row.hasMean = true;
  }

  std::vector<int> windowStart(rows.size(), 0);
  for (int m = 1; m <= M; ++m) {
    rows[m].magnitude = m;
    const int blockSize = scanExtremes(data, m, rows[m]);
    // A block of 120 with numRandom 100 starts at 20, so numbers 21 to 120 enter the mean. A block
    // smaller than numRandom gives a negative start, which excludes nothing.
    windowStart[m] = m == 1 ? 0 : blockSize - numRandom;
  }

  // The loop ends at E rather than skipping it, so scanMean runs for no magnitude from E upward;
  // when E is 0 or above M, it covers 1 to M.
  for (int m = 1; m <= M && m != E; ++m) scanMean(data, m, windowStart[m], rows[m]);

  // The full magnitude has one combination, every element stressed: the
  // last simulation. An analysis stopped early has no such run, and its
  // last simulation belongs to a lower magnitude.
  if (E >= 1 && E <= M && S > 0 && data.magnitude[S - 1] == E) {
    // The bounds tested on E also keep this index inside rows, which ends at M.
    setAll(rows[E].mean, data, S - 1);
    rows[E].hasMean = true;
  }
  return rows;
}

bool writeResponseCurveFiles(const char* folder, const char* runTitle, int stressMode,
                             const std::vector<CurveRow>& rows) {
  for (const CurveFile& file : kCurveFiles) {
    std::string out;
    writeHeader(out, file, runTitle, stressMode);
    for (const CurveRow& row : rows) writeRow(out, file, row);
    // A failure returns at once, so files written earlier in the loop stay in the folder.
    if (!writeResultFile(folder, file.name, out)) return false;
  }
  return true;
}

}  // namespace velmo
