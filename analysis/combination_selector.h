// Combination selection of the multiple-failure analysis: how many
// combinations each stress magnitude gets, which elements each one stresses,
// and which of them are carried forward to the next magnitude.
//
// The search is greedy and sampled. At the end of every magnitude the runs
// with the shortest and the longest failure duration and the smallest and
// the largest failure magnitude are carried forward (at most four, equal
// vectors once); the next magnitude simulates every one-element extension of
// each carried combination, then numRandom randomly drawn combinations.
#pragma once

#include <cstdio>
#include <vector>

#include "analysis/result_file_set.h"
#include "simulation/failure_metrics.h"

namespace velmo {

constexpr int kMaxCarried = 4;

// Candidate order, fixed: it is also the order in which closeMagnitude
// carries them forward.
enum CandidateSlot {
  kShortestDuration = 0,
  kLongestDuration = 1,
  kSmallestMagnitude = 2,
  kLargestMagnitude = 3
};

// The two scores of one run that the selection compares (see runScores).
struct RunScores {
  int failureDuration = 0;       // seconds
  float failureMagnitude = 0.0f;
};

// Where the selector writes: status rows into the driver's result file set
// (the stress mode's status file and "FailureStatus_RunsSaved.txt"), lines
// to the progress console. The driver owns both; either may be null.
struct SelectorOutputs {
  ResultFileSet* files = nullptr;
  std::FILE* console = nullptr;
};

struct CombinationSelector {
  int stressMode = 0;
  int elementCount = 0;  // N, the length of the stress mode's element list
  int numRandom = 0;

  // Carried set: kMaxCarried rows of N flags each (row-major) and the run
  // number that simulated each row; carriedCount (K) rows are in use.
  std::vector<int> carriedFlags;
  int carriedRuns[kMaxCarried] = {};
  int carriedCount = 0;

  // Candidate set, in CandidateSlot order, and the running extremes.
  std::vector<int> candidateFlags;
  int candidateRuns[kMaxCarried] = {};
  int shortestDuration = 0;
  int longestDuration = 0;
  float smallestMagnitude = 0.0f;
  float largestMagnitude = 0.0f;

  // Position in the element list where the next extension scan starts.
  int cursor = 0;

  SelectorOutputs outputs;
};

// An empty selector for N elements (K = 0 until the end of magnitude 0).
CombinationSelector createCombinationSelector(int stressMode, int elementCount,
                                              int numRandom, SelectorOutputs outputs);

// C(m): 1 at m = 0, N at m = 1, 1 at m = N, otherwise
// numRandom + K * (N - m + 1). May be 0 or negative (nothing to simulate).
int countCombinations(const CombinationSelector& selector, int magnitude);

// For m >= 2, before the first combination: prints a line for every carried
// combination whose count of stressed elements is not m - 1, then "\n".
void checkCarried(const CombinationSelector& selector, int magnitude);

// Fills flags (N entries) with combination c of magnitude m. Random
// combinations draw from the analysis's random generator.
void buildCombination(CombinationSelector& selector, int magnitude, int combination,
                      int* flags);

// The scores of a run by stress mode, taken from the record itself: modes 1
// to 3 compare failureDurPressure and affectedVolP, mode 4
// failureDurQuality and affectedFracQ.
RunScores runScores(int stressMode, const FailureMetrics& metrics);

// Updates the candidates with combination c: its flags (as built), run
// number and metrics. Combination 0 resets all four; later ones replace a
// candidate on a tie too, so the last of equal scores wins. Comparisons are
// ordered: a NaN magnitude never replaces, and a NaN extreme is never
// replaced.
void recordOutcome(CombinationSelector& selector, int combination, int runNumber,
                   const FailureMetrics& metrics, const int* flags);

// After the last combination of magnitude m (also when there were none):
// carries the candidates forward without repeating equal vectors, saves a
// status row for each carried combination and prints the closing line.
void closeMagnitude(CombinationSelector& selector, int magnitude);

}  // namespace velmo
