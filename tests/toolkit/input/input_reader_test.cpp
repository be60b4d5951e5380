// Input reader on small fixture networks, one feature each: values land in
// the model in internal units (ft, cfs, s), with EPANET's index order.
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <functional>
#include <string>

#include "toolkit/input/input_reader.h"

namespace engine {
namespace {

// Reads small networks and compares what the reader stored in Network with values worked out by
// hand in ft, cfs and seconds. For the fixture files, each table row names a file and a function
// that picks one number out of the loaded network, and a single parameterized test loads the file
// and compares. The expected values repeat the unit conversion in the row itself, so they do not
// lean on the reader's own constants. Later tests use inline text for node order, the choice
// between tank and reservoir, and the quality and pressure options.
constexpr double kPi = 3.14159265358979323846;
// Each factor is the number of outside units in one internal unit (gpm or L/s per cfs, psi or m
// per ft), so a value from a file is divided by it: 50 gpm / 448.831 is about 0.1114 cfs.
constexpr double kGpm = 448.831, kLps = 28.317, kPsiPerFt = 0.4333, kMPerFt = 0.3048;

// Reads a fixture and returns the network even when reading failed. The check has to be EXPECT,
// since ASSERT can only be used in functions that return void; the first report line is added to
// the failure message to show the cause.
Network load(const std::string& name) {
  Network net;
  InputResult r = readInputFile(std::string(TOOLKIT_FIXTURES_DIR) + "/input/" + name, net);
  EXPECT_EQ(r.code, 0) << name << (r.reportLines.empty() ? "" : ": " + r.reportLines[0]);
  return net;
}

// Looking nodes up by ID keeps the table rows independent of the index order, which NodeOrder
// below tests on its own.
int node(const Network& n, const char* id) { return n.nodeIndex.at(id); }
int link(const Network& n, const char* id) { return n.linkIndex.at(id); }
// Goes from ID to node and from the node's tank index to the Tank record. Reservoirs have such a
// record too, so R1 works here, but a junction ID must not be passed. The reference points into n
// and is valid only while that network lives.
const Tank& tank(const Network& n, const char* id) { return n.tanks[n.nodes[node(n, id)].tank]; }

// One row: a fixture file, a label for messages, and the number expected from it.
struct ValueCase {
  const char* fixture;
  const char* what;
  // Brings any field to a double so that one test serves all tables. Enums are cast to int in the
  // rows, while counts, flags and whole seconds convert by themselves. Rows on enums therefore fix
  // the numeric value of the enumerator, and reordering an enum breaks them.
  std::function<double(const Network&)> value;
  double expected;
};

// Test names show the case, not its bytes.
inline void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.fixture << " " << c.what; }

// An empty fixture shared by all the tables below; the prefix of each table, such as Units or
// Times, keeps their test names apart.
class FixtureValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(FixtureValue, MatchesInternalUnits) {
  const ValueCase& c = GetParam();
  // The file is read again for each row, so no row can affect another.
  Network net = load(c.fixture);
  // The tolerance is relative above 1 and absolute below: 172800 is allowed 0.0001728, while an
  // expected 0 is still allowed 1e-9, where a purely relative tolerance would be zero.
  EXPECT_NEAR(c.value(net), c.expected, 1e-9 * std::max(1.0, std::fabs(c.expected))) << c.fixture << ": " << c.what;
}

// A circle of 40 ft diameter, about 1256.64 ft2. The volumes expected below are this area times a
// level, so 20 ft of water is about 25132.7 ft3.
const double kTankArea = kPi * 40.0 * 40.0 / 4.0;

// Heads are elevation plus level or pressure: the SI junction control gives (30 + 20) / 0.3048,
// about 164.04 ft. The emitter row turns q = C * p^0.5 round into h = K * q^2. With p = 0.4333 h
// and q in gpm = 448.831 times q in cfs, K = 448.831^2 / 0.4333 / C^2, about 116230 for C = 2.
// Darcy-Weisbach roughness is a length and is converted, 0.5 mm to about 0.00164 ft, while the
// minor loss has no unit and stays as given.
INSTANTIATE_TEST_SUITE_P(
    Units, FixtureValue,
    ::testing::Values(
        ValueCase{"units_us.inp", "junction elevation ft", [](const Network& n) { return n.nodes[node(n, "J1")].elevationFt; }, 100.0},
        ValueCase{"units_us.inp", "demand cfs", [](const Network& n) { return n.nodes[node(n, "J1")].demands[0].baseCfs; }, 50.0 / kGpm},
        ValueCase{"units_us.inp", "pipe diameter ft", [](const Network& n) { return n.links[link(n, "P1")].diameterFt; }, 1.0},
        ValueCase{"units_us.inp", "pipe length ft", [](const Network& n) { return n.links[link(n, "P1")].lengthFt; }, 1000.0},
        ValueCase{"units_us.inp", "minor loss as given", [](const Network& n) { return n.links[link(n, "P1")].minorLoss; }, 0.5},
        ValueCase{"units_us.inp", "CV pipe type", [](const Network& n) { return static_cast<int>(n.links[link(n, "P2")].type); }, 0},
        ValueCase{"units_us.inp", "PRV setting ft", [](const Network& n) { return n.links[link(n, "V1")].initialSetting; }, 40.0 / kPsiPerFt},
        ValueCase{"units_us.inp", "emitter loss coefficient", [](const Network& n) { return n.nodes[node(n, "J2")].emitterCoeff; },
                  kGpm * kGpm / kPsiPerFt / 4.0},  // C = 2 GPM/psi^0.5
        ValueCase{"units_us.inp", "tank initial head", [](const Network& n) { return tank(n, "T1").initialHeadFt; }, 160.0},
        ValueCase{"units_us.inp", "tank max head", [](const Network& n) { return tank(n, "T1").maxHeadFt; }, 170.0},
        ValueCase{"units_us.inp", "tank area", [](const Network& n) { return tank(n, "T1").areaFt2; }, kTankArea},
        ValueCase{"units_us.inp", "tank min volume", [](const Network& n) { return tank(n, "T1").minVolumeFt3; }, 2.0 * kTankArea},
        ValueCase{"units_us.inp", "tank max volume", [](const Network& n) { return tank(n, "T1").maxVolumeFt3; }, 20.0 * kTankArea},
        ValueCase{"units_us.inp", "reservoir head", [](const Network& n) { return tank(n, "R1").initialHeadFt; }, 200.0},
        ValueCase{"units_si.inp", "elevation m to ft", [](const Network& n) { return n.nodes[node(n, "J1")].elevationFt; }, 30.0 / kMPerFt},
        ValueCase{"units_si.inp", "demand LPS to cfs", [](const Network& n) { return n.nodes[node(n, "J1")].demands[0].baseCfs; }, 10.0 / kLps},
        ValueCase{"units_si.inp", "diameter mm to ft", [](const Network& n) { return n.links[link(n, "P1")].diameterFt; }, 250.0 / 304.8},
        ValueCase{"units_si.inp", "length m to ft", [](const Network& n) { return n.links[link(n, "P1")].lengthFt; }, 300.0 / kMPerFt},
        ValueCase{"units_si.inp", "D-W roughness mm to ft", [](const Network& n) { return n.links[link(n, "P1")].roughness; }, 0.5 / 1000.0 / kMPerFt},
        ValueCase{"units_si.inp", "closed pipe", [](const Network& n) { return static_cast<int>(n.links[link(n, "P2")].initialStatus); }, 0},
        ValueCase{"units_si.inp", "FCV setting cfs", [](const Network& n) { return n.links[link(n, "V1")].initialSetting; }, 5.0 / kLps},
        ValueCase{"units_si.inp", "junction control grade", [](const Network& n) { return n.controls[0].gradeFt; }, (30.0 + 20.0) / kMPerFt},
        ValueCase{"units_si.inp", "reservoir head m", [](const Network& n) { return tank(n, "R1").initialHeadFt; }, 80.0 / kMPerFt}));

// All times are held in seconds: the duration 172800 is 48 hours, the pattern start 5400 is 1:30,
// the report start 1815 is 0:30:15, and the start clock time 48600 is 13:30, counted from
// midnight.
INSTANTIATE_TEST_SUITE_P(
    Times, FixtureValue,
    ::testing::Values(ValueCase{"times.inp", "duration", [](const Network& n) { return n.times.duration; }, 172800},
                      ValueCase{"times.inp", "hydraulic step", [](const Network& n) { return n.times.hydraulicStep; }, 1800},
                      ValueCase{"times.inp", "quality step", [](const Network& n) { return n.times.qualityStep; }, 300},
                      ValueCase{"times.inp", "pattern step", [](const Network& n) { return n.times.patternStep; }, 7200},
                      ValueCase{"times.inp", "pattern start", [](const Network& n) { return n.times.patternStart; }, 5400},
                      ValueCase{"times.inp", "report step", [](const Network& n) { return n.times.reportStep; }, 3600},
                      ValueCase{"times.inp", "report start", [](const Network& n) { return n.times.reportStart; }, 1815},
                      ValueCase{"times.inp", "start clock time", [](const Network& n) { return n.times.startClockTime; }, 48600},
                      ValueCase{"times.inp", "rule step", [](const Network& n) { return n.times.ruleStep; }, 60},
                      ValueCase{"times.inp", "statistic", [](const Network& n) { return n.times.statistic; }, 1}));

// A simple control on a node stores a grade, elevation included: 10 + 20 / 0.4333, about 56.16 ft.
// A rule premise stores the bare level or pressure, so 15.5 psi becomes about 35.77 ft with no
// elevation added. A timer counts from the start of the run (23400 s is 6.5 hours), whereas a
// clock time counts from midnight (69300 s is 19:15). Valve settings are converted from psi both
// in controls and in rule actions, but a pump's speed setting, 0.8, is a plain ratio.
INSTANTIATE_TEST_SUITE_P(
    Controls, FixtureValue,
    ::testing::Values(
        ValueCase{"controls.inp", "control count", [](const Network& n) { return n.controls.size(); }, 5},
        ValueCase{"controls.inp", "tank level control grade", [](const Network& n) { return n.controls[0].gradeFt; }, 22.5},
        ValueCase{"controls.inp", "lower-case keywords", [](const Network& n) { return static_cast<int>(n.controls[1].type); }, 1},
        ValueCase{"controls.inp", "pump closed setting", [](const Network& n) { return n.controls[1].setting; }, 0.0},
        ValueCase{"controls.inp", "timer seconds", [](const Network& n) { return n.controls[2].timeSec; }, 23400},
        ValueCase{"controls.inp", "timer type", [](const Network& n) { return static_cast<int>(n.controls[2].type); }, 2},
        ValueCase{"controls.inp", "clock time of day", [](const Network& n) { return n.controls[3].timeSec; }, 69300},
        ValueCase{"controls.inp", "valve setting ft", [](const Network& n) { return n.controls[3].setting; }, 25.0 / kPsiPerFt},
        ValueCase{"controls.inp", "junction pressure control grade", [](const Network& n) { return n.controls[4].gradeFt; }, 10.0 + 20.0 / kPsiPerFt},
        ValueCase{"controls.inp", "pump speed setting", [](const Network& n) { return n.controls[4].setting; }, 0.8},
        ValueCase{"controls.inp", "rule premises", [](const Network& n) { return n.rules.at(0).premises.size(); }, 3},
        ValueCase{"controls.inp", "premise tank level ft", [](const Network& n) { return n.rules[0].premises[0].value; }, 3.0},
        ValueCase{"controls.inp", "premise clock time s", [](const Network& n) { return n.rules[0].premises[1].value; }, 28800},
        ValueCase{"controls.inp", "premise OR logic", [](const Network& n) { return static_cast<int>(n.rules[0].premises[2].logic); }, 2},
        ValueCase{"controls.inp", "premise pressure ft", [](const Network& n) { return n.rules[0].premises[2].value; }, 15.5 / kPsiPerFt},
        ValueCase{"controls.inp", "premise relation <=", [](const Network& n) { return static_cast<int>(n.rules[0].premises[2].relation); }, 2},
        ValueCase{"controls.inp", "then actions", [](const Network& n) { return n.rules[0].thenActions.size(); }, 2},
        ValueCase{"controls.inp", "action valve setting ft", [](const Network& n) { return n.rules[0].thenActions[1].setting; }, 40.0 / kPsiPerFt},
        ValueCase{"controls.inp", "else action closes", [](const Network& n) { return static_cast<int>(n.rules[0].elseActions.at(0).status); }, 0},
        ValueCase{"controls.inp", "priority", [](const Network& n) { return n.rules[0].priority; }, 2.0}));

// 1-point curve: shutoff 133.334% of the design head, maximum flow twice the
// design flow; h = h0 - r q^n through (0,h0), (q1,h1), (2 q1, 0).
const double kOnePointN = std::log(1.33334 / 0.33334) / std::log(2.0);
// The head drop h0 - h is three times as large at twice the flow, and r q^n gives 2^n = 3, so n is
// about 1.585. The one-point exponent above follows the same way from a ratio of nearly 4 and
// comes to almost 2.
const double kThreePointN = std::log(3.0) / std::log(2.0);

// The pumps are picked by position, so their order in the fixture matters. The one-point shutoff
// is 1.33334 * 50 = 66.667 with a maximum flow of 2 * 100 = 200. The three-point coefficient
// solves r * 100^n = 20, a drop of 20 ft at a flow of 100. The last two rows check that a tank
// with a volume curve takes its volumes from that curve.
INSTANTIATE_TEST_SUITE_P(
    Curves, FixtureValue,
    ::testing::Values(
        ValueCase{"curves.inp", "1-point kind", [](const Network& n) { return static_cast<int>(n.pumps[0].curveKind); }, 1},
        ValueCase{"curves.inp", "1-point shutoff", [](const Network& n) { return n.pumps[0].shutoffHeadFt; }, 66.667},
        ValueCase{"curves.inp", "1-point exponent", [](const Network& n) { return n.pumps[0].curveN; }, kOnePointN},
        ValueCase{"curves.inp", "1-point max flow", [](const Network& n) { return n.pumps[0].maxFlowCfs; }, 200.0},
        ValueCase{"curves.inp", "3-point exponent", [](const Network& n) { return n.pumps[1].curveN; }, kThreePointN},
        ValueCase{"curves.inp", "3-point coefficient", [](const Network& n) { return n.pumps[1].curveR; }, 20.0 / std::pow(100.0, kThreePointN)},
        ValueCase{"curves.inp", "pump speed", [](const Network& n) { return n.pumps[1].initialSpeed; }, 1.2},
        ValueCase{"curves.inp", "custom kind", [](const Network& n) { return static_cast<int>(n.pumps[2].curveKind); }, 2},
        ValueCase{"curves.inp", "custom max flow", [](const Network& n) { return n.pumps[2].maxFlowCfs; }, 150.0},
        ValueCase{"curves.inp", "custom max head", [](const Network& n) { return n.pumps[2].maxHeadFt; }, 100.0},
        ValueCase{"curves.inp", "constant power kind", [](const Network& n) { return static_cast<int>(n.pumps[3].curveKind); }, 0},
        ValueCase{"curves.inp", "power hp", [](const Network& n) { return n.pumps[3].powerHp; }, 20.0},
        ValueCase{"curves.inp", "volume curve type", [](const Network& n) { return static_cast<int>(n.curves.at(n.curveIndex.at("VOL")).type); }, 0},
        ValueCase{"curves.inp", "curve tank initial volume", [](const Network& n) { return tank(n, "T1").initialVolumeFt3; }, 500.0},
        ValueCase{"curves.inp", "curve tank max volume", [](const Network& n) { return tank(n, "T1").maxVolumeFt3; }, 1000.0}));

// Entries for J1 replace the demand given with the junction, so two are left and not three. The
// second names no pattern and gets the default one, "1". J2 has no entry and keeps its 20. For J3,
// at(0) also requires that a demand of zero stays in the list as an entry.
INSTANTIATE_TEST_SUITE_P(
    Demands, FixtureValue,
    ::testing::Values(
        ValueCase{"demands.inp", "categories replace junction demand", [](const Network& n) { return n.nodes[node(n, "J1")].demands.size(); }, 2},
        ValueCase{"demands.inp", "first category base", [](const Network& n) { return n.nodes[node(n, "J1")].demands[0].baseCfs; }, 5.0},
        ValueCase{"demands.inp", "second category base", [](const Network& n) { return n.nodes[node(n, "J1")].demands[1].baseCfs; }, 7.0},
        ValueCase{"demands.inp", "named pattern", [](const Network& n) { return n.nodes[node(n, "J1")].demands[0].pattern; }, 2},
        ValueCase{"demands.inp", "default pattern \"1\"", [](const Network& n) { return n.nodes[node(n, "J1")].demands[1].pattern; }, 1},
        ValueCase{"demands.inp", "untouched junction demand", [](const Network& n) { return n.nodes[node(n, "J2")].demands[0].baseCfs; }, 20.0},
        ValueCase{"demands.inp", "zero demand replaces", [](const Network& n) { return n.nodes[node(n, "J3")].demands.at(0).baseCfs; }, 0.0}));

// Coefficients given for one pipe or tank are stored on that element, the global ones in
// reactions. P2 has a wall coefficient but no bulk coefficient of its own; bulkCoeffSet records
// that, since the number by itself could not tell "not given" from a given zero.
INSTANTIATE_TEST_SUITE_P(
    Quality, FixtureValue,
    ::testing::Values(
        ValueCase{"quality.inp", "chemical", [](const Network& n) { return static_cast<int>(n.options.qualityType); }, 1},
        ValueCase{"quality.inp", "initial quality", [](const Network& n) { return n.nodes[node(n, "R1")].initialQuality; }, 1.2},
        ValueCase{"quality.inp", "source type", [](const Network& n) { return static_cast<int>(n.nodes[node(n, "J1")].source.type); }, 1},
        ValueCase{"quality.inp", "source strength", [](const Network& n) { return n.nodes[node(n, "R1")].source.strength; }, 2.0},
        ValueCase{"quality.inp", "source pattern", [](const Network& n) { return n.nodes[node(n, "R1")].source.pattern; }, 1},
        ValueCase{"quality.inp", "bulk order", [](const Network& n) { return n.reactions.bulkOrder; }, 2.0},
        ValueCase{"quality.inp", "global wall", [](const Network& n) { return n.reactions.globalWall; }, -1.0},
        ValueCase{"quality.inp", "pipe bulk", [](const Network& n) { return n.links[link(n, "P1")].bulkCoeff; }, -0.2},
        ValueCase{"quality.inp", "pipe wall", [](const Network& n) { return n.links[link(n, "P2")].wallCoeff; }, -0.7},
        ValueCase{"quality.inp", "pipe without own bulk", [](const Network& n) { return n.links[link(n, "P2")].bulkCoeffSet; }, 0},
        ValueCase{"quality.inp", "tank bulk", [](const Network& n) { return tank(n, "T1").bulkCoeff; }, -0.3},
        ValueCase{"quality.inp", "limiting potential", [](const Network& n) { return n.reactions.limitingPotential; }, 4.0},
        ValueCase{"quality.inp", "roughness correlation", [](const Network& n) { return n.reactions.roughnessCorrelation; }, 0.1},
        ValueCase{"quality.inp", "mixing model", [](const Network& n) { return static_cast<int>(tank(n, "T1").mixModel); }, 1},
        ValueCase{"quality.inp", "mixing fraction", [](const Network& n) { return tank(n, "T1").mixFraction; }, 0.4}));

// Litres per minute in one cfs, and kPa in one ft of head. The latter is 6.895 kPa per psi times
// 0.4333 psi per ft times the specific gravity, about 3.286. The 1.1 must agree with the gravity
// in options.inp: if the fixture changes, this factor has to follow.
const double kLpm = 1699.0, kKpaPerFt = 6.895 * kPsiPerFt * 1.1;

// Tolerances are converted like other quantities: the head error 0.01 m is about 0.0328 ft, and
// the flow change 0.5 L/min about 0.000294 cfs. Viscosity and diffusivity are given as multiples
// of a base value, so 1.2 becomes 1.2 * 1.1e-5 ft2/s. The minimum pressure 5 kPa is about 1.52 ft.
// Accuracy, exponents and multipliers have no unit and stay as given. The trace node and the
// default pattern are stored as indexes, not as IDs.
INSTANTIATE_TEST_SUITE_P(
    Options, FixtureValue,
    ::testing::Values(
        ValueCase{"options.inp", "flow units", [](const Network& n) { return static_cast<int>(n.options.flowUnits); }, 6},
        ValueCase{"options.inp", "pressure units", [](const Network& n) { return static_cast<int>(n.options.pressureUnits); }, 1},
        ValueCase{"options.inp", "headloss", [](const Network& n) { return static_cast<int>(n.options.headloss); }, 2},
        ValueCase{"options.inp", "specific gravity", [](const Network& n) { return n.options.specificGravity; }, 1.1},
        ValueCase{"options.inp", "viscosity ft2/s", [](const Network& n) { return n.options.viscosity; }, 1.2 * 1.1e-5},
        ValueCase{"options.inp", "diffusivity ft2/s", [](const Network& n) { return n.options.diffusivity; }, 0.8 * 1.3e-8},
        ValueCase{"options.inp", "trials", [](const Network& n) { return n.options.maxTrials; }, 50},
        ValueCase{"options.inp", "accuracy", [](const Network& n) { return n.options.accuracy; }, 0.0001},
        ValueCase{"options.inp", "head error ft", [](const Network& n) { return n.options.headError; }, 0.01 / kMPerFt},
        ValueCase{"options.inp", "flow change cfs", [](const Network& n) { return n.options.flowChange; }, 0.5 / kLpm},
        ValueCase{"options.inp", "unbalanced continue", [](const Network& n) { return n.options.extraTrials; }, 7},
        ValueCase{"options.inp", "default pattern", [](const Network& n) { return n.options.defaultPattern; }, 1},
        ValueCase{"options.inp", "demand multiplier", [](const Network& n) { return n.options.demandMultiplier; }, 1.25},
        ValueCase{"options.inp", "emitter exponent", [](const Network& n) { return n.options.emitterExponent; }, 0.6},
        ValueCase{"options.inp", "checkfreq", [](const Network& n) { return n.options.checkFrequency; }, 3},
        ValueCase{"options.inp", "maxcheck", [](const Network& n) { return n.options.maxCheck; }, 12},
        ValueCase{"options.inp", "damplimit", [](const Network& n) { return n.options.dampLimit; }, 0.05},
        ValueCase{"options.inp", "demand model", [](const Network& n) { return static_cast<int>(n.options.demandModel); }, 1},
        ValueCase{"options.inp", "minimum pressure ft", [](const Network& n) { return n.options.minPressure; }, 5.0 / kKpaPerFt},
        ValueCase{"options.inp", "required pressure ft", [](const Network& n) { return n.options.requiredPressure; }, 20.0 / kKpaPerFt},
        ValueCase{"options.inp", "pressure exponent", [](const Network& n) { return n.options.pressureExponent; }, 0.6},
        ValueCase{"options.inp", "trace node", [](const Network& n) { return n.options.traceNode; }, 1},
        ValueCase{"options.inp", "quality tolerance", [](const Network& n) { return n.options.qualityTolerance; }, 0.02},
        ValueCase{"options.inp", "messages off", [](const Network& n) { return n.options.messages; }, 0},
        ValueCase{"options.inp", "status report", [](const Network& n) { return n.options.statusReport; }, 1}));

TEST(NodeOrder, JunctionsFirstThenTanksAndReservoirsInFileOrder) {
  Network net = load("units_us.inp");  // [RESERVOIRS] R1 comes before [TANKS] T1
  // Has to hold before the four nodes are indexed below.
  ASSERT_EQ(net.nodes.size(), 4u);
  EXPECT_EQ(net.nodes[0].id, "J1");
  EXPECT_EQ(net.nodes[1].id, "J2");
  EXPECT_EQ(net.nodes[2].id, "R1");
  EXPECT_EQ(net.nodes[3].id, "T1");
  // Junctions take the indexes 0 and 1, so an index below junctionCount() means a junction.
  EXPECT_EQ(net.junctionCount(), 2);
  EXPECT_EQ(net.links[3].id, "V1");  // pipes, then valves, in file order
  // Link and valve refer to each other by index, and both directions must agree: link 3 is valve
  // 0, and valve 0 is link 3.
  EXPECT_EQ(net.links[3].valve, 0);
  EXPECT_EQ(net.valves[0].link, 3);
}

TEST(NodeTypes, TheNumberOfValuesDecidesBetweenTankAndReservoir) {
  // As EPANET reads them: ID and head (and pattern) make a reservoir even in
  // [TANKS]; full tank data makes a tank even in [RESERVOIRS]; a junction
  // given by its ID alone lies at elevation 0.
  Network net;
  // T2 has full tank data but stands under [RESERVOIRS], and R3 has only a head but stands under
  // [TANKS]. No options are given, so lengths are in feet and reach the model unchanged.
  const char* text =
      "[JUNCTIONS]\nJ1 10 1\nJ2\n[RESERVOIRS]\nR1 100\nT2 10 5 1 10 20\n[TANKS]\nR3 90\n"
      "[PIPES]\nP1 R1 J1 100 10 100\nP2 J1 T2 100 10 100\nP3 J1 R3 100 10 100\nP4 J1 J2 100 10 100\n";
  ASSERT_EQ(parseInput(text, net).code, 0);
  EXPECT_EQ(net.nodes[node(net, "T2")].type, NodeType::Tank);
  EXPECT_EQ(net.nodes[node(net, "R3")].type, NodeType::Reservoir);
  EXPECT_NEAR(tank(net, "R3").initialHeadFt, 90.0, 1e-12);
  // Elevation 10 plus initial level 5. For the reservoir above, the single value is the head
  // itself.
  EXPECT_NEAR(tank(net, "T2").initialHeadFt, 15.0, 1e-12);
  EXPECT_EQ(net.nodes[node(net, "J2")].elevationFt, 0.0);
}

// Quality option variants on a tiny network given inline.
struct QualityOptionCase {
  const char* line;
  QualityType type;
  // Null here or in units means that the text is not compared, not that it must be empty.
  const char* name;
  const char* units;
};

// Test names show the case, not its bytes.
inline void PrintTo(const QualityOptionCase& c, std::ostream* os) { *os << c.line; }

class QualityOption : public ::testing::TestWithParam<QualityOptionCase> {};

TEST_P(QualityOption, SetsTypeNameAndUnits) {
  const QualityOptionCase& c = GetParam();
  // The option goes in as the last line, without a line end, so the reader must also take a final
  // line that is not closed. R1 is defined ahead of it because the TRACE row names that node.
  std::string text = "[JUNCTIONS]\nJ1 0 1\n[RESERVOIRS]\nR1 10\n[PIPES]\nP1 R1 J1 10 10 100\n[TIMES]\nDURATION 1\n[OPTIONS]\n";
  text += c.line;
  Network net;
  ASSERT_EQ(parseInput(text, net).code, 0) << c.line;
  EXPECT_EQ(net.options.qualityType, c.type) << c.line;
  // A null pointer must not reach the string comparison.
  if (c.name) {
    EXPECT_EQ(net.options.chemicalName, c.name);
  }
  if (c.units) {
    EXPECT_EQ(net.options.chemicalUnits, c.units);
  }
}

// A word that is not one of the known types, here Fluoride, selects Chemical and becomes the
// chemical's name with its case kept. The lower-case row shows that the keywords themselves match
// in any case.
INSTANTIATE_TEST_SUITE_P(Variants, QualityOption,
                         ::testing::Values(QualityOptionCase{"QUALITY NONE", QualityType::None, nullptr, nullptr},
                                           QualityOptionCase{"QUALITY AGE", QualityType::Age, nullptr, nullptr},
                                           QualityOptionCase{"QUALITY Fluoride ug/L", QualityType::Chemical, "Fluoride", "ug/L"},
                                           QualityOptionCase{"quality chemical", QualityType::Chemical, nullptr, nullptr},
                                           QualityOptionCase{"QUALITY TRACE R1", QualityType::Trace, nullptr, nullptr}));

TEST(QualityOption, KeptWhenTheDurationIsZero) {
  Network net;
  // There is no [TIMES] section here, which leaves the duration at zero, unlike the text of the
  // test above.
  std::string text = "[JUNCTIONS]\nJ1 0 1\n[RESERVOIRS]\nR1 10\n[PIPES]\nP1 R1 J1 10 10 100\n[OPTIONS]\nQUALITY AGE\n";
  ASSERT_EQ(parseInput(text, net).code, 0);
  EXPECT_EQ(net.options.qualityType, QualityType::Age);  // a caller may still set a duration
}

// Pressure units: as the file gives them, whatever the flow units, else psi
// for US flow units and metres for SI; psi, kPa and bar scale with the
// specific gravity, metres and feet do not. Seen through the minimum
// pressure of pressure-driven demands, kept in ft of head.
struct PressureUnitsCase {
  // One or more option lines divided by line ends, with none after the last; the test adds that
  // one.
  const char* lines;
  PressureUnits units;
  // Feet of head in one pressure unit, already adjusted for the specific gravity where the unit
  // depends on it.
  double feetPerUnit;
};

// GoogleTest finds this overload through the namespace of the struct, so it must stay beside it;
// without it the row would be printed as raw bytes.
inline void PrintTo(const PressureUnitsCase& c, std::ostream* os) { *os << c.lines; }

class PressureUnitsOption : public ::testing::TestWithParam<PressureUnitsCase> {};

TEST_P(PressureUnitsOption, SetsUnitsAndConversion) {
  const PressureUnitsCase& c = GetParam();
  std::string text = "[JUNCTIONS]\nJ1 0 1\n[RESERVOIRS]\nR1 10\n[PIPES]\nP1 R1 J1 10 10 100\n[OPTIONS]\n";
  text += c.lines;
  // The required pressure must lie clearly above the minimum, or the reader refuses the pair with
  // error 208; 10 and 40 are far enough apart in each unit.
  text += "\nDEMAND MODEL PDA\nMINIMUM PRESSURE 10\nREQUIRED PRESSURE 40\n";
  Network net;
  ASSERT_EQ(parseInput(text, net).code, 0) << c.lines;
  EXPECT_EQ(net.options.pressureUnits, c.units) << c.lines;
  // With psi the 10 becomes about 23.08 ft, with metres about 32.81 ft, and with feet it stays 10.
  EXPECT_NEAR(net.options.minPressure, 10.0 * c.feetPerUnit, 1e-9) << c.lines;
}

INSTANTIATE_TEST_SUITE_P(
    Variants, PressureUnitsOption,
    ::testing::Values(PressureUnitsCase{"UNITS GPM", PressureUnits::Psi, 1.0 / kPsiPerFt},
                      PressureUnitsCase{"UNITS LPS", PressureUnits::Meters, 1.0 / kMPerFt},
                      PressureUnitsCase{"UNITS GPM\nPRESSURE METERS", PressureUnits::Meters, 1.0 / kMPerFt},
                      PressureUnitsCase{"PRESSURE PSI\nUNITS CMH", PressureUnits::Psi, 1.0 / kPsiPerFt},
                      PressureUnitsCase{"UNITS LPS\nPRESSURE BAR\nSPECIFIC GRAVITY 1.2", PressureUnits::Bar,
                                        1.0 / (0.068948 * kPsiPerFt * 1.2)},
                      PressureUnitsCase{"UNITS CFS\nPRESSURE KPA\nSPECIFIC GRAVITY 0.9", PressureUnits::Kpa,
                                        1.0 / (6.895 * kPsiPerFt * 0.9)},
                      PressureUnitsCase{"UNITS GPM\nPRESSURE METERS\nSPECIFIC GRAVITY 0.9", PressureUnits::Meters,
                                        1.0 / kMPerFt},
                      PressureUnitsCase{"UNITS MLD\nPRESSURE FEET\nSPECIFIC GRAVITY 0.9", PressureUnits::Feet, 1.0}));

}  // namespace
}  // namespace engine
