// Tank mixing models. A reservoir of clean water feeds a tank whose water
// starts at 1 mg/L; the tank's reported quality is the quality it releases.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/toolkit/quality/quality_test_network.h"

namespace {

using namespace qtest;

constexpr double kTankVolume = 10000.0;  // ft3 at the start

struct Phase {
  int hours;
  double inflowCfs, outflowCfs;
};

struct Check {
  int hour;
  double quality;  // tank quality after that many hours, mg/L
};

struct TankCase {
  const char* name;
  MixModel model;
  double mixFraction;
  std::vector<Phase> phases;
  std::vector<Check> checks;
};

std::ostream& operator<<(std::ostream& os, const TankCase& c) { return os << c.name; }

// Clean water through the tank at one tank volume per 10 hours (or, for
// 2COMP, one mixing-zone volume per 10 hours).
const double kThrough = kTankVolume / 36000.0;
const double kThroughZone = 0.25 * 2.0 * kTankVolume / 36000.0;

const TankCase kCases[] = {
    // Complete mixing: exponential wash-out with time constant V/q.
    {"Mixed", MixModel::Mixed, 1.0, {{12, kThrough, kThrough}}, {{2, std::exp(-0.2)}, {10, std::exp(-1.0)}}},
    // Inlet/outlet zone of a quarter of the full volume (5000 ft3, full at
    // the start): it washes out with time constant Vzone/q while the
    // stagnant zone stays behind (the tank gaining a little).
    {"TwoCompartment", MixModel::TwoComp, 0.25, {{12, kThroughZone, 0.999 * kThroughZone}},
     {{2, std::exp(-0.2)}, {10, std::exp(-1.0)}}},
    // Inflow and outflow exactly balanced: EPANET's 2-compartment model
    // then mixes nothing.
    {"TwoCompartmentBalanced", MixModel::TwoComp, 0.25, {{12, kThroughZone, kThroughZone}}, {{10, 1.0}}},
    // Plug flow: the first water in leaves first, so the old water leaves
    // until a whole tank volume has passed.
    {"Fifo", MixModel::Fifo, 1.0, {{12, kThrough, kThrough}}, {{2, 1.0}, {9, 1.0}, {11, 0.0}}},
    // Plug flow, last in first out: fill with clean water for two hours,
    // then drain; the clean water leaves first, then the old water.
    {"Lifo", MixModel::Lifo, 1.0, {{2, kThrough, 0.0}, {4, 0.0, kThrough}}, {{1, 0.0}, {3, 0.0}, {5, 1.0}}},
};

class TankMixing : public ::testing::TestWithParam<TankCase> {};

TEST_P(TankMixing, ReleasedQualityFollowsModel) {
  const TankCase& c = GetParam();
  Project project;
  Network& net = project.network;
  net.options.qualityType = QualityType::Chemical;
  net.options.qualityTolerance = 1e-6;
  net.times.qualityStep = 60;
  const int r = addNode(net, "R", NodeType::Reservoir, 0.0);
  const int t = addNode(net, "T", NodeType::Tank, 1.0);
  const int j = addNode(net, "J", NodeType::Junction, 0.0);
  Tank& tank = makeTank(net, t, kTankVolume, c.model, 2.0 * kTankVolume);
  tank.mixFraction = c.mixFraction;
  addPipe(net, r, t, 0.01);
  addPipe(net, t, j, 0.01);
  int hours = 0;
  for (const Phase& ph : c.phases) {
    for (int h = 0; h < ph.hours; ++h) addPeriod(project, 3600, {ph.inflowCfs, ph.outflowCfs}, {0.0, 0.0, ph.outflowCfs});
    hours += ph.hours;
  }
  addPeriod(project, 0, {0.0, 0.0}, {0.0, 0.0, 0.0});
  net.times.duration = hours * 3600L;

  const QualityTrace trace = runQualityLoop(project);
  ASSERT_EQ(trace.error, 0);
  ASSERT_EQ(trace.nodeQuality.size(), static_cast<std::size_t>(hours + 1));
  for (const Check& check : c.checks) {
    const double got = trace.nodeQuality[static_cast<std::size_t>(check.hour)][static_cast<std::size_t>(t)];
    EXPECT_NEAR(got, check.quality, 1e-3) << c.name << " at hour " << check.hour;
  }
}

INSTANTIATE_TEST_SUITE_P(Models, TankMixing, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TankCase>& info) { return std::string(info.param.name); });

// The same tank filling with clean water: complete mixing dilutes by the
// volume ratio, and the outlet pipe carries what the tank releases.
TEST(TankMixing, FillingMixedTankDilutesByVolume) {
  Project project;
  Network& net = project.network;
  net.options.qualityType = QualityType::Chemical;
  net.times.qualityStep = 60;
  const int r = addNode(net, "R", NodeType::Reservoir, 0.0);
  const int t = addNode(net, "T", NodeType::Tank, 1.0);
  makeTank(net, t, kTankVolume, MixModel::Mixed, 3.0 * kTankVolume);
  addPipe(net, r, t, 0.01);
  // Doubles its volume in 4 hours.
  steadyHydraulics(project, 4, 3600, {kTankVolume / 14400.0}, {0.0, 0.0});
  const QualityTrace trace = runQualityLoop(project);
  ASSERT_EQ(trace.error, 0);
  EXPECT_NEAR(trace.nodeQuality.back()[static_cast<std::size_t>(t)], 0.5, 1e-3);
}

}  // namespace
