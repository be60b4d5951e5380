// Bulk and wall reactions in a pipe: water from a reservoir reaches a
// junction after a plug-flow travel time of 4 hours, so the junction sees
// the reservoir's concentration reacted for exactly that time. Expected
// values are the closed-form solutions of the rate equations; the solver's
// explicit steps of 60 s stay within 1e-3 of them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "tests/toolkit/quality/quality_test_network.h"

namespace {

using namespace qtest;

constexpr double kTravelSec = 4 * 3600.0;
constexpr double kTravelDays = kTravelSec / 86400.0;
constexpr double kPipeVolume = 1000.0;

struct ReactionCase {
  const char* name;
  std::function<void(Network&, Link&)> configure;
  double c0;         // reservoir quality, mg/L
  double expected;   // junction quality after the travel time, mg/L
};

std::ostream& operator<<(std::ostream& os, const ReactionCase& c) { return os << c.name; }

// Mass transfer coefficient (ft/s) of the test pipe from the Notter-Sleicher
// correlation for turbulent flow, for the mass-transfer-limited wall case.
double turbulentTransferCoeff(double flowCfs, double d, double viscosity, double diffusivity) {
  const double re = flowCfs / (kPi * d * d / 4.0) * d / viscosity;
  const double sh = 0.0149 * std::pow(re, 0.88) * std::pow(viscosity / diffusivity, 0.333);
  return sh * diffusivity / d;
}

double massTransferLimitedExpected() {
  const double kw = -5.0 / 86400.0;  // ft/s
  const double kf = turbulentTransferCoeff(kPipeVolume / kTravelSec, 1.0, 1.1e-5, 1.3e-8);
  const double rate = 4.0 * kw * kf / (kf + std::fabs(kw));  // 1/s
  return std::exp(rate * kTravelSec);
}

const ReactionCase kCases[] = {
    {"FirstOrderBulkDecay", [](Network&, Link& p) { p.bulkCoeff = -2.0; p.bulkCoeffSet = true; }, 1.0,
     std::exp(-2.0 * kTravelDays)},
    {"GlobalBulkCoefficient", [](Network& n, Link&) { n.reactions.globalBulk = -2.0; }, 1.0,
     std::exp(-2.0 * kTravelDays)},
    {"ZeroOrderBulk",
     [](Network& n, Link& p) { n.reactions.bulkOrder = 0.0; p.bulkCoeff = -1.2; p.bulkCoeffSet = true; }, 1.0,
     1.0 - 1.2 * kTravelDays},
    {"SecondOrderBulk",
     [](Network& n, Link& p) { n.reactions.bulkOrder = 2.0; p.bulkCoeff = -2.0; p.bulkCoeffSet = true; }, 1.0,
     1.0 / (1.0 + 2.0 * kTravelDays)},
    {"GrowthToLimitingPotential",
     [](Network& n, Link& p) { n.reactions.limitingPotential = 3.0; p.bulkCoeff = 2.0; p.bulkCoeffSet = true; }, 1.0,
     3.0 - 2.0 * std::exp(-2.0 * kTravelDays)},
    {"DecayToLimitingPotential",
     [](Network& n, Link& p) { n.reactions.limitingPotential = 0.4; p.bulkCoeff = -2.0; p.bulkCoeffSet = true; }, 1.0,
     0.4 + 0.6 * std::exp(-2.0 * kTravelDays)},
    // Without diffusivity the wall reaction is not limited by mass transfer:
    // a first-order wall coefficient kw (ft/day) acts as 4 kw / d per day.
    {"FirstOrderWall",
     [](Network& n, Link& p) { n.options.diffusivity = 0.0; p.wallCoeff = -0.5; p.wallCoeffSet = true; }, 1.0,
     std::exp(-2.0 * kTravelDays)},
    {"RoughnessCorrelationHazenWilliams",
     [](Network& n, Link&) { n.options.diffusivity = 0.0; n.reactions.roughnessCorrelation = -50.0; }, 1.0,
     std::exp(-2.0 * kTravelDays)},  // kw = F / C = -50 / 100 ft/day
    // Zero-order wall: kw mass/ft2/day removes 4 kw / d mass/ft3/day.
    {"ZeroOrderWall",
     [](Network& n, Link& p) {
       n.options.diffusivity = 0.0;
       n.reactions.wallOrder = 0.0;
       p.wallCoeff = -2.0;
       p.wallCoeffSet = true;
     },
     1.0, 1.0 - 8.0 / kLitersPerFt3 * kTravelDays},
    {"MassTransferLimitedWall", [](Network&, Link& p) { p.wallCoeff = -5.0; p.wallCoeffSet = true; }, 1.0,
     massTransferLimitedExpected()},
};

class PipeReaction : public ::testing::TestWithParam<ReactionCase> {};

TEST_P(PipeReaction, OutletQualityMatchesRateLaw) {
  const ReactionCase& c = GetParam();
  Project project;
  Network& net = project.network;
  net.options.qualityType = QualityType::Chemical;
  net.options.qualityTolerance = 1e-6;
  net.times.qualityStep = 60;
  const int r = addNode(net, "R", NodeType::Reservoir, c.c0);
  const int j = addNode(net, "J", NodeType::Junction, 0.0);
  const int p = addPipe(net, r, j, kPipeVolume);
  c.configure(net, net.links[static_cast<std::size_t>(p)]);
  const double q = flowFor(kPipeVolume, kTravelSec);
  steadyHydraulics(project, 8, 3600, {q}, {0.0, q});

  const QualityTrace trace = runQualityLoop(project);
  ASSERT_EQ(trace.error, 0);
  ASSERT_EQ(trace.nodeQuality.size(), 9u);
  const double outlet = trace.nodeQuality.back()[static_cast<std::size_t>(j)];
  EXPECT_NEAR(outlet, c.expected, 1e-3 * c.expected) << c.name;
  // The reservoir's water keeps its quality.
  EXPECT_DOUBLE_EQ(trace.nodeQuality.back()[static_cast<std::size_t>(r)], c.c0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PipeReaction, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ReactionCase>& info) { return std::string(info.param.name); });

// A tank's own bulk coefficient applies to the water it holds.
TEST(TankReaction, BulkDecayOfStoredWater) {
  Project project;
  Network& net = project.network;
  net.options.qualityType = QualityType::Chemical;
  net.times.qualityStep = 60;
  const int t = addNode(net, "T", NodeType::Tank, 1.0);
  const int j = addNode(net, "J", NodeType::Junction, 0.0);
  Tank& tank = makeTank(net, t, 5000.0, MixModel::Mixed, 10000.0);
  tank.bulkCoeff = -1.0;
  tank.bulkCoeffSet = true;
  addPipe(net, t, j, 1.0);
  // A trickle out of the tank: with no flow anywhere no node is routed and
  // the tank would go on reporting its initial quality.
  steadyHydraulics(project, 12, 3600, {1.0e-4}, {0.0, 1.0e-4});
  const QualityTrace trace = runQualityLoop(project);
  ASSERT_EQ(trace.error, 0);
  EXPECT_NEAR(trace.nodeQuality.back()[static_cast<std::size_t>(t)], std::exp(-0.5), 1e-3);
}

}  // namespace
