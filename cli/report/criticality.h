// Which elements are the critical ones: the single failures (magnitude 1)
// of a results folder ranked by each main measure, and, after a
// multiple-failure run, the worst combination found at each magnitude.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "cli/report/result_folder.h"

namespace velmo::cli::report {

struct CriticalElement {
  std::string id;
  int element = 0;  // index in the inventory list
  RunMetrics metrics;
  // Rank by AffectedVolP, AffectedVolS, AffectedVolQ: 1 is the worst. Runs
  // that failed are not ranked (0): their metrics stop where the run did.
  int rank[3] = {0, 0, 0};
};

// One row per element with a magnitude-1 run, in inventory order. Ties keep
// the inventory order: the earlier element takes the better rank.
std::vector<CriticalElement> rankSingleFailures(const ResultFolder& folder);

// The measure a stress mode is read by first: contamination for
// contaminant intrusion, low pressure for the others.
Measure primaryMeasure(int stressMode);

// The rows ordered worst first by one measure, failed runs last (in
// inventory order).
std::vector<CriticalElement> byRank(const std::vector<CriticalElement>& rows, Measure measure);

// RFC 4180: a field with a comma, quote or line end in double quotes, its
// quotes doubled.
std::string csvField(const std::string& text);

// Criticality.csv: header row, then the rows worst first by the primary
// measure. False with a reason when the file cannot be written.
bool writeCriticalityCsv(const std::string& path, const std::vector<CriticalElement>& rows,
                         int stressMode, std::string& error);

// The ten worst on the terminal.
void printWorstTen(std::FILE* out, const std::vector<CriticalElement>& rows, int stressMode);

// The worst combination at a magnitude by one measure, among the runs whose
// elements were saved and did not fail; beside it the largest value of all
// sound runs of the magnitude (the response curve's maximum), which may come
// from a random draw whose elements are not saved.
struct WorstCombination {
  int magnitude = 0;
  Measure measure = Measure::Pressure;
  int run = -1;  // -1: no saved sound run at this magnitude, or no failure at all
  bool noFailure = false;  // every saved sound run of the magnitude has 0 by the measure
  double volume = 0;
  std::vector<std::string> ids;
  double largestOfAllRuns = -1;  // -1: no sound run at all
  int soundRuns = 0;
};

// Magnitudes 1 and up that have runs, each with the three measures.
std::vector<WorstCombination> worstCombinations(const ResultFolder& folder);

bool writeWorstCombinationsCsv(const std::string& path, const std::vector<WorstCombination>& rows,
                               std::string& error);
void printWorstCombinations(std::FILE* out, const std::vector<WorstCombination>& rows);

// A volume as the files write it ("%.4f"), a fraction ("%.6f").
std::string volumeText(double litres);
std::string fractionText(double fraction);

}  // namespace velmo::cli::report
