// Combination selection of the multiple-failure analysis; see the header.
#include "analysis/combination_selector.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "analysis/random_generator.h"

namespace velmo {

namespace {

int* row(std::vector<int>& table, int index, int n) { return table.data() + index * n; }
const int* row(const std::vector<int>& table, int index, int n) {
  return table.data() + index * n;
}

void copyFlags(int* to, const int* from, int n) {
  if (n > 0) std::memcpy(to, from, sizeof(int) * static_cast<size_t>(n));
}

bool sameFlags(const int* a, const int* b, int n) {
  return n == 0 || std::memcmp(a, b, sizeof(int) * static_cast<size_t>(n)) == 0;
}

int countStressed(const int* flags, int n) {
  int count = 0;
  for (int i = 0; i < n; ++i) count += flags[i];
  return count;
}

void takeCandidate(CombinationSelector& s, int slot, int runNumber, const int* flags) {
  copyFlags(row(s.candidateFlags, slot, s.elementCount), flags, s.elementCount);
  s.candidateRuns[slot] = runNumber;
}

// Random combination: draws positions (draw mod N) until m are stressed,
// discarding draws that hit a stressed position.
void drawCombination(int magnitude, int n, int* flags) {
  // The generator never yields more than kRandomMax, so positions beyond it
  // cannot be drawn; asking for more stressed positions than can be reached
  // would never end. Such a combination stops at the reachable count, and
  // the driver's magnitude check reports it.
  const int reachable = std::min(n, kRandomMax + 1);
  const int target = std::min(magnitude, reachable);
  int stressed = 0;
  while (stressed < target) {
    const int position = drawRandom() % n;
    if (flags[position] == 0) {
      flags[position] = 1;
      ++stressed;
    }
  }
}

}  // namespace

CombinationSelector createCombinationSelector(int stressMode, int elementCount,
                                              int numRandom, SelectorOutputs outputs) {
  CombinationSelector s;
  s.stressMode = stressMode;
  s.elementCount = std::max(elementCount, 0);
  s.numRandom = numRandom;
  s.carriedFlags.assign(static_cast<size_t>(kMaxCarried) * s.elementCount, 0);
  s.candidateFlags.assign(static_cast<size_t>(kMaxCarried) * s.elementCount, 0);
  s.outputs = outputs;
  return s;
}

int countCombinations(const CombinationSelector& s, int magnitude) {
  const int n = s.elementCount;
  if (magnitude == n) return 1;
  if (magnitude == 1) return n;
  if (magnitude == 0) return 1;
  // Worked in 64 bits: a huge numRandom must not overflow into a negative
  // count; the result is held to the int range.
  const long long count = static_cast<long long>(s.numRandom) +
                          static_cast<long long>(s.carriedCount) * (n - magnitude + 1);
  return static_cast<int>(std::max<long long>(std::min<long long>(count, INT_MAX), INT_MIN));
}

void checkCarried(const CombinationSelector& s, int magnitude) {
  std::FILE* console = s.outputs.console;
  if (!console) return;
  for (int i = 0; i < s.carriedCount; ++i) {
    const int count = countStressed(row(s.carriedFlags, i, s.elementCount), s.elementCount);
    if (count != magnitude - 1)
      std::fprintf(console,
                   "\nIncorrect stress magnitude in carried forward combination no. %i. "
                   "Should be %i, is %i\n",
                   i, magnitude - 1, count);
  }
  std::fprintf(console, "\n");
}

void buildCombination(CombinationSelector& s, int magnitude, int combination, int* flags) {
  const int n = s.elementCount;
  std::fill(flags, flags + n, 0);
  if (combination == 0) s.cursor = 0;
  if (n == 0 || magnitude == 0) return;
  if (magnitude == n) {
    std::fill(flags, flags + n, 1);
    return;
  }
  if (magnitude == 1) {
    if (combination >= 0 && combination < n) flags[combination] = 1;
    return;
  }

  // Each carried combination of magnitude m - 1 has E unstressed positions,
  // hence E children. For m > N, E is not positive and every combination is
  // drawn.
  const int children = n - magnitude + 1;
  if (children > 0 && combination < s.carriedCount * children) {
    const int parent = combination / children;
    copyFlags(flags, row(s.carriedFlags, parent, n), n);
    if (combination == parent * children) s.cursor = 0;
    while (s.cursor < n && flags[s.cursor] != 0) ++s.cursor;
    // A parent with fewer unstressed positions than expected (only when its
    // magnitude is wrong, which checkCarried reports) runs out here and the
    // child stays a copy of the parent.
    if (s.cursor < n) {
      flags[s.cursor] = 1;
      ++s.cursor;
    }
    return;
  }
  drawCombination(magnitude, n, flags);
}

RunScores runScores(int stressMode, const FailureMetrics& metrics) {
  RunScores scores;
  if (stressMode == 4) {
    scores.failureDuration = metrics.failureDurQuality;
    scores.failureMagnitude = metrics.affectedFracQ;
  } else {
    scores.failureDuration = metrics.failureDurPressure;
    scores.failureMagnitude = metrics.affectedVolP;
  }
  return scores;
}

void recordOutcome(CombinationSelector& s, int combination, int runNumber,
                   const FailureMetrics& metrics, const int* flags) {
  const RunScores scores = runScores(s.stressMode, metrics);
  const int duration = scores.failureDuration;
  const float magnitude = scores.failureMagnitude;
  if (combination == 0) {
    for (int slot = 0; slot < kMaxCarried; ++slot) takeCandidate(s, slot, runNumber, flags);
    s.shortestDuration = s.longestDuration = duration;
    s.smallestMagnitude = s.largestMagnitude = magnitude;
    return;
  }
  // Four independent tests; >= and <= so that ties go to the latest run.
  // With a NaN on either side the float comparisons are false.
  if (duration >= s.longestDuration) {
    s.longestDuration = duration;
    takeCandidate(s, kLongestDuration, runNumber, flags);
  }
  if (duration <= s.shortestDuration) {
    s.shortestDuration = duration;
    takeCandidate(s, kShortestDuration, runNumber, flags);
  }
  if (magnitude >= s.largestMagnitude) {
    s.largestMagnitude = magnitude;
    takeCandidate(s, kLargestMagnitude, runNumber, flags);
  }
  if (magnitude <= s.smallestMagnitude) {
    s.smallestMagnitude = magnitude;
    takeCandidate(s, kSmallestMagnitude, runNumber, flags);
  }
}

void closeMagnitude(CombinationSelector& s, int magnitude) {
  const int n = s.elementCount;
  static const int kCarryOrder[kMaxCarried] = {kShortestDuration, kLongestDuration,
                                               kSmallestMagnitude, kLargestMagnitude};
  int count = 0;
  for (int slot : kCarryOrder) {
    const int* candidate = row(s.candidateFlags, slot, n);
    bool repeated = false;
    for (int i = 0; i < count && !repeated; ++i)
      repeated = sameFlags(row(s.carriedFlags, i, n), candidate, n);
    if (repeated) continue;
    copyFlags(row(s.carriedFlags, count, n), candidate, n);
    s.carriedRuns[count] = s.candidateRuns[slot];
    ++count;
  }
  s.carriedCount = count;

  if (s.outputs.files)
    for (int i = 0; i < count; ++i)
      saveStatusRow(*s.outputs.files, s.stressMode, row(s.carriedFlags, i, n), n,
                    s.carriedRuns[i]);
  if (s.outputs.console)
    std::fprintf(s.outputs.console, "Stress magnitude %i complete, NumCarriedFwd = %i\n\n",
                 magnitude, count);
}

}  // namespace velmo
