// The quality run's time stepping: ENrunQ gives each kept hydraulic
// period's time and ENnextQ its length, 0 at the end; ENstepQ advances by
// quality steps; the solver needs hydraulics kept to their end.
#include <gtest/gtest.h>

#include <vector>

#include "tests/toolkit/quality/quality_test_network.h"

namespace {

using namespace qtest;

// R -> J with hydraulic periods of uneven length (a control or tank event
// shortens a step).
void build(Project& project) {
  Network& net = project.network;
  net.options.qualityType = QualityType::Chemical;
  net.times.qualityStep = 300;
  const int r = addNode(net, "R", NodeType::Reservoir, 1.0);
  const int j = addNode(net, "J", NodeType::Junction, 0.0);
  addPipe(net, r, j, 100.0);
  for (long step : {3600L, 1400L, 2200L}) addPeriod(project, step, {0.05}, {0.0, 0.05});
  addPeriod(project, 0, {0.05}, {0.0, 0.05});
  net.times.duration = 7200;
  net.times.hydraulicStep = 3600;
}

TEST(QualityRun, PeriodsFollowKeptHydraulics) {
  Project project;
  build(project);
  const QualityTrace trace = runQualityLoop(project);
  ASSERT_EQ(trace.error, 0);
  EXPECT_EQ(trace.times, (std::vector<long>{0, 3600, 5000, 7200}));
  EXPECT_EQ(trace.steps, (std::vector<long>{3600, 1400, 2200, 0}));
  // Initial quality at time 0, the reservoir's water once the pipe is flushed.
  EXPECT_DOUBLE_EQ(trace.nodeQuality[0][1], 0.0);
  EXPECT_NEAR(trace.nodeQuality[1][1], 1.0, 1e-12);
}

TEST(QualityRun, NeedsHydraulicsKeptToTheirEnd) {
  Project project;
  build(project);
  project.hydraulics.saved = false;
  EXPECT_EQ(openQuality(project), 104);
  long t = 0;
  EXPECT_NE(runQuality(project, &t), 0);
}

TEST(QualityRun, RunBeforeInitIsRefused) {
  Project project;
  build(project);
  ASSERT_EQ(openQuality(project), 0);
  long t = 0, step = 0;
  EXPECT_EQ(runQuality(project, &t), 105);
  EXPECT_EQ(nextQuality(project, &step), 105);
  closeQuality(project);
}

TEST(QualityRun, StepQualityReachesTheSameEnd) {
  Project stepped, looped;
  build(stepped);
  build(looped);
  const QualityTrace trace = runQualityLoop(looped);
  ASSERT_EQ(trace.error, 0);

  ASSERT_EQ(openQuality(stepped), 0);
  ASSERT_EQ(initQuality(stepped, 0), 0);
  long t = 0, left = 0;
  ASSERT_EQ(runQuality(stepped, &t), 0);
  std::vector<long> remaining;
  do {
    ASSERT_EQ(stepQuality(stepped, &left), 0);
    remaining.push_back(left);
  } while (left > 0 && remaining.size() < 100);
  // 7200 s in quality steps of 300 s.
  ASSERT_EQ(remaining.size(), 24u);
  EXPECT_EQ(remaining.front(), 6900);
  EXPECT_EQ(remaining.back(), 0);
  EXPECT_NEAR(nodeQuality(stepped, 1), trace.nodeQuality.back()[1], 1e-12);
  closeQuality(stepped);
}

// Hydraulics that stopped before the duration (an unbalanced period under
// UNBALANCED STOP) end the quality run where they end.
TEST(QualityRun, StepQualityEndsWithShortenedHydraulics) {
  Project project;
  build(project);
  project.network.times.duration = 36000;
  ASSERT_EQ(openQuality(project), 0);
  ASSERT_EQ(initQuality(project, 0), 0);
  long t = 0, left = 0;
  ASSERT_EQ(runQuality(project, &t), 0);
  int steps = 0;
  do {
    ASSERT_EQ(stepQuality(project, &left), 0);
  } while (left > 0 && ++steps < 1000);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(steps, 23);  // 7200 s of kept hydraulics in 300 s steps
  closeQuality(project);
}

TEST(QualityRun, LinkQualityIsMeanOfItsWater) {
  Project project;
  Network& net = project.network;
  net.options.qualityType = QualityType::Chemical;
  addNode(net, "R", NodeType::Reservoir, 1.0);
  addNode(net, "J", NodeType::Junction, 0.0);
  addPipe(net, 0, 1, 100.0);
  // 0.05 cfs for 1000 s: half of the pipe holds the reservoir's water.
  addPeriod(project, 1000, {0.05}, {0.0, 0.05});
  addPeriod(project, 0, {0.05}, {0.0, 0.05});
  net.times.duration = 1000;
  net.times.hydraulicStep = 3600;
  ASSERT_EQ(openQuality(project), 0);
  ASSERT_EQ(initQuality(project, 0), 0);
  long t = 0, step = 0;
  ASSERT_EQ(runQuality(project, &t), 0);
  EXPECT_DOUBLE_EQ(linkQuality(project, 0), 0.0);
  ASSERT_EQ(nextQuality(project, &step), 0);
  ASSERT_EQ(runQuality(project, &t), 0);
  EXPECT_NEAR(linkQuality(project, 0), 0.5, 1e-6);
  closeQuality(project);
}

}  // namespace
