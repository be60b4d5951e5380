// The solver entry points through the API: values in user units during a
// run (psi for US flow units, metres for SI), the report lines of a run
// that fails, and changes made between ENrunH and ENnextH.
#include <cmath>
#include <fstream>
#include <sstream>

#include "api_test_support.h"
#include "tests/scratch_folder.h"

namespace {

struct StaticCase {
  const char* fixture;
  float pressureJ1;  // (100 - 50) in the network's pressure unit
  float headJ2;
  float pressureJ1AtGravity2;  // psi scale with the specific gravity, metres of head do not
};

// Test names show the case, not its bytes.
inline void PrintTo(const StaticCase& c, std::ostream* os) { *os << c.fixture; }

class NoFlowRun : public ::testing::TestWithParam<StaticCase> {};

TEST_P(NoFlowRun, PressuresInTheNetworksUnits) {
  const StaticCase& c = GetParam();
  OpenNetwork net(c.fixture, "no_flow");
  ASSERT_EQ(net.code, 0);
  ASSERT_EQ(ENopenH(), 0);
  ASSERT_EQ(ENinitH(0), 0);
  long t = -1;
  ASSERT_EQ(ENrunH(&t), 0);
  EXPECT_EQ(t, 0);
  float v = 0.0f;
  ASSERT_EQ(ENgetnodevalue(nodeIndex("J1"), EN_PRESSURE, &v), 0);
  EXPECT_NEAR(v, c.pressureJ1, 1e-3);
  ASSERT_EQ(ENgetnodevalue(nodeIndex("J2"), EN_HEAD, &v), 0);
  EXPECT_NEAR(v, c.headJ2, 1e-3);
  // A still pipe keeps the rounding of its end heads: one unit in the last
  // place of a 100 ft head through the low-flow conductance is about 1e-4
  // GPM, as in EPANET.
  ASSERT_EQ(ENgetlinkvalue(linkIndex("P1"), EN_FLOW, &v), 0);
  EXPECT_NEAR(v, 0.0f, 1e-3);
  // Pressure follows a new specific gravity at once; head does not change.
  ASSERT_EQ(ENsetoption(EN_SP_GRAVITY, 2.0f), 0);
  ASSERT_EQ(ENgetnodevalue(nodeIndex("J1"), EN_PRESSURE, &v), 0);
  EXPECT_NEAR(v, c.pressureJ1AtGravity2, 2e-3);
  ASSERT_EQ(ENgetnodevalue(nodeIndex("J2"), EN_HEAD, &v), 0);
  EXPECT_NEAR(v, c.headJ2, 1e-3);
  // The checks of a value read during a run: node index, then property.
  int nodes = 0;
  ASSERT_EQ(ENgetcount(EN_NODECOUNT, &nodes), 0);
  for (int bad : {0, nodes + 1}) {
    v = -1.0f;
    EXPECT_EQ(ENgetnodevalue(bad, EN_PRESSURE, &v), 203);
    EXPECT_EQ(v, 0.0f);
  }
  v = -1.0f;
  EXPECT_EQ(ENgetnodevalue(nodeIndex("J1"), 999, &v), 251);
  EXPECT_EQ(v, 0.0f);
  long step = -1;
  EXPECT_EQ(ENnextH(&step), 0);
  EXPECT_EQ(step, 0);  // duration 0: one period
  EXPECT_EQ(ENcloseH(), 0);
}

INSTANTIATE_TEST_SUITE_P(Units, NoFlowRun,
                         ::testing::Values(StaticCase{"api/static_us.inp", 50.0f * 0.4333f, 100.0f, 100.0f * 0.4333f},
                                           StaticCase{"api/static_si.inp", 50.0f, 100.0f, 50.0f}));

TEST(RunValues, LinkResultsAsEpanetReportsThem) {
  OpenNetwork net("input/units_us.inp", "link_results");
  ASSERT_EQ(net.code, 0);
  ASSERT_EQ(ENopenH(), 0);
  ASSERT_EQ(ENinitH(0), 0);
  long t = 0;
  ASSERT_LE(ENrunH(&t), 6);
  float status = -1.0f, setting = -1.0f, loss = -1.0f, h1 = 0.0f, h2 = 0.0f;
  ASSERT_EQ(ENgetlinkvalue(linkIndex("V1"), EN_STATUS, &status), 0);
  EXPECT_EQ(status, 2.0f);  // an active pressure reducing valve
  ASSERT_EQ(ENgetlinkvalue(linkIndex("V1"), EN_SETTING, &setting), 0);
  EXPECT_NEAR(setting, 40.0f, 1e-4);
  // Head loss: the head difference across the pipe, in feet.
  ASSERT_EQ(ENgetlinkvalue(linkIndex("P1"), EN_HEADLOSS, &loss), 0);
  ASSERT_EQ(ENgetnodevalue(nodeIndex("R1"), EN_HEAD, &h1), 0);
  ASSERT_EQ(ENgetnodevalue(nodeIndex("J1"), EN_HEAD, &h2), 0);
  EXPECT_NEAR(loss, std::fabs(h1 - h2), 1e-3);
  EXPECT_GT(loss, 0.0f);
  EXPECT_EQ(ENcloseH(), 0);
}

TEST(FailedRun, OpenHReportsUnconnectedNodes) {
  OpenNetwork net("api/unconnected.inp", "unconnected");
  ASSERT_EQ(net.code, 0);
  EXPECT_EQ(ENopenH(), 233);
  ENclose();
  const std::string text = readText(net.report);
  EXPECT_NE(text.find("\n  Error 234: network has an unconnected node with ID:  J3"), std::string::npos) << text;
  EXPECT_NE(text.find("\n  Error 233: network has unconnected nodes"), std::string::npos) << text;
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(FailedRun, InvalidElementsAreNamedAndTheFailureReportedOnce) {
  OpenNetwork net("api/pump_no_curve.inp", "pump_no_curve");
  ASSERT_EQ(net.code, 0);
  EXPECT_EQ(ENopenH(), 110);
  EXPECT_EQ(ENsolveH(), 110);
  ENclose();
  const std::string text = readText(net.report);
  EXPECT_EQ(count(text, "\n  Error 226: no head curve or power rating for pump PU1"), 2u) << text;
  EXPECT_EQ(count(text, "\n  Error 110: cannot solve network hydraulic equations"), 2u) << text;  // once per call
}

TEST(FailedRun, MessagesOffLeavesOutTheErrorLine) {
  OpenNetwork net("api/pump_no_curve_quiet.inp", "pump_no_curve_quiet");
  ASSERT_EQ(net.code, 0);
  EXPECT_EQ(ENopenH(), 110);
  ENclose();
  const std::string text = readText(net.report);
  EXPECT_EQ(count(text, "\n  Error 226: no head curve or power rating for pump PU1"), 1u) << text;
  EXPECT_EQ(count(text, "Error 110"), 0u) << text;
}

TEST(FailedRun, PreconditionsWriteNothing) {
  OpenNetwork net("api/static_us.inp", "preconditions");
  ASSERT_EQ(net.code, 0);
  long t = 0;
  EXPECT_EQ(ENrunH(&t), 103);
  ENclose();
  EXPECT_EQ(readText(net.report).find("Error"), std::string::npos);
}

// Report lines are buffered; each call after which a caller may read the
// report leaves its lines in the file while the project is still open.
TEST(ReportFile, LinesAreInTheFileBeforeClose) {
  struct Case {
    const char* fixture;
    int (*call)();
    int code;
    const char* line;
  };
  const Case cases[] = {
      {"api/pump_no_curve.inp", [] { return ENopenH(); }, 110, "  Error 110: cannot solve network hydraulic equations"},
      {"api/pump_no_curve.inp", [] { return ENsolveH(); }, 110, "  Error 110: cannot solve network hydraulic equations"},
      {"api/static_us.inp", [] { return ENwriteline("a caller's line"); }, 0, "  a caller's line"},
      {"api/static_us.inp", [] { return ENreport(); }, 106, "  Error 106: "},
      {"api/static_us.inp", [] { return ENsolveH(); }, 0, "  Analysis begun "},
      {"api/static_us.inp", []() -> int { return ENopenH() + ENcloseH(); }, 0, "  Analysis begun "},
  };
  int row = 0;
  for (const Case& c : cases) {
    const std::string name = "buffered_" + std::to_string(row++);
    OpenNetwork net(c.fixture, name.c_str());
    ASSERT_EQ(net.code, 0) << name;
    EXPECT_EQ(c.call(), c.code) << name;
    const std::string text = readText(net.report);
    EXPECT_NE(text.find(c.line), std::string::npos) << name << ":\n" << text;
  }
}

// A pipe's data set while the solver is open (after ENinitH) act on the
// next solution as if the network had them from the start: only that
// pipe's constants are remade, and they must be.
TEST(RunChanges, PipeDataSetDuringARunActOnTheNextSolution) {
  const std::string inp = velmo_test::scratchDir() + "toolkit_api_pipe_data.inp";
  {
    std::ofstream out(inp);
    out << "[JUNCTIONS]\nJ1 50 500\nJ2 40 300\n[RESERVOIRS]\nR1 200\n[PIPES]\nP1 R1 J1 1000 12 100\n"
           "P2 J1 J2 2000 8 120 0\n[TIMES]\nDURATION 0\n[END]\n";
  }
  struct Change {
    int property;
    float value;
  };
  const Change changes[] = {{EN_DIAMETER, 6.0f}, {EN_LENGTH, 3500.0f}, {EN_ROUGHNESS, 80.0f}, {EN_MINORLOSS, 12.0f}};
  for (const Change& change : changes) {
    float before = 0.0f, during = 0.0f, unchanged = 0.0f;
    for (int when = 0; when < 3; ++when) {  // set before ENopenH, after ENinitH, never
      ASSERT_EQ(ENopen(inp.c_str(), reportPath("pipe_data").c_str(), ""), 0);
      const int p2 = linkIndex("P2");
      if (when == 0) {
        ASSERT_EQ(ENsetlinkvalue(p2, change.property, change.value), 0);
      }
      ASSERT_EQ(ENopenH(), 0);
      ASSERT_EQ(ENinitH(0), 0);
      if (when == 1) {
        ASSERT_EQ(ENsetlinkvalue(p2, change.property, change.value), 0);
      }
      long t = 0;
      ASSERT_EQ(ENrunH(&t), 0);
      float loss = 0.0f;
      ASSERT_EQ(ENgetlinkvalue(p2, EN_HEADLOSS, &loss), 0);
      (when == 0 ? before : when == 1 ? during : unchanged) = loss;
      ENcloseH();
      ENclose();
    }
    EXPECT_GT(std::fabs(before - unchanged), 0.05f * std::fabs(unchanged)) << change.property;
    EXPECT_NEAR(during, before, 1e-4f * std::fabs(before)) << change.property;
  }
}

TEST(RunChanges, StatusSetDuringARunActsOnTheNextSolution) {
  OpenNetwork net("api/static_us.inp", "run_changes");
  ASSERT_EQ(net.code, 0);
  ASSERT_EQ(ENsettimeparam(EN_DURATION, 7200), 0);
  ASSERT_EQ(ENsetnodevalue(nodeIndex("J2"), EN_BASEDEMAND, 100.0f), 0);
  ASSERT_EQ(ENopenH(), 0);
  ASSERT_EQ(ENinitH(0), 0);
  long t = 0, step = 0;
  float flow = 0.0f, status = -1.0f;
  ASSERT_EQ(ENrunH(&t), 0);
  ASSERT_EQ(ENgetlinkvalue(linkIndex("P2"), EN_FLOW, &flow), 0);
  EXPECT_NEAR(flow, 100.0f, 1e-2);
  float head = 0.0f, headAfter = 0.0f;
  ASSERT_EQ(ENgetnodevalue(nodeIndex("J2"), EN_HEAD, &head), 0);
  ASSERT_EQ(ENsetlinkvalue(linkIndex("P2"), EN_STATUS, EN_CLOSED), 0);
  // As in EPANET the link reads closed at once, while the heads of this
  // period's solution stand until the next one.
  ASSERT_EQ(ENgetlinkvalue(linkIndex("P2"), EN_STATUS, &status), 0);
  EXPECT_EQ(status, 0.0f);
  ASSERT_EQ(ENgetnodevalue(nodeIndex("J2"), EN_HEAD, &headAfter), 0);
  EXPECT_EQ(headAfter, head);
  ASSERT_EQ(ENnextH(&step), 0);
  ASSERT_GT(step, 0);
  ENrunH(&t);  // J2 is cut off now; a warning code is allowed
  ASSERT_EQ(ENgetlinkvalue(linkIndex("P2"), EN_STATUS, &status), 0);
  EXPECT_EQ(status, 0.0f);
  ASSERT_EQ(ENgetlinkvalue(linkIndex("P2"), EN_FLOW, &flow), 0);
  EXPECT_EQ(flow, 0.0f);
  EXPECT_EQ(ENcloseH(), 0);
}

// The report of a run, without the lines that name the date or the file.
std::string runReport(const std::string& network, const char* test, int statusLevel) {
  const std::string report = reportPath(test);
  EXPECT_EQ(ENopen(network.c_str(), report.c_str(), ""), 0);
  if (statusLevel >= 0) {
    EXPECT_EQ(ENsetoption(EN_STATUS_REPORT, static_cast<float>(statusLevel)), 0);
  }
  EXPECT_EQ(ENsolveH(), 0);
  ENclose();
  std::istringstream in(readText(report));
  std::string kept;
  for (std::string line; std::getline(in, line);)
    if (line.find("Page 1") == std::string::npos && line.find("Analysis ") == std::string::npos &&
        line.find("Input Data File") == std::string::npos)
      kept += line + "\n";
  return kept;
}

// The status report level set by a program writes the report that the
// [REPORT] STATUS line of that level writes (compared with EPANET's by the
// reference test of the report files).
TEST(RunChanges, StatusReportLevelSetByAProgramActsAsTheReportLine) {
  const std::string network = fixture("calls/disabled.inp");
  const char* words[] = {"NO", "YES", "FULL"};
  for (int level = 0; level < 3; ++level) {
    std::string text = readText(network);
    text.replace(text.find("[END]"), 5, std::string("[REPORT]\n STATUS ") + words[level] + "\n[END]");
    const std::string withLine = velmo_test::scratchDir() + "status_line.inp";
    std::ofstream(withLine) << text;
    const std::string set = runReport(network, "status_set", level);
    EXPECT_EQ(set, runReport(withLine, "status_line", -1)) << words[level];
    if (level > 0) {
      EXPECT_NE(set.find("Hydraulic Status:"), std::string::npos) << words[level];
    }
  }
}

}  // namespace
