// Reads back the result file set of a multiple-failure analysis and checks
// the invariants that hold for every complete run: equal per-run file
// lengths, status rows paired with "FailureStatus_RunsSaved.txt" lines,
// magnitudes in increasing order, each magnitude's run count from the
// combination rules, and the carried rows of each magnitude distinct.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "per_run_files.h"

namespace velmo_test {

inline std::vector<std::string> readLines(const std::string& path) {
  std::vector<std::string> lines;
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (!f) {
    ADD_FAILURE() << "cannot read " << path;
    return lines;
  }
  std::string line;
  int c;
  while ((c = std::fgetc(f)) != EOF) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(static_cast<char>(c));
    }
  }
  std::fclose(f);
  if (!line.empty()) lines.push_back(line + "<no line end>");
  return lines;
}

inline const char* statusFileName(int stressMode) {
  switch (stressMode) {
    case 1: return "FailureStatus_pipes.txt";
    case 2: return "FailureStatus_pumps.txt";
    case 3: return "FailureStatus_demandnodes.txt";
    default: return "FailureStatus_contamnodes.txt";
  }
}

struct MultipleResults {
  int runCount = 0;
  std::vector<int> runMagnitude;        // the stress mode's column of "StressMags.txt"
  std::vector<std::vector<int>> rows;   // status rows
  std::vector<int> rowRuns;             // "FailureStatus_RunsSaved.txt"
};

// Checks every invariant of a complete analysis of N elements to
// maxMagnitude with numRandom random combinations, and returns what it read.
inline MultipleResults checkMultipleResults(const std::string& folder, int stressMode, int n,
                                            int maxMagnitude, int numRandom) {
  MultipleResults r;
  auto path = [&](const char* name) { return folder + "/" + name; };

  const std::vector<std::string> mags = readLines(path("StressMags.txt"));
  r.runCount = static_cast<int>(mags.size());
  for (const char* name : kPerRunFiles)
    EXPECT_EQ(readLines(path(name)).size(), mags.size()) << name;

  for (const std::string& line : mags) {
    int counts[4] = {-1, -1, -1, -1};
    EXPECT_EQ(std::sscanf(line.c_str(), "%i \t%i \t%i \t%i", &counts[0], &counts[1],
                          &counts[2], &counts[3]),
              4)
        << line;
    for (int k = 0; k < 4; ++k)
      if (k != stressMode - 1) {
        EXPECT_EQ(counts[k], 0) << line;
      }
    r.runMagnitude.push_back(counts[stressMode - 1]);
  }

  // Runs come magnitude by magnitude, 0 up to the maximum.
  for (size_t i = 1; i < r.runMagnitude.size(); ++i)
    EXPECT_LE(r.runMagnitude[i - 1], r.runMagnitude[i]) << "run " << i;

  for (const std::string& line : readLines(path(statusFileName(stressMode)))) {
    std::vector<int> row;
    std::istringstream in(line);
    int flag;
    while (in >> flag) row.push_back(flag);
    EXPECT_EQ(row.size(), static_cast<size_t>(n)) << line;
    std::string written;  // every flag 0 or 1, each followed by a tab
    for (int f : row) written += (f == 1 ? "1\t" : "0\t");
    EXPECT_EQ(line, written);
    r.rows.push_back(row);
  }
  for (const std::string& line : readLines(path("FailureStatus_RunsSaved.txt")))
    r.rowRuns.push_back(std::stoi(line));
  EXPECT_EQ(r.rows.size(), r.rowRuns.size());
  // The other three status files are created and stay empty.
  for (int mode = 1; mode <= 4; ++mode) {
    if (mode == stressMode) continue;
    std::FILE* other = std::fopen(path(statusFileName(mode)).c_str(), "r");
    EXPECT_NE(other, nullptr) << statusFileName(mode);
    if (!other) continue;
    EXPECT_EQ(std::fgetc(other), EOF) << statusFileName(mode);
    std::fclose(other);
  }
  if (r.rows.size() != r.rowRuns.size()) return r;

  // Every row describes its run: as many stressed elements as the run has.
  for (size_t i = 0; i < r.rows.size(); ++i) {
    const int run = r.rowRuns[i];
    if (run < 0 || run >= r.runCount) {
      ADD_FAILURE() << "row " << i << " names run " << run;
      return r;
    }
    int ones = 0;
    for (int f : r.rows[i]) ones += f;
    EXPECT_EQ(ones, r.runMagnitude[static_cast<size_t>(run)]) << "row " << i;
  }

  // Runs per magnitude from the rules, with K taken from the rows carried at
  // the end of the magnitude before. Rows: unstressed (before and carried),
  // the N single failures before their runs, then the carried rows of
  // magnitudes 1, 2, ... in order.
  std::vector<int> runsAt(static_cast<size_t>(maxMagnitude) + 1, 0);
  for (int m : r.runMagnitude) {
    EXPECT_TRUE(m >= 0 && m <= maxMagnitude) << m;
    if (m >= 0 && m <= maxMagnitude) ++runsAt[static_cast<size_t>(m)];
  }
  std::vector<int> carried(static_cast<size_t>(maxMagnitude) + 1, 0);
  const size_t firstCarried = maxMagnitude >= 1 ? 2 + static_cast<size_t>(n) : 2;
  for (size_t i = firstCarried; i < r.rows.size(); ++i) {
    const int m = r.runMagnitude[static_cast<size_t>(r.rowRuns[i])];
    if (m >= 0 && m <= maxMagnitude) ++carried[static_cast<size_t>(m)];
  }
  EXPECT_EQ(runsAt[0], 1);
  for (int m = 1; m <= maxMagnitude && m <= n; ++m) {
    int expected = numRandom + carried[static_cast<size_t>(m) - 1] * (n - m + 1);
    if (m == 1) expected = n;
    if (m == n) expected = 1;
    EXPECT_EQ(runsAt[static_cast<size_t>(m)], expected) << "magnitude " << m;
    EXPECT_GE(carried[static_cast<size_t>(m)], 1) << "magnitude " << m;
    EXPECT_LE(carried[static_cast<size_t>(m)], 4) << "magnitude " << m;
  }

  // Carried rows of one magnitude are distinct vectors.
  for (size_t i = firstCarried; i < r.rows.size(); ++i)
    for (size_t j = firstCarried; j < i; ++j)
      if (r.runMagnitude[static_cast<size_t>(r.rowRuns[i])] ==
          r.runMagnitude[static_cast<size_t>(r.rowRuns[j])]) {
        EXPECT_NE(r.rows[i], r.rows[j]) << "rows " << j << " and " << i;
      }
  return r;
}

}  // namespace velmo_test
