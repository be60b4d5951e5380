// Combination selection and the random generator of the multiple-failure
// analysis: counts, extension order, random draws, candidate rules, carrying
// forward, status rows and console lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "analysis/combination_selector.h"
#include "analysis/random_generator.h"

namespace velmo {
namespace {

std::string readAll(std::FILE* file) {
  std::string text;
  std::rewind(file);
  int c;
  while ((c = std::fgetc(file)) != EOF) text.push_back(static_cast<char>(c));
  return text;
}

FailureMetrics metricsWith(int failureDurPressure, float affectedVolP) {
  FailureMetrics m{};
  m.failureDurPressure = failureDurPressure;
  m.affectedVolP = affectedVolP;
  return m;
}

// A pipe-failure selector writing its status rows and console lines into
// temporary files.
struct SelectorHarness {
  std::FILE* status = std::tmpfile();
  std::FILE* runsSaved = std::tmpfile();
  std::FILE* console = std::tmpfile();
  ResultFileSet files;
  CombinationSelector selector;

  SelectorHarness(int n, int numRandom) {
    files.files[kStatusPipes] = status;
    files.files[kRunsSaved] = runsSaved;
    selector = createCombinationSelector(1, n, numRandom, {&files, console});
  }
  ~SelectorHarness() {
    // The files belong to the harness, not to the set.
    files.files[kStatusPipes] = nullptr;
    files.files[kRunsSaved] = nullptr;
    std::fclose(status);
    std::fclose(runsSaved);
    std::fclose(console);
  }
  // Status rows reach their files when the set is flushed.
  std::string statusText() {
    flushResultFileSet(files);
    return readAll(status);
  }
  std::string runsSavedText() {
    flushResultFileSet(files);
    return readAll(runsSaved);
  }
  std::string consoleText() { return readAll(console); }

  std::vector<int> build(int m, int c) {
    std::vector<int> flags(selector.elementCount, -1);
    buildCombination(selector, m, c, flags.data());
    return flags;
  }
  // Builds combination c of magnitude m and records it with the scores.
  void run(int m, int c, int runNumber, int duration, float magnitude) {
    std::vector<int> flags = build(m, c);
    recordOutcome(selector, c, runNumber, metricsWith(duration, magnitude), flags.data());
  }
};

// Positions stressed in a flag vector, ascending.
std::vector<int> stressed(const std::vector<int>& flags) {
  std::vector<int> positions;
  for (size_t i = 0; i < flags.size(); ++i)
    if (flags[i]) positions.push_back(static_cast<int>(i));
  return positions;
}

std::vector<int> carriedRuns(const CombinationSelector& s) {
  return std::vector<int>(s.carriedRuns, s.carriedRuns + s.carriedCount);
}

// N = 5, magnitudes 0 and 1 run so that {0}, {2}, {4} are carried, in this
// order, with run numbers 1, 3 and 5: pipe 0 has the shortest duration, pipe
// 2 the longest, and all magnitudes tie so pipe 4 (the last) takes both
// magnitude candidates.
void carryZeroTwoFour(SelectorHarness& h) {
  h.run(0, 0, 0, 0, 7.0f);
  closeMagnitude(h.selector, 0);
  const int durations[5] = {10, 50, 100, 50, 50};
  for (int c = 0; c < 5; ++c) h.run(1, c, 1 + c, durations[c], 7.0f);
  closeMagnitude(h.selector, 1);
}

TEST(RandomGenerator, SeedOneDrawsTheWindowsRuntimeSequence) {
  seedRandom(1);
  const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
  for (int value : expected) EXPECT_EQ(drawRandom(), value);
  // Seeding again restarts the sequence.
  seedRandom(1);
  EXPECT_EQ(drawRandom(), 41);
  EXPECT_EQ(drawRandom(), 18467);
}

TEST(RandomGenerator, DrawsStayWithinZeroTo32767) {
  seedRandom(0xFFFFFFFFu);
  int lowest = kRandomMax, highest = 0;
  for (int i = 0; i < 100000; ++i) {
    const int value = drawRandom();
    lowest = std::min(lowest, value);
    highest = std::max(highest, value);
  }
  EXPECT_EQ(lowest, 0);
  EXPECT_EQ(highest, kRandomMax);
}

struct CountCase {
  int n, numRandom, carried, magnitude, expected;
};

class CountCombinations : public ::testing::TestWithParam<CountCase> {};

TEST_P(CountCombinations, FollowsTheRulesInOrder) {
  const CountCase& k = GetParam();
  CombinationSelector s = createCombinationSelector(1, k.n, k.numRandom, {});
  s.carriedCount = k.carried;
  EXPECT_EQ(countCombinations(s, k.magnitude), k.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CountCombinations,
    ::testing::Values(CountCase{5, 2, 0, 0, 1},        // baseline
                      CountCase{5, 2, 1, 1, 5},        // every single failure
                      CountCase{5, 2, 3, 2, 14},       // 2 + 3 x 4
                      CountCase{5, 2, 3, 4, 8},        // 2 + 3 x 2
                      CountCase{5, 2, 3, 5, 1},        // all failed
                      CountCase{0, 2, 1, 0, 1},        // m = N = 0
                      CountCase{0, 2, 1, 1, 0},        // no elements
                      CountCase{1, 2, 1, 1, 1},        // m = 1 = N
                      CountCase{5, 0, 2, 3, 6},        // extensions only
                      CountCase{5, -7, 1, 2, -3},      // negative numRandom
                      CountCase{5, std::numeric_limits<int>::max(), 4, 2,
                                std::numeric_limits<int>::max()}));  // held to int

TEST(BuildCombination, MagnitudesZeroOneAndAllAreFixed) {
  SelectorHarness h(4, 3);
  EXPECT_EQ(stressed(h.build(0, 0)), std::vector<int>{});
  for (int c = 0; c < 4; ++c) EXPECT_EQ(stressed(h.build(1, c)), std::vector<int>{c});
  EXPECT_EQ(stressed(h.build(4, 0)), (std::vector<int>{0, 1, 2, 3}));
}

TEST(BuildCombination, ExtensionsOfCarriedThenSeededRandomPairs) {
  SelectorHarness h(5, 4);
  carryZeroTwoFour(h);
  ASSERT_EQ(h.selector.carriedCount, 3);
  EXPECT_EQ(carriedRuns(h.selector), (std::vector<int>{1, 3, 5}));
  EXPECT_EQ(countCombinations(h.selector, 2), 4 + 12);

  const std::vector<std::vector<int>> extensions = {
      {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 2}, {1, 2},
      {2, 3}, {2, 4}, {0, 4}, {1, 4}, {2, 4}, {3, 4}};
  seedRandom(1);
  for (int c = 0; c < 12; ++c) EXPECT_EQ(stressed(h.build(2, c)), extensions[c]) << "c=" << c;

  // Seed 1 draws 41 18467 6334 26500 19169 15724 11478 29358 26962, which
  // mod 5 are 1 2 | 4 0 | 4 (4 again, discarded) 3 | 3 2.
  const std::vector<std::vector<int>> randomPairs = {{1, 2}, {0, 4}, {3, 4}, {2, 3}};
  for (int c = 12; c < 16; ++c)
    EXPECT_EQ(stressed(h.build(2, c)), randomPairs[c - 12]) << "c=" << c;
}

TEST(BuildCombination, RandomDrawsStopAtPositionsTheGeneratorCanReach) {
  // Positions from 32768 on are never drawn, so a magnitude above that
  // stresses only the reachable positions instead of drawing for ever.
  const int n = 40000;
  SelectorHarness h(n, 1);
  seedRandom(7);
  std::vector<int> flags = h.build(n - 1, 0);  // K = 0: the one combination is drawn
  const std::vector<int> positions = stressed(flags);
  EXPECT_EQ(positions.size(), static_cast<size_t>(kRandomMax + 1));
  EXPECT_EQ(positions.back(), kRandomMax);
}

TEST(RecordOutcome, LastOfEqualScoresWins) {
  SelectorHarness h(3, 0);
  // All durations and magnitudes equal: every candidate is the last run.
  for (int c = 0; c < 3; ++c) h.run(1, c, 10 + c, 60, 2.5f);
  for (int slot = 0; slot < kMaxCarried; ++slot) EXPECT_EQ(h.selector.candidateRuns[slot], 12);
  closeMagnitude(h.selector, 1);
  EXPECT_EQ(carriedRuns(h.selector), std::vector<int>{12});

  // Distinct extremes, with a later tie on the longest duration.
  SelectorHarness g(4, 0);
  const int durations[4] = {30, 90, 10, 90};
  const float magnitudes[4] = {5.0f, 1.0f, 9.0f, 4.0f};
  for (int c = 0; c < 4; ++c) g.run(1, c, c, durations[c], magnitudes[c]);
  EXPECT_EQ(g.selector.candidateRuns[kShortestDuration], 2);
  EXPECT_EQ(g.selector.candidateRuns[kLongestDuration], 3);
  EXPECT_EQ(g.selector.candidateRuns[kSmallestMagnitude], 1);
  EXPECT_EQ(g.selector.candidateRuns[kLargestMagnitude], 2);
  EXPECT_EQ(g.selector.shortestDuration, 10);
  EXPECT_EQ(g.selector.longestDuration, 90);
  EXPECT_FLOAT_EQ(g.selector.smallestMagnitude, 1.0f);
  EXPECT_FLOAT_EQ(g.selector.largestMagnitude, 9.0f);
}

TEST(RecordOutcome, NanNeverReplacesAndIsNeverReplaced) {
  const float nan = std::numeric_limits<float>::quiet_NaN();

  // A NaN magnitude after a number changes neither magnitude candidate.
  SelectorHarness h(3, 0);
  h.run(1, 0, 0, 5, 4.0f);
  h.run(1, 1, 1, 5, nan);
  EXPECT_EQ(h.selector.candidateRuns[kSmallestMagnitude], 0);
  EXPECT_EQ(h.selector.candidateRuns[kLargestMagnitude], 0);
  EXPECT_EQ(h.selector.candidateRuns[kLongestDuration], 1);  // durations still compare
  EXPECT_FLOAT_EQ(h.selector.largestMagnitude, 4.0f);

  // A NaN taken by the first combination stays for the whole magnitude.
  SelectorHarness g(3, 0);
  g.run(1, 0, 0, 5, nan);
  g.run(1, 1, 1, 5, 1.0f);
  g.run(1, 2, 2, 5, 100.0f);
  EXPECT_EQ(g.selector.candidateRuns[kSmallestMagnitude], 0);
  EXPECT_EQ(g.selector.candidateRuns[kLargestMagnitude], 0);
  EXPECT_TRUE(std::isnan(g.selector.largestMagnitude));
}

TEST(CloseMagnitude, EqualVectorsAreCarriedOnceWithTheFirstRunNumber) {
  SelectorHarness h(5, 0);
  carryZeroTwoFour(h);
  // Magnitude 2: {0,2} is built twice (c = 1 and c = 4). The first has the
  // shortest duration, the second the longest; all magnitudes tie, so the
  // last extension {3,4} takes both magnitude candidates.
  for (int c = 0; c < 12; ++c) {
    const int duration = c == 1 ? 1 : (c == 4 ? 999 : 500);
    h.run(2, c, 6 + c, duration, 3.0f);
  }
  closeMagnitude(h.selector, 2);
  EXPECT_EQ(h.selector.carriedCount, 2);
  EXPECT_EQ(carriedRuns(h.selector), (std::vector<int>{7, 17}));

  EXPECT_EQ(h.runsSavedText(), "0\n1\n3\n5\n7\n17\n");
  EXPECT_EQ(h.statusText(),
            "0\t0\t0\t0\t0\t\n"
            "1\t0\t0\t0\t0\t\n0\t0\t1\t0\t0\t\n0\t0\t0\t0\t1\t\n"
            "1\t0\t1\t0\t0\t\n0\t0\t0\t1\t1\t\n");
  EXPECT_EQ(h.consoleText(),
            "Stress magnitude 0 complete, NumCarriedFwd = 1\n\n"
            "Stress magnitude 1 complete, NumCarriedFwd = 3\n\n"
            "Stress magnitude 2 complete, NumCarriedFwd = 2\n\n");
}

TEST(CloseMagnitude, MagnitudeWithoutCombinationsCarriesThePreviousCandidates) {
  // Pump failure without pumps: magnitude 1 has no combinations, and its
  // closing step writes the unstressed row a second time after magnitude 0's.
  SelectorHarness h(0, 3);
  EXPECT_EQ(countCombinations(h.selector, 0), 1);
  h.run(0, 0, 0, 0, 0.0f);
  closeMagnitude(h.selector, 0);
  EXPECT_EQ(countCombinations(h.selector, 1), 0);
  closeMagnitude(h.selector, 1);
  EXPECT_EQ(h.selector.carriedCount, 1);
  EXPECT_EQ(h.runsSavedText(), "0\n0\n");
  EXPECT_EQ(h.statusText(), "\n\n");
}

TEST(CheckCarried, ReportsCarriedCombinationsOfTheWrongMagnitude) {
  // numRandom -12 leaves magnitude 2 of N = 5 with no combinations, so
  // magnitude 3 starts from the single failures of magnitude 1.
  SelectorHarness h(5, -12);
  carryZeroTwoFour(h);
  checkCarried(h.selector, 2);
  EXPECT_EQ(countCombinations(h.selector, 2), 0);
  closeMagnitude(h.selector, 2);
  checkCarried(h.selector, 3);
  EXPECT_EQ(h.consoleText(),
            "Stress magnitude 0 complete, NumCarriedFwd = 1\n\n"
            "Stress magnitude 1 complete, NumCarriedFwd = 3\n\n"
            "\n"
            "Stress magnitude 2 complete, NumCarriedFwd = 3\n\n"
            "\nIncorrect stress magnitude in carried forward combination no. 0. Should be 2, is 1\n"
            "\nIncorrect stress magnitude in carried forward combination no. 1. Should be 2, is 1\n"
            "\nIncorrect stress magnitude in carried forward combination no. 2. Should be 2, is 1\n"
            "\n");
  // Magnitude 2's closing step wrote magnitude 1's carried rows again.
  EXPECT_EQ(h.runsSavedText(), "0\n1\n3\n5\n1\n3\n5\n");
}

TEST(RunScores, ChosenByStressMode) {
  FailureMetrics m{};
  m.failureDurPressure = 3600;
  m.affectedVolP = 12.5f;
  m.failureDurQuality = 7200;
  m.affectedFracQ = 0.25f;
  m.affectedVolQ = 99.0f;
  m.affectedFracP = 98.0f;
  for (int mode = 1; mode <= 3; ++mode) {
    const RunScores s = runScores(mode, m);
    EXPECT_EQ(s.failureDuration, 3600);
    EXPECT_FLOAT_EQ(s.failureMagnitude, 12.5f);
  }
  const RunScores q = runScores(4, m);
  EXPECT_EQ(q.failureDuration, 7200);
  EXPECT_FLOAT_EQ(q.failureMagnitude, 0.25f);
}

}  // namespace
}  // namespace velmo
