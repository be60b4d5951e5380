// Hydraulic solver on one-feature fixture networks: heads and flows against
// closed-form values of the headloss formulas, pump curves and valve
// settings, and the period sequence of tank and control events.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "toolkit/hydraulics/hydraulics.h"
#include "toolkit/hydraulics/solver_workspace.h"
#include "toolkit/input/input_reader.h"

namespace engine {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kG = 32.2;          // ft/s2, as the engine's Darcy-Weisbach resistance uses
constexpr double kPsiPerFt = 0.4333;
constexpr double kNu = 1.1e-5;       // ft2/s, water at 20 C

struct Period {
  long time = 0, step = 0;
  int code = 0;
  std::vector<double> head, demand, flow;
  std::vector<SolverLinkStatus> status;
};

struct SimRun {
  Project project;
  std::vector<Period> periods;
  int node(const std::string& id) const { return project.network.nodeIndex.at(id); }
  int link(const std::string& id) const { return project.network.linkIndex.at(id); }
};

void runFixture(const std::string& name, SimRun& run) {
  const std::string path = std::string(HYDRAULICS_FIXTURES_DIR) + "/" + name;
  InputResult input = readInputFile(path, run.project.network);
  ASSERT_EQ(input.code, 0) << path;
  ASSERT_EQ(openHydraulics(run.project), 0);
  ASSERT_EQ(initHydraulics(run.project, 0), 0);
  long t = 0, step = 0;
  do {
    Period p;
    p.code = runHydraulics(run.project, &t);
    p.time = t;
    ASSERT_LT(p.code, 100) << "at " << t;
    const HydraulicState& st = run.project.hydraulics;
    p.head = st.head;
    p.demand = st.demand;
    p.flow = st.flow;
    p.status = st.status;
    ASSERT_EQ(nextHydraulics(run.project, &step), 0);
    p.step = step;
    run.periods.push_back(p);
  } while (step > 0 && run.periods.size() < 1000);
  closeHydraulics(run.project);
}

double area(double dFt) { return kPi * dFt * dFt / 4.0; }

// Expected heads at J1 of the single-pipe fixtures (reservoir R1 at 100 ft,
// 1000 ft of 12 in pipe), from the textbook formulas.
double hazenWilliamsLoss(double q, double c, double d, double len) {
  return 4.727 * len * std::pow(q, 1.852) / (std::pow(c, 1.852) * std::pow(d, 4.871));
}
double swameeJainLoss(double q, double eps, double d, double len) {
  const double v = q / area(d);
  const double re = v * d / kNu;
  const double lg = std::log10(eps / (3.7 * d) + 5.74 / std::pow(re, 0.9));
  const double f = 0.25 / (lg * lg);
  return f * len / d * v * v / (2.0 * kG);
}
double laminarLoss(double q, double d, double len) {
  const double v = q / area(d);
  const double f = 64.0 / (v * d / kNu);
  return f * len / d * v * v / (2.0 * kG);
}
double manningLoss(double q, double n, double d, double len) {
  const double v = q / area(d);
  const double s = n * v / (1.49 * std::pow(d / 4.0, 2.0 / 3.0));
  return len * s * s;
}
double minorLoss(double q, double k, double d) {
  const double v = q / area(d);
  return k * v * v / (2.0 * kG);
}

struct HeadCase {
  const char* name;
  const char* fixture;
  const char* node;
  double expectedHeadFt;
  double tolerance;  // ft
};

class JunctionHead : public ::testing::TestWithParam<HeadCase> {};

TEST_P(JunctionHead, MatchesClosedForm) {
  const HeadCase& c = GetParam();
  SimRun run;
  runFixture(c.fixture, run);
  ASSERT_FALSE(run.periods.empty());
  EXPECT_NEAR(run.periods[0].head[run.node(c.node)], c.expectedHeadFt, c.tolerance);
}

const HeadCase kHeadCases[] = {
    {"HazenWilliams", "pipe_hw.inp", "J1", 100.0 - hazenWilliamsLoss(2.0, 100.0, 1.0, 1000.0), 1e-4},
    {"DarcyWeisbachTurbulent", "pipe_dw.inp", "J1", 100.0 - swameeJainLoss(2.0, 0.0005, 1.0, 1000.0), 1e-4},
    {"DarcyWeisbachLaminar", "pipe_dw_laminar.inp", "J1", 100.0 - laminarLoss(0.005, 1.0, 1000.0), 1e-7},
    // Manning's exponent 4/3 appears as 1.333 in the published resistance: 5e-4 relative.
    {"ChezyManningWithMinorLoss", "pipe_cm_minor.inp", "J1",
     100.0 - manningLoss(2.0, 0.011, 1.0, 1000.0) - minorLoss(2.0, 5.0, 1.0), 2e-3},
    {"PumpThreePointCurve", "pump_3point.inp", "J1", 125.0, 1e-4},
    // Affinity laws: h(q, s) = s^2 h(q/s); 0.8 speed, 1.6 cfs -> 0.64 h(2) = 64.
    {"PumpOnePointCurveAtSpeed", "pump_1point_speed.inp", "J1", 64.0, 1e-4},
    {"PumpMultiPointCurve", "pump_multipoint.inp", "J1", 95.0, 1e-4},
    {"PrvHoldsSetting", "prv_setting.inp", "J2", 30.0 / kPsiPerFt, 1e-3},
    {"CheckValveBlocksReverseFlow", "check_valve.inp", "J1", 100.0, 1e-4},
};

INSTANTIATE_TEST_SUITE_P(Formulas, JunctionHead, ::testing::ValuesIn(kHeadCases),
                         [](const ::testing::TestParamInfo<HeadCase>& info) { return std::string(info.param.name); });

TEST(Hydraulics, CheckValveCarriesNoFlowAndIsClosed) {
  SimRun run;
  runFixture("check_valve.inp", run);
  const int cv = run.link("P1");
  EXPECT_LE(run.periods[0].status[cv], SolverLinkStatus::Closed);
  EXPECT_NEAR(run.periods[0].flow[cv], 0.0, 1e-5);
}

TEST(Hydraulics, PrvPassesTheDemand) {
  SimRun run;
  runFixture("prv_setting.inp", run);
  EXPECT_EQ(run.periods[0].status[run.link("V1")], SolverLinkStatus::Active);
  EXPECT_NEAR(run.periods[0].flow[run.link("V1")], 1.0, 1e-6);
}

TEST(Hydraulics, EmitterFlowFollowsItsPressure) {
  SimRun run;
  runFixture("emitter.inp", run);
  const int j = run.node("J1");
  const double pressurePsi = run.periods[0].head[j] * kPsiPerFt;
  const double expected = 0.1 * std::sqrt(pressurePsi);  // q = C p^0.5 (cfs, psi)
  EXPECT_GT(run.periods[0].demand[j], 0.5);
  EXPECT_NEAR(run.periods[0].demand[j], expected, 1e-5);
  EXPECT_NEAR(run.periods[0].flow[run.link("P1")], expected, 1e-5);
}

TEST(Hydraulics, PressureDrivenDemandFollowsItsPressure) {
  SimRun run;
  runFixture("pda.inp", run);
  const int j = run.node("J1");
  const double pressurePsi = run.periods[0].head[j] * kPsiPerFt;
  ASSERT_GT(pressurePsi, 2.0);
  ASSERT_LT(pressurePsi, 20.0);
  // d = D ((p - pmin) / (preq - pmin))^0.5
  const double expected = 5.0 * std::sqrt((pressurePsi - 2.0) / (20.0 - 2.0));
  EXPECT_NEAR(run.periods[0].demand[j], expected, 1e-4);
  EXPECT_NEAR(run.project.hydraulics.fullDemand[j], 5.0, 1e-12);
  EXPECT_NEAR(run.periods[0].flow[run.link("P1")], run.periods[0].demand[j], 1e-6);
}

TEST(Hydraulics, TankFillTimeEndsTheStep) {
  SimRun run;
  runFixture("tank_fill.inp", run);
  ASSERT_GE(run.periods.size(), 2u);
  // 1 cfs into a 10 ft diameter tank from 10 ft to 20 ft: 785.4 s.
  const long fill = std::lround(area(10.0) * 10.0 / 1.0);
  EXPECT_EQ(run.periods[0].step, fill);
  EXPECT_EQ(run.periods[1].time, fill);
  const int tank = run.project.network.nodes[run.node("T1")].tank;
  EXPECT_NEAR(run.project.network.tanks[tank].maxHeadFt, run.periods[1].head[run.node("T1")], 1e-9);
  // Full: the inflow pipe is closed and the junction cannot deliver its inflow.
  EXPECT_LE(run.periods[1].status[run.link("P1")], SolverLinkStatus::Closed);
}

TEST(Hydraulics, TimerControlSplitsTheHour) {
  SimRun run;
  runFixture("timer_control.inp", run);
  std::vector<long> times;
  for (const Period& p : run.periods) times.push_back(p.time);
  EXPECT_EQ(times, (std::vector<long>{0, 3600, 5400, 7200, 10800}));
  const int p2 = run.link("P2");
  EXPECT_GT(run.periods[1].flow[p2], 0.1);
  EXPECT_LE(run.periods[2].status[p2], SolverLinkStatus::Closed);
  EXPECT_NEAR(run.periods[2].flow[run.link("P1")], 1.0, 1e-6);
  EXPECT_EQ(run.periods.back().step, 0);
}

// Period times and pump states as EPANET 2.3.5 gives them for the fixture:
// tank-level rules switch the pump at rule steps of 5 minutes.
TEST(Hydraulics, RulesFireAtRuleSteps) {
  SimRun run;
  runFixture("rules.inp", run);
  ASSERT_GE(run.periods.size(), 12u);
  const std::vector<long> expectedTimes{0, 600, 2700, 3600, 6300, 7200, 9600, 10500, 10800, 13200, 14100, 14400};
  const std::vector<bool> expectedPumpOpen{true, false, true, false, true, false, true, false, false, true, false, false};
  const int pump = run.link("PU1");
  for (size_t i = 0; i < expectedTimes.size(); ++i) {
    EXPECT_EQ(run.periods[i].time, expectedTimes[i]) << "period " << i;
    EXPECT_EQ(run.periods[i].status[pump] > SolverLinkStatus::Closed, expectedPumpOpen[i]) << "period " << i;
  }
}

TEST(Hydraulics, SavedRunKeepsOneSnapshotPerPeriod) {
  Project project;
  ASSERT_EQ(readInputFile(std::string(HYDRAULICS_FIXTURES_DIR) + "/timer_control.inp", project.network).code, 0);
  ASSERT_EQ(openHydraulics(project), 0);
  ASSERT_EQ(initHydraulics(project, 1), 0);
  long t = 0, step = 0;
  int periods = 0;
  do {
    ASSERT_EQ(runHydraulics(project, &t), 0);
    EXPECT_FALSE(project.hydraulics.saved);
    ASSERT_EQ(nextHydraulics(project, &step), 0);
    ++periods;
  } while (step > 0);
  EXPECT_TRUE(project.hydraulics.saved);
  ASSERT_EQ(savedPeriodCount(project.hydraulics.periods), static_cast<size_t>(periods));
  SavedPeriod third;
  ASSERT_EQ(readPeriod(project.hydraulics.periods, 2, third), 0);
  EXPECT_EQ(third.time, 5400);
  EXPECT_EQ(third.step, 1800);
  const int p2 = project.network.linkIndex.at("P2");
  EXPECT_LE(static_cast<SolverLinkStatus>(third.linkStatus[p2]), SolverLinkStatus::Closed);
  EXPECT_EQ(third.linkFlow[p2], 0.0f);
  closeHydraulics(project);
}

// Head loss of link k at flow q from the solver's coefficients (y = h / h',
// p = 1 / h'), and its gradient h'.
double lossAndGradient(hydraulics::Context& c, int k, double q, double& gradient) {
  c.st.flow[k] = q;
  hydraulics::headlossCoefficients(c);
  gradient = 1.0 / c.ws.p[k];
  return c.ws.y[k] * gradient;
}

// Hazen-Williams loss of a nearly still pipe: below the smallest gradient the
// loss goes on as a straight line that meets r q^n where the gradient reaches
// that floor, so it is continuous there (its slope is the floor over n).
TEST(Hydraulics, LowFlowPipeLossIsContinuousAtTheGradientFloor) {
  Project project;
  ASSERT_EQ(readInputFile(std::string(HYDRAULICS_FIXTURES_DIR) + "/pipe_hw.inp", project.network).code, 0);
  ASSERT_EQ(openHydraulics(project), 0);
  ASSERT_EQ(initHydraulics(project, 0), 0);
  hydraulics::Context c = hydraulics::contextOf(project);
  const int k = project.network.linkIndex.at("P1");
  const double r = c.ws.resistance[k], n = c.ws.headExponent;
  ASSERT_GT(r, 0.0);
  const double floor = hydraulics::kMinGradient;
  const double qSwitch = std::pow(floor / (n * r), 1.0 / (n - 1.0));
  auto lossAt = [&](double q, double& gradient) { return lossAndGradient(c, k, q, gradient); };
  double gBelow, gAbove;
  const double below = lossAt(qSwitch * (1.0 - 1e-9), gBelow);
  const double above = lossAt(qSwitch * (1.0 + 1e-9), gAbove);
  EXPECT_NEAR(below / above, 1.0, 1e-6);
  EXPECT_NEAR(above, r * std::pow(qSwitch, n), 1e-6 * above);
  EXPECT_NEAR(gBelow, floor / n, 1e-9 * floor);
  // Reverse flow: the same line with the sign of the flow.
  double gReverse;
  EXPECT_NEAR(lossAt(-qSwitch * 0.5, gReverse), -0.5 * qSwitch * floor / n, 1e-9 * qSwitch * floor);
  closeHydraulics(project);
}

// A pressure-driven demand far below its required pressure: the second trial's
// Newton step would cut the demand by almost half; it is held to 40 % of the
// full demand (0.2 cfs -> 0.12 cfs), as EPANET 2.3.5 gives it after two
// trials. The converged demand still follows the pressure curve.
TEST(Hydraulics, PressureDrivenDemandStepIsLimitedPerTrial) {
  struct Case { int trials; bool converged; };
  for (const Case& tc : {Case{2, false}, Case{40, true}}) {
    Project project;
    ASSERT_EQ(readInputFile(std::string(HYDRAULICS_FIXTURES_DIR) + "/pda_low_supply.inp", project.network).code, 0);
    project.network.options.maxTrials = tc.trials;
    ASSERT_EQ(openHydraulics(project), 0);
    ASSERT_EQ(initHydraulics(project, 0), 0);
    long t = 0;
    ASSERT_LT(runHydraulics(project, &t), 100);
    const int j = project.network.nodeIndex.at("J1");
    const double demand = project.hydraulics.demand[j];
    if (!tc.converged) {
      EXPECT_NEAR(demand, 0.6 * 0.2, 1e-6) << tc.trials << " trials";
    } else {
      const double pressurePsi = project.hydraulics.head[j] * kPsiPerFt;
      EXPECT_NEAR(demand, 0.2 * std::sqrt(pressurePsi / 20.0), 1e-4);
      EXPECT_LT(demand, 0.1);
    }
    closeHydraulics(project);
  }
}

// An open valve below the smallest gradient: the loss goes on as the line of
// slope kMinGradient / 2 that meets km q^2 where 2 km q reaches the floor.
TEST(Hydraulics, LowFlowValveLossIsContinuousAtTheGradientFloor) {
  Project project;
  ASSERT_EQ(readInputFile(std::string(HYDRAULICS_FIXTURES_DIR) + "/tcv_still.inp", project.network).code, 0);
  ASSERT_EQ(openHydraulics(project), 0);
  ASSERT_EQ(initHydraulics(project, 0), 0);
  hydraulics::Context c = hydraulics::contextOf(project);
  const int k = project.network.linkIndex.at("V1");
  const double d = project.network.links[k].diameterFt;
  const double km = hydraulics::kMinorLossFactor * 5.0 / (d * d * d * d);
  const double floor = hydraulics::kMinGradient;
  const double qSwitch = floor / (2.0 * km);
  auto lossAt = [&](double q, double& gradient) { return lossAndGradient(c, k, q, gradient); };
  double gBelow, gAbove;
  const double below = lossAt(qSwitch * (1.0 - 1e-9), gBelow);
  const double above = lossAt(qSwitch * (1.0 + 1e-9), gAbove);
  EXPECT_NEAR(below / above, 1.0, 1e-6);
  EXPECT_NEAR(above, km * qSwitch * qSwitch, 1e-6 * above);
  EXPECT_NEAR(gBelow, floor / 2.0, 1e-9 * floor);
  closeHydraulics(project);
}

// A tank's net flow no larger than a closed link's (1e-6 cfs) leaves its
// level exactly as it was; a larger one moves it.
TEST(Hydraulics, TrickleLeavesTankLevelUntouched) {
  struct Case { double demandCfs; bool moves; };
  for (const Case& tc : {Case{0.9e-6, false}, Case{0.0, false}, Case{1.1e-6, true}}) {
    Project project;
    ASSERT_EQ(readInputFile(std::string(HYDRAULICS_FIXTURES_DIR) + "/tank_trickle.inp", project.network).code, 0);
    const int j = project.network.nodeIndex.at("J1"), t = project.network.nodeIndex.at("T1");
    project.network.nodes[j].demands.push_back(Demand{});
    project.network.nodes[j].demands.back().baseCfs = tc.demandCfs;
    ASSERT_EQ(openHydraulics(project), 0);
    ASSERT_EQ(initHydraulics(project, 0), 0);
    const double start = project.network.tanks[project.network.nodes[t].tank].initialHeadFt;
    long time = 0, step = 0;
    do {
      ASSERT_LT(runHydraulics(project, &time), 100);
      ASSERT_EQ(nextHydraulics(project, &step), 0);
    } while (step > 0);
    const double end = project.hydraulics.head[t];
    if (tc.moves) {
      EXPECT_LT(end, start) << tc.demandCfs;
    } else {
      EXPECT_EQ(end, start) << tc.demandCfs;
    }
    closeHydraulics(project);
  }
}

// A zone that its emptying tank cuts off: the flow criterion is met while a
// node that still has pressure takes nothing, so the trials go on until
// every pressure-driven demand agrees with its node's pressure.
TEST(Hydraulics, PressureDrivenDemandsAgreeWithPressuresAtConvergence) {
  SimRun run;
  runFixture("../reference/pda_zone_cut_off.inp", run);
  const Network& net = run.project.network;
  const Options& o = net.options;
  ASSERT_GT(run.periods.size(), 4u);
  for (const Period& p : run.periods) {
    for (const char* id : {"J1", "J2"}) {
      const int i = run.node(id);
      double full = 0.0;
      for (const Demand& d : net.nodes[i].demands) full += d.baseCfs;  // at most 1.3 x this
      const double pressure = p.head[i] - net.nodes[i].elevationFt;
      if (pressure > o.minPressure + 0.01 && pressure < o.requiredPressure) {
        EXPECT_GT(p.demand[i], 1e-4) << id << " at " << p.time << " s, pressure " << pressure << " ft";
      }
      if (pressure < o.minPressure - 0.01) {
        EXPECT_LT(std::fabs(p.demand[i]), 1e-4) << id << " at " << p.time << " s";
      }
      EXPECT_LT(p.demand[i], 1.3 * full + 1e-4) << id << " at " << p.time << " s";
    }
  }
}

// A constant-power pump left with next to no flow (here pumping into a dead
// end) is closed for the time being, as EPANET 2.3.5 reports it; one whose
// flow is small but real (0.01 hp against 1000 ft) stays open and carries it.
TEST(Hydraulics, StalledConstantPowerPumpIsTemporarilyClosed) {
  SimRun run;
  runFixture("../reference/pump_constant_power_dead_end.inp", run);
  ASSERT_FALSE(run.periods.empty());
  for (const Period& p : run.periods) EXPECT_EQ(p.status[run.link("U1")], SolverLinkStatus::TempClosed) << p.time;

  SimRun low;
  runFixture("../reference/pump_constant_power_low_flow.inp", low);
  ASSERT_FALSE(low.periods.empty());
  for (const Period& p : low.periods) {
    EXPECT_EQ(p.status[low.link("U1")], SolverLinkStatus::Open) << p.time;
    EXPECT_GT(p.flow[low.link("U1")], 1e-5) << p.time;
  }
}

// A link to a full tank closes while its flow goes into the tank and stays
// open while it comes out, whatever the heads of an unfinished trial say;
// the same for an empty tank and flow coming out.
TEST(Hydraulics, FullOrEmptyTankLinkFollowsTheSignOfItsFlow) {
  struct Case { bool full; double flowIntoTank; SolverLinkStatus expected; };
  const Case cases[] = {{true, 0.5, SolverLinkStatus::TempClosed}, {true, -0.5, SolverLinkStatus::Open},
                        {false, -0.5, SolverLinkStatus::TempClosed}, {false, 0.5, SolverLinkStatus::Open}};
  for (const Case& tc : cases) {
    Project project;
    ASSERT_EQ(readInputFile(std::string(HYDRAULICS_FIXTURES_DIR) + "/tank_fill.inp", project.network).code, 0);
    ASSERT_EQ(openHydraulics(project), 0);
    ASSERT_EQ(initHydraulics(project, 0), 0);
    hydraulics::Context c = hydraulics::contextOf(project);
    const int k = project.network.linkIndex.at("P1"), j = project.network.nodeIndex.at("J1");
    const int t = project.network.nodeIndex.at("T1");
    const Tank& tank = project.network.tanks[project.network.nodes[t].tank];
    c.st.tankVolume[project.network.nodes[t].tank] = tc.full ? tank.maxVolumeFt3 : tank.minVolumeFt3;
    c.st.head[t] = tc.full ? tank.maxHeadFt : tank.minHeadFt;
    // Heads that would drive the flow the other way, as in a trial far from
    // its solution.
    c.st.head[j] = c.st.head[t] + (tc.flowIntoTank > 0.0 ? -10.0 : 10.0);
    c.st.flow[k] = tc.flowIntoTank;  // P1 runs from J1 into T1
    c.st.status[k] = SolverLinkStatus::Open;
    hydraulics::linkStatusChecks(c);
    EXPECT_EQ(c.st.status[k], tc.expected) << (tc.full ? "full, " : "empty, ") << tc.flowIntoTank;
    closeHydraulics(project);
  }
}

}  // namespace
}  // namespace engine
