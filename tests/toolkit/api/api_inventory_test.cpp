// Opening networks, the inventory getters, simple controls, error codes
// and texts of the toolkit API.
#include <algorithm>
#include <cmath>
#include <functional>

#include "api_test_support.h"

namespace {

// Calls a broad set of functions with valid-looking arguments while no network is open; each must
// return 102 before it looks at anything else.
TEST(NotOpen, EveryCallReturnsItsPublishedCode) {
  // The toolkit holds one network for the whole process, so one left open by an earlier test has
  // to go first.
  ENclose();
  int i = 0;
  float f = 0.0f;
  long t = 0;
  char id[32];
  const struct {
    const char* call;
    // std::function lets lambdas of different types share one table; they write to the locals
    // above by reference.
    std::function<int()> run;
  } calls[] = {
      {"ENgetcount", [&] { return ENgetcount(EN_NODECOUNT, &i); }},
      {"ENgetnodeid", [&] { return ENgetnodeid(1, id); }},
      {"ENgetlinkid", [&] { return ENgetlinkid(1, id); }},
      {"ENgetlinktype", [&] { return ENgetlinktype(1, &i); }},
      {"ENgetnodevalue", [&] { return ENgetnodevalue(1, EN_BASEDEMAND, &f); }},
      {"ENsetnodevalue", [&] { return ENsetnodevalue(1, EN_BASEDEMAND, 1.0f); }},
      {"ENgetlinkvalue", [&] { return ENgetlinkvalue(1, EN_FLOW, &f); }},
      {"ENsetlinkvalue", [&] { return ENsetlinkvalue(1, EN_STATUS, 0.0f); }},
      {"ENsettimeparam", [&] { return ENsettimeparam(EN_DURATION, 3600); }},
      {"ENgettimeparam", [&] { return ENgettimeparam(EN_DURATION, &t); }},
      {"ENgetflowunits", [&] { return ENgetflowunits(&i); }},
      {"ENgetcontrol", [&] { return ENgetcontrol(1, &i, &i, &f, &i, &f); }},
      {"ENaddpattern", [&] { return ENaddpattern("P"); }},
      {"ENsetqualtype", [&] { return ENsetqualtype(EN_CHEM, "C", "mg/L", ""); }},
      {"ENopenH", [&] { return ENopenH(); }},
      {"ENinitH", [&] { return ENinitH(0); }},
      {"ENrunH", [&] { return ENrunH(&t); }},
      {"ENnextH", [&] { return ENnextH(&t); }},
      {"ENcloseH", [&] { return ENcloseH(); }},
      {"ENopenQ", [&] { return ENopenQ(); }},
      {"ENrunQ", [&] { return ENrunQ(&t); }},
      {"ENsolveH", [&] { return ENsolveH(); }},
  };
  for (const auto& c : calls) EXPECT_EQ(c.run(), 102) << c.call;
  // Closing with nothing open is no error, however often it is repeated.
  EXPECT_EQ(ENclose(), 0);
  EXPECT_EQ(ENclose(), 0);
}

// The network is open but neither solver is, so the codes differ from the 102 above: 103 for
// hydraulic calls and 105 for quality calls.
TEST(SolversNotOpen, HydraulicAndQualityCallsNeedTheirSolver) {
  OpenNetwork net("input/controls.inp", "solvers_not_open");
  ASSERT_EQ(net.code, 0);
  long t = 0;
  EXPECT_EQ(ENinitH(0), 103);
  EXPECT_EQ(ENrunH(&t), 103);
  EXPECT_EQ(ENnextH(&t), 103);
  EXPECT_EQ(ENinitQ(0), 105);
  EXPECT_EQ(ENrunQ(&t), 105);
  EXPECT_EQ(ENnextQ(&t), 105);
  EXPECT_EQ(ENstepQ(&t), 105);
  EXPECT_EQ(ENopenQ(), 104);  // no saved hydraulics
}

TEST(Open, FileErrors) {
  const std::string report = reportPath("file_errors");
  // Each call spoils one thing: a missing input gives 302, a report in a folder that does not
  // exist 303, and one path used for two files 301.
  EXPECT_EQ(ENopen("/nonexistent/net.inp", report.c_str(), ""), 302);
  EXPECT_EQ(ENopen(fixture("input/demands.inp").c_str(), "/nonexistent/dir/r.rpt", ""), 303);
  // The input is named as its own report. The clash has to be found before the report is opened
  // for writing, which would empty the fixture.
  EXPECT_EQ(ENopen(fixture("input/demands.inp").c_str(), fixture("input/demands.inp").c_str(), ""), 301);
  EXPECT_EQ(ENopen(fixture("input/demands.inp").c_str(), report.c_str(), report.c_str()), 301);
  ENclose();
}

TEST(Open, InputErrorsGo200AndToTheReport) {
  const std::string report = reportPath("bad_syntax");
  EXPECT_EQ(ENopen(fixture("api/unknown_section.inp").c_str(), report.c_str(), ""), 200);
  int n = -1;
  EXPECT_EQ(ENgetcount(EN_NODECOUNT, &n), 102);  // nothing half-read is left open
  // Closing comes before reading the report, so that its text is complete on disk.
  EXPECT_EQ(ENclose(), 0);
  const std::string text = readText(report);
  EXPECT_NE(text.find("  Error 299: invalid section keyword [FOO]: section contents ignored.\n  [FOO]\n\n"), std::string::npos)
      << text;
  // The report ends on that line, without a line end, as EPANET's does.
  const std::string last = "\n  Error 200: one or more errors in input file";
  // The sizes are unsigned: with a shorter text the subtraction below would wrap around and substr
  // would throw.
  ASSERT_GE(text.size(), last.size());
  EXPECT_EQ(text.substr(text.size() - last.size()), last) << text;
}

TEST(Open, WritesTheInputSummaryUnlessSwitchedOff) {
  {
    // The block ends the first network's scope before the second one is opened.
    OpenNetwork net("input/options.inp", "summary");
    ASSERT_EQ(net.code, 0);
    ENclose();
    const std::string text = readText(net.report);
    // Each fragment is searched for on its own, so their order in the report is not checked. The
    // spaces and dots are part of the expected layout.
    for (const char* line : {"  Every [OPTIONS] item with a value other than its default, and [REPORT]\n   \n",
                             "      Number of Junctions................ 1\n", "      Headloss Formula .................. Chezy-Manning\n",
                             "      Flow Change Limit ................. 0.500000 Lpm\n",
                             "      Quality Analysis .................. Trace From Node R1\n",
                             "      Total Duration .................... 6.00 hrs\n", "         No Links\n   "})
      EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
  OpenNetwork quiet("api/static_si.inp", "no_summary");  // [REPORT] SUMMARY NO
  ASSERT_EQ(quiet.code, 0);
  ENclose();
  EXPECT_EQ(readText(quiet.report).find("Number of Junctions"), std::string::npos);
}

TEST(Inventory, CountsIdsTypesAndEnds) {
  OpenNetwork net("input/controls.inp", "inventory");
  ASSERT_EQ(net.code, 0);
  int n = 0;
  // Indexed by the count code itself, which works because the codes run from EN_NODECOUNT = 0 to
  // EN_RULECOUNT = 6. The two tanks are R1 and T1, since reservoirs are counted with them.
  const int expected[] = {4, 2, 4, 0, 0, 5, 1};  // nodes, tanks, links, patterns, curves, controls, rules
  for (int code = EN_NODECOUNT; code <= EN_RULECOUNT; ++code) {
    EXPECT_EQ(ENgetcount(code, &n), 0);
    EXPECT_EQ(n, expected[code]) << "count code " << code;
  }
  // One past the last count code.
  EXPECT_EQ(ENgetcount(7, &n), 251);
  char id[32];
  const char* nodes[] = {"J1", "J2", "R1", "T1"};
  const int nodeTypes[] = {EN_JUNCTION, EN_JUNCTION, EN_RESERVOIR, EN_TANK};
  // Toolkit indices start at 1 and the expected arrays at 0, hence i - 1.
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(ENgetnodeid(i, id), 0);
    EXPECT_STREQ(id, nodes[i - 1]);
    EXPECT_EQ(ENgetnodetype(i, &n), 0);
    EXPECT_EQ(n, nodeTypes[i - 1]);
  }
  const char* links[] = {"P1", "P2", "PU1", "V1"};
  const int linkTypes[] = {EN_PIPE, EN_PIPE, EN_PUMP, EN_PRV};
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(ENgetlinkid(i, id), 0);
    EXPECT_STREQ(id, links[i - 1]);
    EXPECT_EQ(ENgetlinktype(i, &n), 0);
    EXPECT_EQ(n, linkTypes[i - 1]);
  }
  int a = 0, b = 0;
  // Start node first, then end node; a reader that swapped them would fail the next two checks.
  EXPECT_EQ(ENgetlinknodes(linkIndex("V1"), &a, &b), 0);
  EXPECT_EQ(a, nodeIndex("J2"));
  EXPECT_EQ(b, nodeIndex("J1"));
  EXPECT_EQ(ENgetflowunits(&n), 0);
  EXPECT_EQ(n, EN_GPM);
}

// One expected control. Link and node are given by ID and turned into indices only when compared,
// so the table does not depend on the order of the network's elements.
struct ControlRow {
  int type;
  const char* link;
  float setting;
  const char* node;  // nullptr: none
  float level;       // level (tank: length, junction: pressure) or time in s
};

TEST(Inventory, ControlsInUserUnits) {
  OpenNetwork net("input/controls.inp", "controls");
  ASSERT_EQ(net.code, 0);
  // Times are in seconds: 23400 is 6.5 hours after the start, and 69300 is 19.25 hours, a clock
  // time of 19:15.
  const ControlRow rows[] = {{EN_LOWLEVEL, "PU1", 1.0f, "T1", 2.5f},
                             {EN_HILEVEL, "PU1", 0.0f, "T1", 9.0f},
                             {EN_TIMER, "P1", -1.0e10f, nullptr, 23400.0f},
                             {EN_TIMEOFDAY, "V1", 25.0f, nullptr, 69300.0f},
                             {EN_LOWLEVEL, "PU1", 0.8f, "J1", 20.0f}};
  for (int i = 1; i <= 5; ++i) {
    const ControlRow& r = rows[i - 1];
    int type = -1, link = -1, node = -1;
    float setting = -1.0f, level = -1.0f;
    ASSERT_EQ(ENgetcontrol(i, &type, &link, &setting, &node, &level), 0);
    EXPECT_EQ(type, r.type) << "control " << i;
    EXPECT_EQ(link, linkIndex(r.link)) << "control " << i;
    // The tolerance is relative above 1 and absolute below it: 0.0025 for a setting of 25, but
    // 1e-4 for 0. The absolute value keeps it scaled for the large negative setting too.
    EXPECT_NEAR(setting, r.setting, 1e-4 * std::max(1.0f, std::fabs(r.setting))) << "control " << i;
    // Controls that depend on time report node 0, which is no valid index.
    EXPECT_EQ(node, r.node ? nodeIndex(r.node) : 0) << "control " << i;
    EXPECT_NEAR(level, r.level, 1e-4 * std::max(1.0f, r.level)) << "control " << i;
  }
  int i = 0;
  float f = 0.0f;
  // The network has five controls numbered from 1, so 6 and 0 are the nearest numbers outside the
  // range.
  EXPECT_EQ(ENgetcontrol(6, &i, &i, &f, &i, &f), 241);
  EXPECT_EQ(ENgetcontrol(0, &i, &i, &f, &i, &f), 241);
}

// Overwrites existing controls and reads them back through ENgetcontrol; the changes apply to the
// open network, not to its input file.
TEST(Controls, SetThenGetRoundTrips) {
  OpenNetwork net("input/controls.inp", "set_control");
  ASSERT_EQ(net.code, 0);
  const int pump = linkIndex("PU1"), tank = nodeIndex("T1");
  // Control 1 was a low-level control that started the pump; type, setting and level all change,
  // so stale values cannot pass.
  ASSERT_EQ(ENsetcontrol(1, EN_HILEVEL, pump, 0.0f, tank, 7.5f), 0);
  int type, link, node;
  float setting, level;
  ASSERT_EQ(ENgetcontrol(1, &type, &link, &setting, &node, &level), 0);
  EXPECT_EQ(type, EN_HILEVEL);
  EXPECT_EQ(link, pump);
  EXPECT_EQ(setting, 0.0f);
  EXPECT_EQ(node, tank);
  EXPECT_NEAR(level, 7.5f, 1e-5);
  // A timer has no node, so 0 is passed, and the level argument carries the time: 7200 s, or 2
  // hours.
  ASSERT_EQ(ENsetcontrol(2, EN_TIMER, linkIndex("V1"), 30.0f, 0, 7200.0f), 0);
  ASSERT_EQ(ENgetcontrol(2, &type, &link, &setting, &node, &level), 0);
  EXPECT_NEAR(setting, 30.0f, 1e-4);  // psi in and out
  EXPECT_EQ(level, 7200.0f);
  ASSERT_EQ(ENsetcontrol(3, EN_TIMER, linkIndex("P1"), 1.0f, 0, 3600.0f), 0);
  ASSERT_EQ(ENgetcontrol(3, &type, &link, &setting, &node, &level), 0);
  EXPECT_EQ(setting, 1.0f);  // a pipe's control setting reads back as given
  EXPECT_EQ(ENsetcontrol(1, EN_TIMER, 0, 1.0f, 0, 0.0f), 0);  // link 0 switches the control off
  ASSERT_EQ(ENgetcontrol(1, &type, &link, &setting, &node, &level), 0);
  EXPECT_EQ(link, 0);
  // From here each call has one bad argument, so the code shows which was refused: a negative
  // setting 202, a control number beyond the five 241, an unknown link 204, an unknown node 203
  // and an unknown type 251. The node case uses a level control, because a timer does not need a
  // node.
  EXPECT_EQ(ENsetcontrol(1, EN_TIMER, pump, -1.0f, 0, 0.0f), 202);
  EXPECT_EQ(ENsetcontrol(9, EN_TIMER, pump, 1.0f, 0, 0.0f), 241);
  EXPECT_EQ(ENsetcontrol(1, EN_TIMER, 99, 1.0f, 0, 0.0f), 204);
  EXPECT_EQ(ENsetcontrol(1, EN_LOWLEVEL, pump, 1.0f, 99, 1.0f), 203);
  EXPECT_EQ(ENsetcontrol(1, 7, pump, 1.0f, 0, 0.0f), 251);
}

TEST(Errors, PublishedCodesForBadArguments) {
  OpenNetwork net("input/demands.inp", "error_codes");
  ASSERT_EQ(net.code, 0);
  char id[32];
  int i = 0;
  float f = 0.0f;
  // The indices just below and just above the valid range of 1 to 4.
  EXPECT_EQ(ENgetnodeid(0, id), 203);
  EXPECT_EQ(ENgetnodeid(5, id), 203);
  EXPECT_EQ(ENgetnodeindex("nope", &i), 203);
  EXPECT_EQ(ENgetlinkid(99, id), 204);
  EXPECT_EQ(ENgetlinkindex("nope", &i), 204);
  EXPECT_EQ(ENgetnodevalue(1, 99, &f), 251);
  EXPECT_EQ(ENgetlinkvalue(1, 99, &f), 251);
  // The third argument is the demand category, and node 1 has fewer than three.
  EXPECT_EQ(ENgetbasedemand(1, 3, &f), 253);
  EXPECT_EQ(ENgetpatternindex("nope", &i), 205);
  // Values are passed as floats even when they are indices; 9 is the index of a pattern that does
  // not exist.
  EXPECT_EQ(ENsetnodevalue(1, EN_PATTERN, 9.0f), 205);
  // Node 1 has no water quality source, so there is no type to return.
  EXPECT_EQ(ENgetnodevalue(1, EN_SOURCETYPE, &f), 240);
  EXPECT_EQ(ENsetnodevalue(1, EN_SOURCEPAT, -1.0f), 209);
  EXPECT_EQ(ENsetnodevalue(1, EN_MIXMODEL, 1.0f), 263);
  EXPECT_EQ(ENsetqualtype(EN_TRACE, "", "", "nope"), 212);
  EXPECT_EQ(ENsetqualtype(7, "", "", ""), 251);
  // The same bad code is used twice: with a null pointer the result is 202, with a real one 251,
  // so the pointer is checked before the code.
  EXPECT_EQ(ENgettimeparam(99, nullptr), 202);
  long t = 0;
  EXPECT_EQ(ENgettimeparam(99, &t), 251);
  EXPECT_EQ(ENsetnodevalue(1, EN_HEAD, 1.0f), 251);  // computed values cannot be set
}

TEST(Errors, TextsAsEpanetWordsThem) {
  // Larger than every text in the table, so these are compared in full.
  char text[96];
  const struct {
    int code;
    const char* text;
  } rows[] = {{110, "Error 110: cannot solve network hydraulic equations"},
              {103, "Error 103: hydraulic solver not opened"},
              {203, "Error 203: function call contains undefined node"},
              {262, "Error 262: attempt to modify network structure while solver is active"},
              {6, "WARNING: System has negative pressures."},
              {302, "Error 302: cannot open input file"}};
  for (const auto& r : rows) {
    EXPECT_EQ(ENgeterror(r.code, text, sizeof text), 0);
    EXPECT_STREQ(text, r.text);
  }
  // A size of 12 leaves room for 11 characters and the terminating zero, and "Error 110: " with
  // its trailing space is exactly 11. Cutting the text is not an error, so the call still returns
  // 0.
  EXPECT_EQ(ENgeterror(110, text, 12), 0);
  EXPECT_STREQ(text, "Error 110: ");  // cut to the caller's buffer
  int version = 0;
  EXPECT_EQ(ENgetversion(&version), 0);
  EXPECT_EQ(version, 20305);
}

}  // namespace
