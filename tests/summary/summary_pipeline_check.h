// Checks of a summary written from a folder that an analysis left behind:
// row and line counts, the row of magnitude 0 against run 0, and the shape
// of every status summary file.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "tests/summary/summary_test_support.h"

namespace velmo::testing {

// Line (0-based) of a per-run file, "" when missing.
inline std::string lineOf(const std::filesystem::path& folder, const char* file, std::size_t line) {
  const std::vector<std::string> lines = readLines(folder / file);
  return line < lines.size() ? lines[line] : "";
}

inline float floatOf(const std::filesystem::path& folder, const char* file, std::size_t line) {
  float v = 0.0f;
  EXPECT_EQ(std::sscanf(lineOf(folder, file, line).c_str(), "%f", &v), 1) << file << " line " << line + 1;
  return v;
}

// The row that run `run` alone gives a curve file (minimum, mean and maximum
// all that run's values).
inline std::string singleRunRow(const std::filesystem::path& folder, int magnitude, const char* vol,
                                const char* frac, const char* dur, std::size_t run) {
  const double v = floatOf(folder, vol, run), f = floatOf(folder, frac, run), d = floatOf(folder, dur, run);
  char row[512];
  std::snprintf(row, sizeof row, "%i \t%.1f \t%.1f \t%.1f \t%.4f \t%.4f \t%.4f \t%.1f \t%.1f \t%.1f ", magnitude, v,
                v, v, f, f, f, d, d, d);
  return row;
}

inline void checkSummaryOfAnalysis(const std::filesystem::path& folder, int elementCount, int maxMag,
                                   const char* statusFile) {
  struct Curve {
    const char* file;
    const char *vol, *frac, *dur;
  };
  const Curve curves[] = {
      {"RESPONSECURVEDATA_Pressure.txt", "AffectedVolP.txt", "AffectedFracP.txt", "FailureDur_pressure.txt"},
      {"RESPONSECURVEDATA_Supply.txt", "AffectedVolS.txt", "AffectedFracS.txt", "FailureDur_pressure.txt"},
      {"RESPONSECURVEDATA_Contamination.txt", "AffectedVolQ.txt", "AffectedFracQ.txt", "FailureDur_quality.txt"}};
  for (const Curve& c : curves) {
    const std::vector<std::string> lines = readLines(folder / c.file);
    ASSERT_EQ(lines.size(), 25u + maxMag + 1) << c.file;
    EXPECT_EQ(lines[25], singleRunRow(folder, 0, c.vol, c.frac, c.dur, 0)) << c.file;
    for (int m = 0; m <= maxMag; ++m) {
      EXPECT_EQ(lines[25 + m].rfind(std::to_string(m) + " \t", 0), 0u) << c.file << " row " << m;
    }
  }
  const std::string firstRow = lineOf(folder, statusFile, 0);
  const char* kinds[] = {"P_Mag1", "P_Mag2", "P_Dur", "S_Mag1", "S_Mag2", "S_Dur", "Q_Mag1", "Q_Mag2", "Q_Dur"};
  for (const char* kind : kinds) {
    for (const char* extreme : {"Min", "Max"}) {
      const std::string name = std::string("Statuses_") + kind + extreme + ".txt";
      const std::vector<std::string> lines = readLines(folder / name);
      ASSERT_EQ(lines.size(), static_cast<std::size_t>(maxMag) + 1) << name;
      EXPECT_EQ(lines[0], firstRow) << name;
      for (const std::string& line : lines) {
        EXPECT_EQ(line.size(), 2u * elementCount) << name;
      }
    }
  }
  EXPECT_EQ(readLines(folder / "Statuses_S_DurMin.txt"), readLines(folder / "Statuses_P_DurMin.txt"));
  EXPECT_EQ(readLines(folder / "Statuses_S_DurMax.txt"), readLines(folder / "Statuses_P_DurMax.txt"));
}

}  // namespace velmo::testing
