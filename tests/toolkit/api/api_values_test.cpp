// Property getters and setters of the toolkit API in the network's user
// units, demand categories, patterns, time parameters, options and the
// quality type.
#include <cmath>

#include "api_test_support.h"

namespace {

// One row of the round-trip test. newValue has to differ from fileValue, or a setter that did
// nothing would still pass.
struct PropertyCase {
  const char* fixture;
  // Picks the node or the link calls for both lookup and access. It is needed beside the property
  // code because EPANET numbers node and link properties separately, so the same number can mean
  // either.
  bool isNode;
  const char* id;
  int property;
  float fileValue;  // as read from the file, in its units
  float newValue;   // set, then read back
};

// Test names show the case, not its bytes.
inline void PrintTo(const PropertyCase& c, std::ostream* os) { *os << c.fixture << " " << c.id << " property " << c.property; }

class Property : public ::testing::TestWithParam<PropertyCase> {};

// Reads the property as loaded, sets it, and reads it again through the same getter, so a unit
// conversion missing on one side shows up as a mismatch. Every case opens its own network, so a
// value set here does not carry over to another row.
TEST_P(Property, ReadsFileValueAndRoundTripsInUserUnits) {
  const PropertyCase& c = GetParam();
  OpenNetwork net(c.fixture, "property");
  ASSERT_EQ(net.code, 0);
  const int index = c.isNode ? nodeIndex(c.id) : linkIndex(c.id);
  float v = -1.0f;
  // Writes into v by reference, so each later check sees the result of the latest call.
  auto get = [&] { return c.isNode ? ENgetnodevalue(index, c.property, &v) : ENgetlinkvalue(index, c.property, &v); };
  ASSERT_EQ(get(), 0);
  // The tolerance is relative with a floor of 1e-5: a length of 1000 may be off by 0.01, a
  // roughness of 0.5 by 0.00001. fabs keeps it positive for the negative reaction coefficients.
  EXPECT_NEAR(v, c.fileValue, 1e-5 * std::max(1.0f, std::fabs(c.fileValue))) << c.id << " property " << c.property;
  ASSERT_EQ(c.isNode ? ENsetnodevalue(index, c.property, c.newValue) : ENsetlinkvalue(index, c.property, c.newValue), 0);
  ASSERT_EQ(get(), 0);
  EXPECT_NEAR(v, c.newValue, 1e-5 * std::max(1.0f, std::fabs(c.newValue))) << c.id << " property " << c.property;
}

// New values must also pass the engine's own checks against the rest of the fixture: T1's new
// level of 12 stays below its maximum of 20, and its new maximum of 25 stays above its level of
// 10. Pattern 0 means that the junction names no pattern.
INSTANTIATE_TEST_SUITE_P(
    UsAndSiUnits, Property,
    ::testing::Values(PropertyCase{"input/units_us.inp", true, "J1", EN_ELEVATION, 100.0f, 110.0f},
                      PropertyCase{"input/units_us.inp", true, "J1", EN_BASEDEMAND, 50.0f, 75.0f},
                      PropertyCase{"input/units_us.inp", true, "J1", EN_PATTERN, 1.0f, 0.0f},
                      PropertyCase{"input/units_us.inp", true, "J2", EN_EMITTER, 2.0f, 3.5f},
                      PropertyCase{"input/units_us.inp", true, "T1", EN_TANKLEVEL, 10.0f, 12.0f},
                      PropertyCase{"input/units_us.inp", true, "T1", EN_TANKDIAM, 40.0f, 50.0f},
                      PropertyCase{"input/units_us.inp", true, "T1", EN_MAXLEVEL, 20.0f, 25.0f},
                      PropertyCase{"input/units_us.inp", true, "R1", EN_ELEVATION, 200.0f, 210.0f},
                      PropertyCase{"input/units_us.inp", false, "P1", EN_DIAMETER, 12.0f, 10.0f},
                      PropertyCase{"input/units_us.inp", false, "P1", EN_LENGTH, 1000.0f, 1500.0f},
                      PropertyCase{"input/units_us.inp", false, "P1", EN_ROUGHNESS, 100.0f, 120.0f},
                      PropertyCase{"input/units_us.inp", false, "P1", EN_MINORLOSS, 0.5f, 0.8f},
                      PropertyCase{"input/units_us.inp", false, "V1", EN_INITSETTING, 40.0f, 45.0f},
                      PropertyCase{"input/units_si.inp", true, "J1", EN_ELEVATION, 30.0f, 35.0f},
                      PropertyCase{"input/units_si.inp", true, "J1", EN_BASEDEMAND, 10.0f, 12.5f},
                      PropertyCase{"input/units_si.inp", false, "P1", EN_DIAMETER, 250.0f, 300.0f},
                      PropertyCase{"input/units_si.inp", false, "P1", EN_LENGTH, 300.0f, 320.0f},
                      PropertyCase{"input/units_si.inp", false, "P1", EN_ROUGHNESS, 0.5f, 0.25f},
                      PropertyCase{"input/units_si.inp", false, "P2", EN_INITSTATUS, 0.0f, 1.0f},
                      PropertyCase{"input/units_si.inp", false, "V1", EN_INITSETTING, 5.0f, 7.0f},
                      PropertyCase{"input/quality.inp", true, "J1", EN_INITQUAL, 0.5f, 0.7f},
                      PropertyCase{"input/quality.inp", true, "R1", EN_SOURCEQUAL, 2.0f, 3.0f},
                      PropertyCase{"input/quality.inp", true, "J1", EN_SOURCETYPE, 1.0f, 2.0f},
                      PropertyCase{"input/quality.inp", true, "T1", EN_MIXFRACTION, 0.4f, 0.6f},
                      PropertyCase{"input/quality.inp", false, "P1", EN_KBULK, -0.2f, -0.4f},
                      PropertyCase{"input/quality.inp", false, "P2", EN_KWALL, -0.7f, -0.9f}));

// Volumes are not stored in the test but worked out as area times level, so they must move when
// the level is set. The refused calls in the middle come before the last change, which must still
// succeed.
TEST(Property, TankVolumesFollowLevels) {
  OpenNetwork net("input/units_us.inp", "tank_volumes");
  ASSERT_EQ(net.code, 0);
  const int tank = nodeIndex("T1");
  // T1 is 40 ft across, so the area is about 1256.64 square feet: level 10 gives about 12566.4
  // cubic feet and the maximum level 20 about 25132.7. The tolerance of 1e-3 just covers float
  // rounding at the larger volume, where half a step is about 0.00098.
  const double area = 3.14159265358979 * 40.0 * 40.0 / 4.0;
  float v = 0.0f;
  ASSERT_EQ(ENgetnodevalue(tank, EN_INITVOLUME, &v), 0);
  EXPECT_NEAR(v, 10.0 * area, 1e-3);
  ASSERT_EQ(ENgetnodevalue(tank, EN_MAXVOLUME, &v), 0);
  EXPECT_NEAR(v, 20.0 * area, 1e-3);
  EXPECT_EQ(ENsetnodevalue(tank, EN_TANKLEVEL, 25.0f), 225);  // above the maximum level
  // 10 is a legal diameter, so this refusal comes from J1 being a junction. The next call has both
  // faults and shows which one is reported.
  EXPECT_EQ(ENsetnodevalue(nodeIndex("J1"), EN_TANKDIAM, 10.0f), 263);
  EXPECT_EQ(ENsetnodevalue(nodeIndex("J1"), EN_TANKDIAM, -1.0f), 209);  // the value is checked first
  EXPECT_EQ(ENsetnodevalue(tank, EN_TANKLEVEL, 15.0f), 0);
  ASSERT_EQ(ENgetnodevalue(tank, EN_INITVOLUME, &v), 0);
  EXPECT_NEAR(v, 15.0 * area, 1e-3);
}

// Categories are numbered from 1. J1 has two, with base demands 5 and 7; the plain node properties
// must agree with category 1, while the demand calls reach each category by number.
TEST(Demands, CategoriesAndDefaultPattern) {
  OpenNetwork net("input/demands.inp", "demands");
  ASSERT_EQ(net.code, 0);
  const int j1 = nodeIndex("J1");
  int n = 0, pattern = -1;
  float base = 0.0f;
  EXPECT_EQ(ENgetnumdemands(j1, &n), 0);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(ENgetnodevalue(j1, EN_BASEDEMAND, &base), 0);
  EXPECT_EQ(base, 5.0f);  // the first category
  EXPECT_EQ(ENgetbasedemand(j1, 2, &base), 0);
  EXPECT_EQ(base, 7.0f);
  EXPECT_EQ(ENgetdemandpattern(j1, 1, &pattern), 0);
  EXPECT_EQ(pattern, 2);
  // The node property returns the pattern index as a float, and it must match the index that
  // ENgetdemandpattern gave for category 1.
  EXPECT_EQ(ENgetnodevalue(j1, EN_PATTERN, &base), 0);
  EXPECT_EQ(base, 2.0f);
  EXPECT_EQ(ENgetnodevalue(nodeIndex("J3"), EN_PATTERN, &base), 0);
  EXPECT_EQ(base, 0.0f);  // follows the default pattern, names none
  EXPECT_EQ(ENsetbasedemand(j1, 2, 9.0f), 0);
  EXPECT_EQ(ENgetbasedemand(j1, 2, &base), 0);
  EXPECT_EQ(base, 9.0f);
}

TEST(Patterns, AddSetAndRead) {
  OpenNetwork net("input/demands.inp", "patterns");
  ASSERT_EQ(net.code, 0);
  ASSERT_EQ(ENaddpattern("Contam"), 0);
  // A duplicate ID and an ID with a space are refused with different codes. The count of 3 further
  // down shows that neither attempt added a pattern.
  EXPECT_EQ(ENaddpattern("Contam"), 215);
  EXPECT_EQ(ENaddpattern("has space"), 252);
  int index = 0, count = 0, len = 0;
  ASSERT_EQ(ENgetpatternindex("Contam", &index), 0);
  // The fixture already holds two patterns, so the new one is appended as number 3.
  EXPECT_EQ(index, 3);
  EXPECT_EQ(ENgetcount(EN_PATCOUNT, &count), 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(ENgetpatternlen(index, &len), 0);
  EXPECT_EQ(len, 1);  // a new pattern holds one factor of 1
  float factors[24] = {};
  // The array counts from 0 but pattern periods count from 1, so these ones land in periods 3 to
  // 8. Period 3 is read back below because its neighbour, period 2, holds 0 and would expose a
  // shift by one.
  for (int h = 2; h < 8; ++h) factors[h] = 1.0f;
  // Replaces the whole pattern, length included: one factor becomes 24.
  ASSERT_EQ(ENsetpattern(index, factors, 24), 0);
  EXPECT_EQ(ENgetpatternlen(index, &len), 0);
  EXPECT_EQ(len, 24);
  float v = -1.0f;
  EXPECT_EQ(ENgetpatternvalue(index, 3, &v), 0);
  EXPECT_EQ(v, 1.0f);
  EXPECT_EQ(ENsetpatternvalue(index, 3, 0.5f), 0);
  EXPECT_EQ(ENgetpatternvalue(index, 3, &v), 0);
  EXPECT_EQ(v, 0.5f);
  // One past the last of the 24 periods.
  EXPECT_EQ(ENgetpatternvalue(index, 25, &v), 251);
  EXPECT_EQ(ENsetpattern(9, factors, 24), 205);
  EXPECT_EQ(ENsetpattern(index, factors, 0), 202);
  // Room for EPANET's longest ID, 31 characters, and the terminator.
  char id[32];
  EXPECT_EQ(ENgetpatternid(index, id), 0);
  EXPECT_STREQ(id, "Contam");
}

TEST(TimeParameters, ReadAndSet) {
  OpenNetwork net("input/times.inp", "times");
  ASSERT_EQ(net.code, 0);
  // Indexed by the time parameter code itself, so the order must follow the codes from
  // EN_DURATION, which is 0, to EN_STATISTIC. The values are seconds, such as 172800 for 48 hours,
  // except the last, which is a statistic type.
  const long expected[] = {172800, 1800, 300, 7200, 5400, 3600, 1815, 60, 1};
  long t = 0;
  for (int code = EN_DURATION; code <= EN_STATISTIC; ++code) {
    EXPECT_EQ(ENgettimeparam(code, &t), 0);
    EXPECT_EQ(t, expected[code]) << "time parameter " << code;
  }
  EXPECT_EQ(ENgettimeparam(EN_STARTTIME, &t), 0);
  // 13:30 as seconds after midnight.
  EXPECT_EQ(t, 48600);
  EXPECT_EQ(ENsettimeparam(EN_DURATION, 24 * 3600), 0);
  EXPECT_EQ(ENgettimeparam(EN_DURATION, &t), 0);
  EXPECT_EQ(t, 86400);
  EXPECT_EQ(ENsettimeparam(EN_HYDSTEP, 0), 213);
  EXPECT_EQ(ENsettimeparam(EN_DURATION, -1), 213);
  EXPECT_EQ(ENsettimeparam(EN_STATISTIC, 5), 213);
  // The call succeeds but stores less than was asked: the smallest of 9000, the pattern step 7200
  // and the report step 3600.
  EXPECT_EQ(ENsettimeparam(EN_HYDSTEP, 9000), 0);  // held at the pattern and report steps
  EXPECT_EQ(ENgettimeparam(EN_HYDSTEP, &t), 0);
  EXPECT_EQ(t, 3600);
}

TEST(Options, ReadAndSet) {
  OpenNetwork net("input/options.inp", "options");
  ASSERT_EQ(net.code, 0);
  // Options share one float getter, so whole-number settings such as the trial count are compared
  // as floats too.
  const struct {
    int code;
    float value;
  } rows[] = {{EN_TRIALS, 50},      {EN_ACCURACY, 0.0001f}, {EN_TOLERANCE, 0.02f}, {EN_EMITEXPON, 0.6f},
              {EN_DEMANDMULT, 1.25f}, {EN_HEADERROR, 0.01f}, {EN_FLOWCHANGE, 0.5f}, {EN_HEADLOSSFORM, 2},
              {EN_SP_GRAVITY, 1.1f}, {EN_SP_VISCOS, 1.2f},  {EN_UNBALANCED, 7},    {EN_CHECKFREQ, 3},
              {EN_MAXCHECK, 12},     {EN_DAMPLIMIT, 0.05f}, {EN_SP_DIFFUS, 0.8f}};
  float v = 0.0f;
  for (const auto& r : rows) {
    EXPECT_EQ(ENgetoption(r.code, &v), 0);
    EXPECT_NEAR(v, r.value, 1e-5 * std::max(1.0f, r.value)) << "option " << r.code;
  }
  EXPECT_EQ(ENsetoption(EN_DEMANDMULT, 2.0f), 0);
  EXPECT_EQ(ENgetoption(EN_DEMANDMULT, &v), 0);
  EXPECT_EQ(v, 2.0f);
  EXPECT_EQ(ENsetoption(EN_TRIALS, 0.0f), 213);
  // The default pattern is set by index. Index 1 exists in this fixture, and index 2 below is
  // refused as an undefined pattern.
  EXPECT_EQ(ENsetoption(EN_DEMANDPATTERN, 1.0f), 0);
  EXPECT_EQ(ENgetoption(EN_DEMANDPATTERN, &v), 0);
  EXPECT_EQ(v, 1.0f);
  EXPECT_EQ(ENsetoption(EN_DEMANDPATTERN, 2.0f), 205);
  EXPECT_EQ(ENsetoption(99, 1.0f), 251);
  int units = 0;
  EXPECT_EQ(ENgetflowunits(&units), 0);
  EXPECT_EQ(units, EN_LPM);
}

TEST(QualityType, SetAndGet) {
  OpenNetwork net("input/quality.inp", "quality_type");
  ASSERT_EQ(net.code, 0);
  int type = -1, trace = -1;
  EXPECT_EQ(ENgetqualtype(&type, &trace), 0);
  EXPECT_EQ(type, EN_CHEM);
  EXPECT_EQ(trace, 0);
  // The traced node is given by ID but read back as an index.
  EXPECT_EQ(ENsetqualtype(EN_TRACE, "", "", "R1"), 0);
  EXPECT_EQ(ENgetqualtype(&type, &trace), 0);
  EXPECT_EQ(type, EN_TRACE);
  EXPECT_EQ(trace, nodeIndex("R1"));
  EXPECT_EQ(ENsetqualtype(EN_CHEM, "Contaminant", "mg/L", ""), 0);
  EXPECT_EQ(ENgetqualtype(&type, &trace), 0);
  EXPECT_EQ(type, EN_CHEM);
  // Leaving trace mode must also clear the traced node, or the index of R1 would still be returned
  // here.
  EXPECT_EQ(trace, 0);
}

}  // namespace

// Link and node values of EPANET 2.3's later codes on a network without
// leakage or positional valves: a valve's type, no leak, no curve; any link's
// solver status; no source mass where there is no source.
TEST(LaterCodes, ReadAsEpanet235ReadsThem) {
  OpenNetwork net("reference/valve_gpv.inp", "later_codes");
  ASSERT_EQ(net.code, 0);
  const int valve = linkIndex("V1"), pipe = linkIndex("P1");
  float v = -1.0f;
  ASSERT_EQ(ENgetlinkvalue(valve, EN_VALVE_TYPE, &v), 0);
  EXPECT_EQ(v, static_cast<float>(EN_GPV));
  ASSERT_EQ(ENgetlinkvalue(pipe, EN_VALVE_TYPE, &v), 0);
  EXPECT_EQ(v, 0.0f);
  for (int code : {EN_PCV_CURVE, EN_LEAK_AREA, EN_LEAK_EXPAN, EN_LINK_LEAKAGE}) {
    // Reset before each read, so a getter that returned 0 without writing a value would fail the
    // check.
    v = -1.0f;
    ASSERT_EQ(ENgetlinkvalue(pipe, code, &v), 0) << code;
    EXPECT_EQ(v, 0.0f) << code;
  }
  EXPECT_EQ(ENgetlinkvalue(pipe, 30, &v), 251);
  // A junction without a source gives an error here, not a mass of 0.
  EXPECT_EQ(ENgetnodevalue(nodeIndex("J1"), EN_SOURCEMASS, &v), 240);
  ASSERT_EQ(ENopenH(), 0);
  ASSERT_EQ(ENinitH(0), 0);
  long t = 0;
  // Codes below 100 are warnings, which still leave a solution to read.
  ASSERT_LT(ENrunH(&t), 100);
  // Read between the run and ENcloseH, while the solver's result for the link still stands. The
  // code is accepted for a pipe as well, despite its name.
  ASSERT_EQ(ENgetlinkvalue(pipe, EN_PUMP_STATE, &v), 0);
  EXPECT_EQ(v, 3.0f);  // open
  ENcloseH();
}
