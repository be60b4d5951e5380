// Water-quality sources, water age and source tracing on small chains:
// reservoir R -> junction J1 -> junction J2 (demand), with pipes of 100 ft3
// passed in 10 minutes, run for 2 hours so that every pipe is flushed.
#include <gtest/gtest.h>

#include <vector>

#include "tests/toolkit/quality/quality_test_network.h"

namespace {

using namespace qtest;

constexpr double kPipeVolume = 100.0;
const double kFlow = kPipeVolume / 600.0;  // cfs
const double kLitersPerMinute = kFlow * kLitersPerFt3 * 60.0;

struct Chain {
  Project project;
  int r = -1, j1 = -1, j2 = -1;
};

// R (quality cR) -> J1 -> J2, with J1's demand a fraction of the flow
// (negative: an inflow at J1).
void buildChain(Chain& chain, double reservoirQuality, double j1DemandFactor = 0.0) {
  Network& net = chain.project.network;
  net.options.qualityType = QualityType::Chemical;
  net.times.qualityStep = 60;
  chain.r = addNode(net, "R", NodeType::Reservoir, reservoirQuality);
  chain.j1 = addNode(net, "J1", NodeType::Junction, 0.0);
  chain.j2 = addNode(net, "J2", NodeType::Junction, 0.0);
  addPipe(net, chain.r, chain.j1, kPipeVolume);
  addPipe(net, chain.j1, chain.j2, kPipeVolume);
  const double d1 = j1DemandFactor * kFlow;
  steadyHydraulics(chain.project, 2, 3600, {kFlow, kFlow - d1}, {0.0, d1, kFlow - d1});
}

void setSource(Network& net, int node, SourceType type, double strength, int pattern = 0) {
  Source& s = net.nodes[static_cast<std::size_t>(node)].source;
  s.present = true;
  s.type = type;
  s.strength = strength;
  s.pattern = pattern;
}

struct SourceCase {
  const char* name;
  SourceType type;
  bool atReservoir;
  double strength;
  double reservoirQuality;
  double j1DemandFactor;
  double expected;  // quality at J2 after 2 hours, mg/L
};

std::ostream& operator<<(std::ostream& os, const SourceCase& c) { return os << c.name; }

const SourceCase kCases[] = {
    // A mass booster adds its mass rate to the water leaving the node.
    {"MassBooster", SourceType::Mass, false, 100.0, 0.3, 0.0, 0.3 + 100.0 / kLitersPerMinute},
    // A flow-paced booster adds its strength.
    {"FlowPaced", SourceType::FlowPaced, false, 0.5, 0.3, 0.0, 0.8},
    // A setpoint booster raises the quality to its strength, never lowers it.
    {"SetpointRaises", SourceType::Setpoint, false, 1.0, 0.3, 0.0, 1.0},
    {"SetpointAboveIsKept", SourceType::Setpoint, false, 1.0, 1.5, 0.0, 1.5},
    // A concentration source at a junction acts on the junction's inflow
    // (negative demand): 1 part at 4 mg/L into 2 parts at 1 mg/L.
    {"ConcenAtJunctionInflow", SourceType::Concen, false, 4.0, 1.0, -0.5, 2.0},
    {"ConcenAtJunctionWithoutInflow", SourceType::Concen, false, 4.0, 1.0, 0.0, 1.0},
    // At a reservoir the source sets the quality of the water supplied.
    {"ConcenAtReservoir", SourceType::Concen, true, 2.0, 0.3, 0.0, 2.0},
    {"MassAtReservoir", SourceType::Mass, true, 100.0, 0.3, 0.0, 100.0 / kLitersPerMinute},
};

class QualitySource : public ::testing::TestWithParam<SourceCase> {};

TEST_P(QualitySource, DownstreamQuality) {
  const SourceCase& c = GetParam();
  Chain chain;
  buildChain(chain, c.reservoirQuality, c.j1DemandFactor);
  setSource(chain.project.network, c.atReservoir ? chain.r : chain.j1, c.type, c.strength);
  const QualityTrace trace = runQualityLoop(chain.project);
  ASSERT_EQ(trace.error, 0);
  const std::vector<double>& last = trace.nodeQuality.back();
  EXPECT_NEAR(last[static_cast<std::size_t>(chain.j2)], c.expected, 1e-6 + 1e-5 * c.expected);
  // The source node reports the water it releases.
  EXPECT_NEAR(last[static_cast<std::size_t>(c.atReservoir ? chain.r : chain.j1)], c.expected,
              1e-6 + 1e-5 * c.expected);
}

INSTANTIATE_TEST_SUITE_P(Types, QualitySource, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SourceCase>& info) { return std::string(info.param.name); });

// A source pattern scales the strength period by period; a pattern added
// to the model after the solver opened is used.
TEST(QualitySource, PatternGatesMassBooster) {
  Chain chain;
  buildChain(chain, 0.0);
  Network& net = chain.project.network;
  releaseSavedPeriods(chain.project.hydraulics.periods);
  steadyHydraulics(chain.project, 4, 3600, {kFlow, kFlow}, {0.0, 0.0, kFlow});
  ASSERT_EQ(openQuality(chain.project), 0);
  net.patterns.push_back(Pattern{"Contam", {0.0, 1.0, 0.0, 1.0}});
  setSource(net, chain.j1, SourceType::Mass, 100.0, static_cast<int>(net.patterns.size()));
  ASSERT_EQ(initQuality(chain.project, 0), 0);
  const double boosted = 100.0 / kLitersPerMinute;
  const double expected[] = {0.0, 0.0, boosted, 0.0, boosted};
  long t = 0, step = 0;
  for (int k = 0; k < 5; ++k) {
    ASSERT_EQ(runQuality(chain.project, &t), 0);
    EXPECT_NEAR(nodeQuality(chain.project, chain.j1), expected[k], 1e-6) << "period " << k;
    ASSERT_EQ(nextQuality(chain.project, &step), 0);
  }
  EXPECT_EQ(step, 0);
  closeQuality(chain.project);
}

// When the flow nearly stops (below 0.005 gpm) a booster no longer adds to
// the water, and the junction takes the quality of the little water still
// reaching it, here the reservoir's clean water.
TEST(QualitySource, BoosterStopsWhenFlowStagnates) {
  Chain chain;
  buildChain(chain, 0.0);
  releaseSavedPeriods(chain.project.hydraulics.periods);
  const double tiny = 1e-7;  // cfs
  addPeriod(chain.project, 3600, {kFlow, kFlow}, {0.0, 0.0, kFlow});
  addPeriod(chain.project, 3600, {tiny, tiny}, {0.0, 0.0, tiny});
  addPeriod(chain.project, 0, {tiny, tiny}, {0.0, 0.0, tiny});
  chain.project.network.times.duration = 7200;
  setSource(chain.project.network, chain.j1, SourceType::Mass, 100.0);
  const QualityTrace trace = runQualityLoop(chain.project);
  ASSERT_EQ(trace.error, 0);
  ASSERT_EQ(trace.nodeQuality.size(), 3u);
  EXPECT_NEAR(trace.nodeQuality[1][static_cast<std::size_t>(chain.j1)], 100.0 / kLitersPerMinute, 1e-5);
  EXPECT_NEAR(trace.nodeQuality[2][static_cast<std::size_t>(chain.j1)], 0.0, 1e-12);
  // Downstream, the last boosted water stays where it stood.
  EXPECT_NEAR(trace.nodeQuality[2][static_cast<std::size_t>(chain.j2)], 100.0 / kLitersPerMinute, 1e-5);
}

// A change of source strength during the run counts from the next step.
TEST(QualitySource, StrengthChangeTakesEffectNextStep) {
  Chain chain;
  buildChain(chain, 0.0);
  setSource(chain.project.network, chain.j1, SourceType::FlowPaced, 1.0);
  ASSERT_EQ(openQuality(chain.project), 0);
  ASSERT_EQ(initQuality(chain.project, 0), 0);
  long t = 0, step = 0;
  ASSERT_EQ(runQuality(chain.project, &t), 0);
  ASSERT_EQ(nextQuality(chain.project, &step), 0);
  ASSERT_EQ(runQuality(chain.project, &t), 0);
  EXPECT_NEAR(nodeQuality(chain.project, chain.j1), 1.0, 1e-9);
  chain.project.network.nodes[static_cast<std::size_t>(chain.j1)].source.strength = 3.0;
  EXPECT_NEAR(nodeQuality(chain.project, chain.j1), 1.0, 1e-9);
  ASSERT_EQ(nextQuality(chain.project, &step), 0);
  ASSERT_EQ(runQuality(chain.project, &t), 0);
  EXPECT_NEAR(nodeQuality(chain.project, chain.j1), 3.0, 1e-9);
  closeQuality(chain.project);
}

// Water age: the age of water at a junction is its travel time from the
// reservoir; water standing in a dead end ages with the clock.
TEST(WaterAge, TravelTimeAndDeadEnd) {
  Project project;
  Network& net = project.network;
  net.options.qualityType = QualityType::Age;
  const int r = addNode(net, "R", NodeType::Reservoir);
  const int j = addNode(net, "J", NodeType::Junction);
  const int dead = addNode(net, "Dead", NodeType::Junction);
  addPipe(net, r, j, 720.0);   // two hours at the flow below
  addPipe(net, j, dead, 50.0);
  const double q = 720.0 / 7200.0;
  steadyHydraulics(project, 6, 3600, {q, 0.0}, {0.0, q, 0.0});
  const QualityTrace trace = runQualityLoop(project);
  ASSERT_EQ(trace.error, 0);
  EXPECT_NEAR(trace.nodeQuality.back()[static_cast<std::size_t>(j)], 2.0, 1e-6);
  EXPECT_NEAR(trace.nodeQuality.back()[static_cast<std::size_t>(dead)], 6.0, 1e-6);
  EXPECT_NEAR(trace.nodeQuality.back()[static_cast<std::size_t>(r)], 0.0, 1e-12);
}

// As in EPANET 2.3.5, water does not age (nor react) inside a check-valve
// pipe: it leaves with the age it entered with.
TEST(WaterAge, CheckValvePipeKeepsAge) {
  Project project;
  Network& net = project.network;
  net.options.qualityType = QualityType::Age;
  const int r = addNode(net, "R", NodeType::Reservoir);
  const int j = addNode(net, "J", NodeType::Junction);
  const int k = addNode(net, "K", NodeType::Junction);
  addPipe(net, r, j, 720.0);
  net.links.back().type = LinkType::CvPipe;
  addPipe(net, j, k, 360.0);  // one more hour in a plain pipe
  const double q = 720.0 / 7200.0;
  steadyHydraulics(project, 6, 3600, {q, q}, {0.0, 0.0, q});
  const QualityTrace trace = runQualityLoop(project);
  ASSERT_EQ(trace.error, 0);
  EXPECT_NEAR(trace.nodeQuality.back()[static_cast<std::size_t>(j)], 0.0, 1e-9);
  EXPECT_NEAR(trace.nodeQuality.back()[static_cast<std::size_t>(k)], 1.0, 1e-6);
}

// Source tracing: two reservoirs feed a junction in the ratio 1:3.
TEST(SourceTrace, ShareOfTracedSource) {
  Project project;
  Network& net = project.network;
  net.options.qualityType = QualityType::Trace;
  const int r1 = addNode(net, "R1", NodeType::Reservoir);
  const int r2 = addNode(net, "R2", NodeType::Reservoir);
  const int j = addNode(net, "J", NodeType::Junction);
  net.options.traceNode = r1;
  addPipe(net, r1, j, 10.0);
  addPipe(net, r2, j, 10.0);
  steadyHydraulics(project, 2, 3600, {0.01, 0.03}, {0.0, 0.0, 0.04});
  const QualityTrace trace = runQualityLoop(project);
  ASSERT_EQ(trace.error, 0);
  EXPECT_NEAR(trace.nodeQuality.back()[static_cast<std::size_t>(j)], 25.0, 1e-6);
  EXPECT_DOUBLE_EQ(trace.nodeQuality.back()[static_cast<std::size_t>(r1)], 100.0);
  EXPECT_DOUBLE_EQ(trace.nodeQuality.back()[static_cast<std::size_t>(r2)], 0.0);
}

}  // namespace
