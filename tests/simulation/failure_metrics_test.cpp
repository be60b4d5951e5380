// Failure metrics against traces computed by hand: the square-root supply
// relation, negative pressure, the zero-length first period, counted nodes,
// the period totals and the litres of contaminated supply.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "simulation/failure_metrics.h"

namespace {

struct MetricsCase {
  const char* name;
  int stressMode;
  float limPressure, limContam, flowUnitFactor;
  std::vector<float> baseDemand;
  std::vector<int> stepLengths;
  std::vector<float> pressure, demand, quality;  // [period][node]
  velmo::FailureMetrics expected;
};

class FailureMetricsCase : public ::testing::TestWithParam<MetricsCase> {};

void expectClose(float actual, float expected, const char* field) {
  EXPECT_NEAR(actual, expected, 1e-5f * std::fmax(1.0f, std::fabs(expected))) << field;
}

TEST_P(FailureMetricsCase, MatchesTheHandComputedRecord) {
  const MetricsCase& c = GetParam();
  velmo::MetricsInputs in;
  in.stepCount = static_cast<int>(c.stepLengths.size());
  in.nodeCount = static_cast<int>(c.baseDemand.size());
  in.nodeBaseDemand = c.baseDemand.data();
  in.limPressure = c.limPressure;
  in.limContam = c.limContam;
  in.pressure = c.pressure.data();
  in.demand = c.demand.data();
  in.quality = c.quality.empty() ? nullptr : c.quality.data();  // unread outside mode 4
  in.stepLengths = c.stepLengths.data();
  in.flowUnitFactor = c.flowUnitFactor;
  in.stressMode = c.stressMode;
  const velmo::FailureMetrics m = velmo::computeFailureMetrics(in);
  const velmo::FailureMetrics& e = c.expected;
  EXPECT_EQ(m.failureDurPressure, e.failureDurPressure);
  EXPECT_EQ(m.failureDurQuality, e.failureDurQuality);
  expectClose(m.affectedFracP, e.affectedFracP, "affectedFracP");
  expectClose(m.affectedFracS, e.affectedFracS, "affectedFracS");
  expectClose(m.affectedFracQ, e.affectedFracQ, "affectedFracQ");
  expectClose(m.totalDemand, e.totalDemand, "totalDemand");
  expectClose(m.totalSupplied, e.totalSupplied, "totalSupplied");
  expectClose(m.pFailPeriodDemand, e.pFailPeriodDemand, "pFailPeriodDemand");
  expectClose(m.qFailPeriodDemand, e.qFailPeriodDemand, "qFailPeriodDemand");
  expectClose(m.qFailPeriodSupplied, e.qFailPeriodSupplied, "qFailPeriodSupplied");
  expectClose(m.affectedVolP, e.affectedVolP, "affectedVolP");
  expectClose(m.affectedVolS, e.affectedVolS, "affectedVolS");
  expectClose(m.affectedVolQ, e.affectedVolQ, "affectedVolQ");
}

// Fields: durP, durQ, fracP, fracS, fracQ, totalDemand, totalSupplied,
// pFailPeriodDemand, qFailPeriodDemand, qFailPeriodSupplied, volP, volS, volQ.
const float kRootHalf = std::sqrt(0.5f);
const float kCfs = 28.3168f;

INSTANTIATE_TEST_SUITE_P(
    Traces, FailureMetricsCase,
    ::testing::Values(
        MetricsCase{"AllAboveRequiredPressure", 1, 20.0f, 1.0f, 1.0f,
                    {1.0f, 2.0f}, {0, 60, 60},
                    {30, 30, 30, 30, 30, 30}, {1, 2, 1, 2, 1, 2}, {},
                    {0, 0, 0, 0, 0, 360, 360, 0, 0, 0, 0, 0, 0}},
        // p = R/4: sqrt(1 - 0.75) = 0.5 of the demand.
        MetricsCase{"QuarterPressureGivesHalfDemand", 1, 20.0f, 1.0f, 1.0f,
                    {2.0f}, {0, 100},
                    {5, 5}, {2, 2}, {},
                    {100, 0, 1, 0.5f, 0, 200, 100, 200, 0, 0, 200, 100, 0}},
        MetricsCase{"NegativePressureSuppliesNothing", 2, 20.0f, 1.0f, 1.0f,
                    {1.0f}, {0, 10},
                    {-3, -3}, {1.5f, 1.5f}, {},
                    {10, 0, 1, 1, 0, 15, 0, 15, 0, 0, 15, 15, 0}},
        // stepLengths[0] is 0: the maxima move, no duration or volume does.
        MetricsCase{"FirstPeriodAddsNoVolume", 1, 20.0f, 1.0f, 1.0f,
                    {1.0f}, {0},
                    {0}, {1}, {},
                    {0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // Base demand 0 or below, or no demand in the period: never counted.
        MetricsCase{"UncountedNodesChangeNothing", 1, 20.0f, 1.0f, 1.0f,
                    {0.0f, -1.0f, 2.0f}, {0, 10},
                    {-10, -10, -10, -10, -10, -10}, {5, 5, 0, 5, 5, 0}, {},
                    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // One failed node puts every counted node's demand into field 8.
        MetricsCase{"FailedPeriodCountsEveryNodesDemand", 3, 20.0f, 1.0f, 2.0f,
                    {1.0f, 1.0f}, {0, 10},
                    {10, 30, 10, 30}, {1, 3, 1, 3}, {},
                    {10, 0, 0.25f, (8.0f - (2.0f * kRootHalf + 6.0f)) / 8.0f, 0, 80,
                     20.0f * kRootHalf + 60.0f, 80, 0, 0, 20,
                     80.0f - (20.0f * kRootHalf + 60.0f), 0}},
        // p = R is not failed, q = L is not contaminated.
        MetricsCase{"ExactlyAtTheLimitsIsNoFailure", 4, 20.0f, 1.0f, 1.0f,
                    {1.0f}, {0, 10},
                    {20, 20}, {1, 1}, {1, 1},
                    {0, 0, 0, 0, 0, 10, 10, 0, 0, 0, 0, 0, 0}},
        // Supplied flow in L/s times seconds: the factor enters once.
        MetricsCase{"ContaminatedSupplyInLitres", 4, 20.0f, 1.0f, kCfs,
                    {1.0f, 1.0f}, {0, 60},
                    {30, 30, 30, 30}, {0.5f, 0.5f, 0.5f, 0.5f}, {2, 0.5f, 2, 0.5f},
                    {0, 60, 0, 0, 0.5f, kCfs * 60, kCfs * 60, 0, kCfs * 60, kCfs * 60, 0, 0,
                     kCfs * 0.5f * 60}},
        // Outside mode 4 the quality table is not read (it is null here).
        MetricsCase{"QualityIgnoredOutsideContamination", 3, 20.0f, 1.0f, kCfs,
                    {1.0f, 1.0f}, {0, 60},
                    {30, 30, 30, 30}, {0.5f, 0.5f, 0.5f, 0.5f}, {},
                    {0, 0, 0, 0, 0, kCfs * 60, kCfs * 60, 0, 0, 0, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<MetricsCase>& info) { return info.param.name; });

TEST(FailureMetricsRecord, IsThirteenFourByteValuesInOrder) {
  static_assert(sizeof(velmo::FailureMetrics) == 52, "13 four-byte values");
  EXPECT_EQ(offsetof(velmo::FailureMetrics, failureDurQuality), 4u);
  EXPECT_EQ(offsetof(velmo::FailureMetrics, affectedFracP), 8u);
  EXPECT_EQ(offsetof(velmo::FailureMetrics, totalDemand), 20u);
  EXPECT_EQ(offsetof(velmo::FailureMetrics, affectedVolQ), 48u);
}

}  // namespace
