// Sizing, probe, scenario and quality runs on the fake toolkit: when values
// are read and stresses act, demand-removal flags, the quality set-up order,
// cut-short runs, and the error stops with their texts.
#include <algorithm>
#include <string>
#include <vector>

#include "interface/platform/toolkit_binding.h"
#include "preparation/network_inventory.h"
#include "simulation/failed_simulation.h"
#include "simulation/scenario_simulation.h"
#include "tests/stress/fake_fixture.h"

namespace {

using velmo_test::FakeToolkitTest;

constexpr int kHours = 6;  // the fake's periods are hourly: 7 periods

// Fixture that binds the analysis toolkit, runs the preparation pass on the fake network and fills
// a set of scenario inputs with a window of hours 2 to 4. A test then picks the stress mode and
// flags, starts a run, and checks the trace, the fake's call log and the messages shown.
class ScenarioRuns : public FakeToolkitTest {
 protected:
  void SetUp() override {
    FakeToolkitTest::SetUp();
    ASSERT_EQ(velmo::bindToolkit(tk_, velmo::ToolkitSet::Analysis, true),
              velmo::BindResult::Bound);
    float limPressure = 20.0f;
    ASSERT_TRUE(velmo::prepareNetwork(tk_, FAKE_TOOLKIT_NETWORK, reportFile().c_str(),
                                      folder().c_str(), kHours, false, nullptr, limPressure,
                                      inventory_));
    in_.networkFile = FAKE_TOOLKIT_NETWORK;
    // in_.reportFile is a bare pointer into this string, so the string is a member and must not be
    // changed while in_ is in use.
    report_ = reportFile();
    in_.reportFile = report_.c_str();
    in_.simDuration = kHours;
    in_.systemFailStart = 2;
    in_.systemFailDur = 2;
    in_.inventory = &inventory_;
    in_.controls = velmo::buildControlLists(inventory_);
    // Room for 14 periods where an uncut run of 6 hours takes 7, so the capacity does not cut a
    // run short unless a test allocates a smaller trace.
    velmo::allocateScenarioTrace(trace_, 2 * (kHours + 1), inventory_.nodeCount);
    FakeToolkit_reset();  // count and log from here
  }
  // Undoes SetUp in reverse: the binding made on top of the base fixture goes first.
  void TearDown() override {
    velmo::releaseToolkit(tk_);
    FakeToolkitTest::TearDown();
  }

  // One node's values over the periods recorded, with a zero-based node index, so J2 (toolkit node
  // 2) is column 1. The result has stepCount entries, so comparing it with a full list also checks
  // the number of periods.
  std::vector<float> column(const std::vector<float>& table, int node) const {
    std::vector<float> values;
    for (int k = 0; k < trace_.stepCount; ++k)
      values.push_back(velmo::traceRow(table, trace_, k)[node]);
    return values;
  }
  int logIndex(const char* entry, int start = 0) { return FakeToolkit_findLog(entry, start); }

  velmo::ToolkitBinding tk_;
  velmo::NetworkInventory inventory_;
  // Holds pointers to inventory_ and report_ rather than copies of them.
  velmo::ScenarioInputs in_;
  velmo::ScenarioTrace trace_;
  std::string report_;
};

TEST_F(ScenarioRuns, SizingRunCountsTheHydraulicPeriods) {
  int periods = 0;
  ASSERT_TRUE(velmo::countHydraulicPeriods(tk_, FAKE_TOOLKIT_NETWORK, report_.c_str(), kHours,
                                           2, 100, periods));
  EXPECT_EQ(periods, kHours + 1);
  // With 3 hours the periods are at hours 0, 1, 2 and 3, so the count is 4; periods is
  // overwritten, not added to.
  ASSERT_TRUE(velmo::countHydraulicPeriods(tk_, FAKE_TOOLKIT_NETWORK, report_.c_str(), 3, 2,
                                           100, periods));
  EXPECT_EQ(periods, 4);
  EXPECT_GE(logIndex("ENinitH(1)"), 0);
  // The log and counts run on over both sizing runs: 7 quality periods from the first and 4 from
  // the second make 11.
  EXPECT_EQ(FakeToolkit_callCount("ENrunQ"), kHours + 1 + 4);
  EXPECT_EQ(FakeToolkit_isOpen(), 0);
  EXPECT_TRUE(messages_.empty());
}

// A pipe closed at period 2 (hour 2) shows from period 3; reopened at
// period 4, it shows open again from period 5.
TEST_F(ScenarioRuns, StressAtPeriodKShowsFromPeriodKPlusOne) {
  in_.stressMode = 1;
  const int flags[] = {0, 1, 0};  // P2, link 3: feeds J2 (node 2) and below
  ASSERT_TRUE(velmo::simulateScenario(tk_, in_, flags, trace_));
  EXPECT_EQ(trace_.stepCount, kHours + 1);
  EXPECT_EQ(trace_.endTime, kHours * 3600);
  EXPECT_EQ(trace_.failurePeriod, 2);
  std::vector<float> expected;
  // The base pressure falls by 0.25 a period and starts again every fourth one; the closed pipe
  // takes 15 more at periods 3 and 4. So period 2 has 44.5, period 3 has 45 - 0.75 - 15 = 29.25,
  // period 4 has 30 and period 5 is back at 44.75.
  for (int k = 0; k <= kHours; ++k)
    expected.push_back(45.0f - 0.25f * (k % 4) - (k == 3 || k == 4 ? 15.0f : 0.0f));
  EXPECT_EQ(column(trace_.scenarioPressure, 1), expected);
  // The probe goes through the same pipe failure as the scenario run, so both tables hold the same
  // pressures.
  EXPECT_EQ(column(trace_.probePressure, 1), expected);
  EXPECT_EQ(column(trace_.probeDemand, 0), std::vector<float>(kHours + 1, 10.0f));
  // A step length is the time that led up to its period, hence 0 for the first one.
  EXPECT_EQ(std::vector<int>(trace_.stepLengths.begin(), trace_.stepLengths.begin() + 3),
            (std::vector<int>{0, 3600, 3600}));
  // A flag of 1 keeps a node's demand; a count equal to the node count means that no node lost its
  // demand.
  EXPECT_EQ(std::count(trace_.keepDemand.begin(), trace_.keepDemand.end(), 1),
            inventory_.nodeCount);
  EXPECT_EQ(velmo::detectFailedSimulation(report_.c_str(), trace_.endTime, kHours), 0);
  EXPECT_EQ(FakeToolkit_isOpen(), 0);
  EXPECT_TRUE(messages_.empty());
}

// Within each period: ENrunH, then every value read, then the stress, then
// ENnextH; nothing is read outside that span.
TEST_F(ScenarioRuns, ValuesAreReadBetweenRunAndNextOfTheirPeriod) {
  in_.stressMode = 1;
  const int flags[] = {1, 1, 1};
  ASSERT_TRUE(velmo::simulateScenario(tk_, in_, flags, trace_));
  // A small state machine over the call log: ENrunH opens the span for reading, the first link
  // change ends the reading, and ENnextH closes the period. Several link changes may follow one
  // another, but a value read after one of them fails the test.
  enum { Idle, Reading, Stressed } state = Idle;
  int reads = 0, sets = 0;
  // rfind(prefix, 0) == 0 is true just when the entry starts with the prefix, so these calls are
  // matched whatever their arguments.
  for (const std::string& entry : calls()) {
    if (entry == "ENrunH()") {
      EXPECT_EQ(state, Idle);
      state = Reading;
    } else if (entry == "ENnextH()") {
      state = Idle;
    } else if (entry.rfind("ENgetnodevalue(", 0) == 0) {
      EXPECT_EQ(state, Reading) << entry;
      ++reads;
    } else if (entry.rfind("ENsetlinkvalue(", 0) == 0) {
      EXPECT_NE(state, Idle) << entry;
      state = Stressed;
      ++sets;
    }
  }
  EXPECT_EQ(reads, 3 * inventory_.nodeCount * (kHours + 1));  // probe 2 values, scenario 1
  EXPECT_EQ(sets, 2 * 2 * 3);  // two runs, closed and reopened, three pipes
}

// Contaminant intrusion: the quality type goes in before ENopenQ, the
// sources between ENopenQ and ENinitQ, and the quality values reach the
// trace with the quality run's times.
TEST_F(ScenarioRuns, QualityRunSetsTheTypeBeforeOpeningQuality) {
  in_.stressMode = 4;
  in_.systemFailStart = 1;
  in_.contamRate = 50;
  // In mode 4 the flags stand for nodes, not links, so there is one per node.
  std::vector<int> flags(static_cast<size_t>(inventory_.nodeCount), 0);
  flags[1] = 1;  // J2
  ASSERT_TRUE(velmo::simulateScenario(tk_, in_, flags.data(), trace_));
  const int type = logIndex("ENsetqualtype(1,\"Contaminant\",\"mg/L\",\"\")");
  const int openQ = logIndex("ENopenQ()");
  const int pattern = logIndex("ENaddpattern(\"Contam\")");
  const int initQ = logIndex("ENinitQ(0)");
  ASSERT_GE(type, 0);
  EXPECT_LT(type, openQ);
  EXPECT_LT(openQ, pattern);
  EXPECT_LT(pattern, initQ);
  // One hydraulic run for the probe and one for the scenario; the quality run adds none.
  EXPECT_EQ(FakeToolkit_callCount("ENinitH"), 2);
  EXPECT_GT(logIndex("ENinitH(1)"), logIndex("ENinitH(0)"));  // scenario run keeps hydraulics
  // The window of hours 1 to 3 gives 50 at periods 1 and 2. Unlike a closed pipe, the source shows
  // in the start period itself and is gone at the end period.
  EXPECT_EQ(column(trace_.scenarioQuality, 1),
            (std::vector<float>{0, 50, 50, 0, 0, 0, 0}));
  EXPECT_EQ(column(trace_.scenarioQuality, 0), std::vector<float>(kHours + 1, 0.0f));
  EXPECT_EQ(trace_.endTime, kHours * 3600);
  EXPECT_EQ(FakeToolkit_isOpen(), 0);
  EXPECT_TRUE(messages_.empty());
}

// A scenario run cut at stepCapacity - 1 periods has no complete hydraulics:
// no quality run, no contamination, a failed simulation, and no stop.
TEST_F(ScenarioRuns, CutShortContaminantScenarioIsAFailedSimulation) {
  // A capacity of 4 cuts the run after 3 periods, at hours 0, 1 and 2, so the end time is 7200 s
  // instead of 21600 s.
  velmo::allocateScenarioTrace(trace_, 4, inventory_.nodeCount);
  // The marker value 9 proves that the run itself writes the zeros; a table left untouched would
  // fail the maximum check below.
  std::fill(trace_.scenarioQuality.begin(), trace_.scenarioQuality.end(), 9.0f);
  in_.stressMode = 4;
  in_.contamRate = 50;
  std::vector<int> flags(static_cast<size_t>(inventory_.nodeCount), 1);
  ASSERT_TRUE(velmo::simulateScenario(tk_, in_, flags.data(), trace_));
  EXPECT_EQ(trace_.stepCount, 3);
  EXPECT_EQ(trace_.endTime, 7200);
  EXPECT_EQ(FakeToolkit_callCount("ENopenQ"), 0);
  EXPECT_EQ(*std::max_element(trace_.scenarioQuality.begin(), trace_.scenarioQuality.end()),
            0.0f);
  EXPECT_EQ(velmo::detectFailedSimulation(report_.c_str(), trace_.endTime, kHours), 1);
  EXPECT_EQ(FakeToolkit_isOpen(), 0);
  EXPECT_TRUE(messages_.empty());
}

// A stress error in the probe closes the network and shows its message, but
// is no stop; the short probe marks the scenario as failed.
TEST_F(ScenarioRuns, StressErrorInTheProbeIsNoStop) {
  in_.stressMode = 1;
  const int flags[] = {1, 0, 0};
  // The probe runs first, so the first ENsetlinkvalue call is the probe's.
  FakeToolkit_failCall("ENsetlinkvalue", 1, 204, 0);
  ASSERT_TRUE(velmo::simulateScenario(tk_, in_, flags, trace_));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "Error: errcode 204 in setting pipe failure");
  // The end time comes from the scenario run and looks complete here, so the short probe has to be
  // asked about separately.
  EXPECT_FALSE(velmo::probeRunComplete(trace_, kHours));
  EXPECT_EQ(trace_.endTime, kHours * 3600);  // the scenario run itself went through
  EXPECT_EQ(FakeToolkit_isOpen(), 0);
}

// The window would start at hour 10 of a 6-hour run, so no period reaches it: the failure period
// stays -1 and the demand increase is never set.
TEST_F(ScenarioRuns, FailureStartBeyondTheLastPeriodRemovesNoDemand) {
  in_.stressMode = 3;
  in_.systemFailStart = kHours + 4;
  in_.demIncrease = 10.0f;
  const int flags[] = {1, 1, 1};
  ASSERT_TRUE(velmo::simulateScenario(tk_, in_, flags, trace_));
  EXPECT_EQ(trace_.failurePeriod, -1);
  EXPECT_EQ(FakeToolkit_callCount("ENsetnodevalue"), 0);
  EXPECT_EQ(std::count(trace_.keepDemand.begin(), trace_.keepDemand.end(), 1),
            inventory_.nodeCount);
}

// One trace for markDemandRemoval; the length of keep gives the node count, and a failurePeriod of
// -1 means that the window was never reached.
struct RemovalCase {
  const char* name;
  int failurePeriod;
  std::vector<float> pressure, demand;  // at the failure period
  std::vector<int> keep;
};

class DemandRemovalFlags : public ::testing::TestWithParam<RemovalCase> {};

TEST_P(DemandRemovalFlags, NegativePressureWithDemandLosesIt) {
  const RemovalCase& c = GetParam();
  velmo::ScenarioTrace trace;
  velmo::allocateScenarioTrace(trace, 4, static_cast<int>(c.keep.size()));
  // Without a failure period there is no row to fill, and a row index of -1 would point before the
  // table.
  if (c.failurePeriod >= 0) {
    std::copy(c.pressure.begin(), c.pressure.end(),
              velmo::traceRow(trace.probePressure, trace, c.failurePeriod));
    std::copy(c.demand.begin(), c.demand.end(),
              velmo::traceRow(trace.probeDemand, trace, c.failurePeriod));
  }
  // Another period's values must not matter.
  std::fill(velmo::traceRow(trace.probePressure, trace, 0),
            velmo::traceRow(trace.probePressure, trace, 1), -50.0f);
  // The range from row 0 to row 1 is exactly one period. Its pressure of -50 with a demand of 50
  // would strip every node if period 0 were read by mistake.
  std::fill(velmo::traceRow(trace.probeDemand, trace, 0),
            velmo::traceRow(trace.probeDemand, trace, 1), 50.0f);
  trace.failurePeriod = c.failurePeriod;
  velmo::markDemandRemoval(trace);
  EXPECT_EQ(trace.keepDemand, c.keep);
}

// In the first case only node 0 loses its demand, with pressure -1 and demand 2. Node 1 has
// negative pressure but no demand, node 2 has positive pressure, and node 3 sits at exactly 0,
// which is not negative.
INSTANTIATE_TEST_SUITE_P(
    Cases, DemandRemovalFlags,
    ::testing::Values(
        RemovalCase{"AtTheFailurePeriod", 2, {-1, -1, 5, 0}, {2, 0, 3, 1}, {0, 1, 1, 1}},
        RemovalCase{"NoFailurePeriodKeepsAll", -1, {}, {}, {1, 1, 1, 1}}),
    [](const ::testing::TestParamInfo<RemovalCase>& info) { return info.param.name; });

// One toolkit call made to fail, and the message expected from it without its "Error: " prefix.
struct StopCase {
  const char* name;
  bool sizing;  // the sizing run, else a scenario in stressMode
  int stressMode;
  const char* call;
  int nth;
  const char* message;
};

// Takes the parameter through WithParamInterface because ScenarioRuns already brings the test base
// class; TestWithParam would add a second one.
class RunErrorStop : public ScenarioRuns, public ::testing::WithParamInterface<StopCase> {};

TEST_P(RunErrorStop, ShowsOneMessageAndClosesTheProject) {
  const StopCase& c = GetParam();
  // Calls are counted from the reset at the end of SetUp, so those of the preparation pass do not
  // shift nth. In a scenario, ENopen 1 is the probe's and ENopen 2 the scenario run's.
  FakeToolkit_failCall(c.call, c.nth, 110, 0);
  bool ok = false;
  if (c.sizing) {
    int periods = 0;
    ok = velmo::countHydraulicPeriods(tk_, FAKE_TOOLKIT_NETWORK, report_.c_str(), kHours, 2,
                                      100, periods);
  } else {
    in_.stressMode = c.stressMode;
    std::vector<int> flags(static_cast<size_t>(inventory_.nodeCount), 0);
    ok = velmo::simulateScenario(tk_, in_, flags.data(), trace_);
  }
  EXPECT_FALSE(ok);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], std::string("Error: ") + c.message);
  EXPECT_EQ(FakeToolkit_isOpen(), 0);
}

// The texts are compared exactly, and they differ by run: ENopenH reads "Error 110 in" when sizing
// but "errcode 110 in" in a scenario. The quality calls use nth 1 in mode 4 because the probe
// opens no quality run.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunErrorStop,
    ::testing::Values(
        StopCase{"SizingOpen", true, 0, "ENopen", 1, "errcode 110 in ENopen"},
        StopCase{"SizingDuration", true, 0, "ENsettimeparam", 1, "Error 110 in ENsettimeparam"},
        StopCase{"SizingOpenH", true, 0, "ENopenH", 1, "Error 110 in ENopenH"},
        StopCase{"SizingInitH", true, 0, "ENinitH", 1, "Error 110 in ENinitH"},
        StopCase{"SizingOpenQ", true, 0, "ENopenQ", 1, "errcode 110 in ENopenQ"},
        StopCase{"SizingInitQ", true, 0, "ENinitQ", 1, "errcode 110 in ENinitQ"},
        StopCase{"ProbeOpen", false, 1, "ENopen", 1, "errcode 110 in ENopen"},
        StopCase{"ProbeDuration", false, 1, "ENsettimeparam", 1,
                 "errcode 110 in ENsettimeparam"},
        StopCase{"ScenarioOpen", false, 2, "ENopen", 2, "errcode 110 in ENopen"},
        StopCase{"ScenarioOpenH", false, 3, "ENopenH", 2, "errcode 110 in ENopenH"},
        StopCase{"ScenarioInitH", false, 1, "ENinitH", 2, "errcode 110 in ENinitH"},
        StopCase{"QualityOpenQ", false, 4, "ENopenQ", 1, "errcode 110 in ENopenQ"},
        StopCase{"QualityInitQ", false, 4, "ENinitQ", 1, "errcode 110 in ENinitQ"}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return info.param.name; });

// A warning code (1 to 99) is a failure too.
TEST_F(ScenarioRuns, WarningCodeStopsLikeAnError) {
  // Code 6 on the probe's ENinitH takes the same path as code 110 in the cases above: one message,
  // and false returned.
  FakeToolkit_failCall("ENinitH", 1, 6, 0);
  in_.stressMode = 1;
  const int flags[] = {0, 0, 0};
  EXPECT_FALSE(velmo::simulateScenario(tk_, in_, flags, trace_));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "Error: errcode 6 in ENinitH");
}

}  // namespace
