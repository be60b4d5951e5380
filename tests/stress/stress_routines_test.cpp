// The stress routines on the fake toolkit's open network: the window test,
// what each routine sets at the start and end of the failure, and how a
// toolkit error ends a routine.
#include <functional>
#include <string>
#include <vector>

#include "interface/platform/toolkit_binding.h"
#include "stress/failure_window.h"
#include "stress/stress_routines.h"
#include "tests/stress/fake_fixture.h"

namespace {

using velmo_test::FakeToolkitTest;

// One call of the window test: start and duration are in hours, times in seconds, and step is the
// position in times being judged. With start 2 the threshold is 2 * 3600 = 7200, so times {0,
// 3600, 9000} at step 2 start the failure although no period falls on 7200 itself.
struct WindowCase {
  const char* name;
  int start, duration;
  std::vector<int> times;
  int step;
  bool starts, ends;
};

class FailureWindow : public ::testing::TestWithParam<WindowCase> {};

// Both flags are checked for every case, since one period can carry both events: a zero-length
// window has the same threshold for start and end.
TEST_P(FailureWindow, StartsAndEndsAtTheFirstPeriodReachingTheTime) {
  const WindowCase& c = GetParam();
  const velmo::WindowEvents e =
      velmo::failureWindowEvents(c.start, c.duration, c.times.data(), c.step);
  EXPECT_EQ(e.starts, c.starts);
  EXPECT_EQ(e.ends, c.ends);
}

// An event belongs to the period that reaches its threshold when the period before had not. For
// hours 2 to 4 at step 3, 9000 was already past 7200 and 10800 is short of 14400, so neither flag
// is set. Period 0 has no predecessor and counts as reaching hour 0. The case names become test
// names, which GoogleTest needs to be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailureWindow,
    ::testing::Values(
        WindowCase{"StartAtExactHour", 2, 2, {0, 3600, 7200}, 2, true, false},
        WindowCase{"BeforeStart", 2, 2, {0, 3600}, 1, false, false},
        WindowCase{"StepSkipsOverStart", 2, 2, {0, 3600, 9000}, 2, true, false},
        WindowCase{"SecondStepInWindowDoesNotRestart", 2, 2, {0, 3600, 9000, 10800}, 3,
                   false, false},
        WindowCase{"EndAtExactHour", 2, 2, {0, 3600, 7200, 10800, 14400}, 4, false, true},
        WindowCase{"EndSkippedOver", 1, 1, {0, 3600, 9000}, 2, false, true},
        WindowCase{"HourZeroStartsAtTimeZero", 0, 2, {0}, 0, true, false},
        WindowCase{"ZeroLengthAtHourZeroStartsAndEnds", 0, 0, {0}, 0, true, true},
        WindowCase{"ZeroLengthLaterStartsAndEnds", 1, 0, {0, 3600}, 1, true, true},
        WindowCase{"EndAfterLastStepNeverEnds", 1, 30, {0, 3600, 7200}, 2, false, false}),
    [](const ::testing::TestParamInfo<WindowCase>& info) { return info.param.name; });

// The fake's standard network: pipes are links 1, 3, 5, the pump is link 2
// with controls 1 and 2; demand nodes 1 (10.0), 2 (5.0), 4 (2.5).
const int kPipeLinks[] = {1, 3, 5};
const int kPumpLinks[] = {2};
const int kDemandNodes[] = {1, 2, 4};
const float kDemandBase[] = {10.0f, 5.0f, 2.5f};
// One base demand per node, node 1 first, with the zero and negative entries left in; kDemandBase
// holds just the three positive ones, in the order of kDemandNodes.
const float kNodeBase[] = {10.0f, 5.0f, 0.0f, 2.5f, -1.0f, 0.0f};
// The five control arrays run in parallel: control 1 has type 0, link 2, setting 1.0, node 4 and
// level 30.0, control 2 has type 1, link 2, setting 0.0, node 4 and level 45.0.
const int kControlTypes[] = {0, 1};
const int kControlLinks[] = {2, 2};
const float kControlSettings[] = {1.0f, 0.0f};
const int kControlNodes[] = {4, 4};
const float kControlLevels[] = {30.0f, 45.0f};

// Times of periods 0..4 and the window of hours 2 to 4.
const int kTimes[] = {0, 3600, 7200, 10800, 14400};
// The two steps are the positions in kTimes of 2 * 3600 = 7200 and (2 + 2) * 3600 = 14400; a
// change to the start, the duration or kTimes means working out both again.
constexpr int kStart = 2, kDuration = 2, kStartStep = 2, kEndStep = 4;

// The call is held as a function so that the routine runs inside the test body, after SetUp has
// opened the network, and not while the cases are being listed.
struct ActionCase {
  const char* name;
  std::function<void()> call;
  std::vector<std::string> expectedSets;  // every ENset... call, in order
};

// A driver's open network for the routines to act on.
class OpenNetworkTest : public FakeToolkitTest {
 protected:
  // The base SetUp resets the fake, so it has to come before anything is bound or opened. A failed
  // ASSERT here makes GoogleTest skip the test body.
  void SetUp() override {
    FakeToolkitTest::SetUp();
    ASSERT_EQ(velmo::bindToolkit(driver_, velmo::ToolkitSet::Analysis, true),
              velmo::BindResult::Bound);
    ASSERT_EQ(driver_.ENopen(FAKE_TOOLKIT_NETWORK, reportFile().c_str(), ""), 0);
    // Drops what the set-up itself logged, so that a test can compare the whole log with the
    // routine's own calls.
    FakeToolkit_clearLog();
  }
  // ENclose is called through the binding and so has to come before releaseToolkit. Its result is
  // not checked; the error tests arrive here with the network already closed by the routine.
  void TearDown() override {
    driver_.ENclose();
    velmo::releaseToolkit(driver_);
    FakeToolkitTest::TearDown();
  }
  velmo::ToolkitBinding driver_;
};

// WithParamInterface adds only the parameter; TestWithParam would bring in a second
// ::testing::Test beside the one OpenNetworkTest already has.
class StressAction : public OpenNetworkTest, public ::testing::WithParamInterface<ActionCase> {};

// The "ENset" prefix keeps other toolkit calls out of the comparison, while number, order and
// arguments of the setters must match. An empty list therefore shows that the routine wrote
// nothing.
TEST_P(StressAction, SetsExactlyTheExpectedValues) {
  GetParam().call();
  EXPECT_EQ(calls("ENset"), GetParam().expectedSets);
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(FakeToolkit_isOpen(), 1);
}

// Flags are matched by position with kPipeLinks, so the 1 in second place selects link 3, not link
// 2.
const int kSecondPipe[] = {0, 1, 0};
const int kPipeFlagsTwo[] = {2, 1, 1};  // a 2 selects nothing
const int kOnePump[] = {1};
const int kFirstDemand[] = {1, 0, 0};
// The position gives the node here, and the single 0 removes the demand of node 2.
const int kKeep[] = {1, 0, 1, 2, 1, 1};  // a 2 keeps the demand

void pipes(const int* flags, int step) {
  velmo::updatePipeFailure(kStart, kDuration, kTimes, step, 3, flags, kPipeLinks);
}
void pumps(int step) {
  velmo::updatePumpFailure(kStart, kDuration, kTimes, step, 1, kOnePump, kPumpLinks, 2,
                           kControlTypes, kControlLinks, kControlSettings, kControlNodes,
                           kControlLevels);
}
// The increase is a percentage of the base: 10.0 on node 1 gives 10.0 * 1.10 = 11.0. At the end
// step it has no effect on the value written, so 50.0 still brings back 10.0.
void demands(float increase, int step) {
  velmo::updateDemandIncrease(kStart, kDuration, kTimes, step, 3, kFirstDemand,
                              kDemandNodes, increase, kDemandBase);
}
// Unlike demands, this passes no node list: the routine numbers the six entries itself, so the
// second entry of kNodeBase, 5.0, is written to node 2.
void removal(int step) {
  velmo::updateDemandRemoval(kStart, kDuration, kTimes, step, 6, kNodeBase, kKeep);
}

// At the start both pump controls are written again with setting 0.0 and otherwise unchanged, so
// control 1 can no longer set the pump to 1.0. At the end the stored settings return; the line for
// control 2 looks the same both times because its own setting is 0.0.
INSTANTIATE_TEST_SUITE_P(
    Cases, StressAction,
    ::testing::Values(
        ActionCase{"PipeClosedAtStart", [] { pipes(kSecondPipe, kStartStep); },
                   {"ENsetlinkvalue(3,11,0.0)"}},
        ActionCase{"PipeReopenedAtEnd", [] { pipes(kSecondPipe, kEndStep); },
                   {"ENsetlinkvalue(3,11,1.0)"}},
        ActionCase{"PipeUntouchedInsideWindow", [] { pipes(kSecondPipe, 3); }, {}},
        ActionCase{"OnlyFlagOneSelects", [] { pipes(kPipeFlagsTwo, kStartStep); },
                   {"ENsetlinkvalue(3,11,0.0)", "ENsetlinkvalue(5,11,0.0)"}},
        ActionCase{"ZeroLengthWindowClosesThenOpens",
                   [] {
                     const int times[] = {0};
                     // Hour 0 with no duration puts start and end on period 0. The close has to be
                     // written before the open, or the pipe would stay shut.
                     velmo::updatePipeFailure(0, 0, times, 0, 3, kSecondPipe, kPipeLinks);
                   },
                   {"ENsetlinkvalue(3,11,0.0)", "ENsetlinkvalue(3,11,1.0)"}},
        ActionCase{"PumpClosedAndItsControlsSilenced", [] { pumps(kStartStep); },
                   {"ENsetlinkvalue(2,11,0.0)", "ENsetcontrol(1,0,2,0.0,4,30.0)",
                    "ENsetcontrol(2,1,2,0.0,4,45.0)"}},
        ActionCase{"PumpOpenedAndItsControlsReapplied", [] { pumps(kEndStep); },
                   {"ENsetlinkvalue(2,11,1.0)", "ENsetcontrol(1,0,2,1.0,4,30.0)",
                    "ENsetcontrol(2,1,2,0.0,4,45.0)"}},
        ActionCase{"DemandRaisedByPercent", [] { demands(10.0f, kStartStep); },
                   {"ENsetnodevalue(1,1,11.0)"}},
        ActionCase{"ZeroIncreaseRewritesBase", [] { demands(0.0f, kStartStep); },
                   {"ENsetnodevalue(1,1,10.0)"}},
        ActionCase{"DemandBaseRestoredAtEnd", [] { demands(50.0f, kEndStep); },
                   {"ENsetnodevalue(1,1,10.0)"}},
        ActionCase{"DemandRemovedWhereKeepIsZero", [] { removal(kStartStep); },
                   {"ENsetnodevalue(2,1,0.0)"}},
        ActionCase{"RemovedDemandReappliedAtEnd", [] { removal(kEndStep); },
                   {"ENsetnodevalue(2,1,5.0)"}},
        ActionCase{"QualityTypeIsTheContaminant", [] { velmo::setContaminantQualityType(); },
                   {"ENsetqualtype(1,\"Contaminant\",\"mg/L\",\"\")"}}),
    [](const ::testing::TestParamInfo<ActionCase>& info) { return info.param.name; });

using ContaminantInjection = OpenNetworkTest;

// Start 1 and duration 2 put 1.0 at positions 1 and 2 of a pattern whose last position is the
// third argument, 4, hence five values.
TEST_F(ContaminantInjection, EveryNodeFollowsThePatternAndOnlyFlaggedNodesInject) {
  const int flags[] = {0, 1, 0, 0, 2, 0};
  const int nodes[] = {1, 2, 3, 4, 5, 6};
  velmo::injectContaminant(1, 2, 4, 6, flags, nodes, 50);
  std::vector<std::string> expected = {"ENaddpattern(\"Contam\")",
                                       "ENgetpatternindex(\"Contam\")",
                                       "ENsetpattern(1,[0.0,1.0,1.0,0.0,0.0],5)"};
  // Each node gets its source pattern, type and strength in this order. Node 5 carries flag 2 and
  // gets strength 0.0 like an unflagged node; only node 2 gets 50.0.
  for (int n = 1; n <= 6; ++n) {
    expected.push_back("ENsetnodevalue(" + std::to_string(n) + ",6,1.0)");
    expected.push_back("ENsetnodevalue(" + std::to_string(n) + ",7,1.0)");
    expected.push_back("ENsetnodevalue(" + std::to_string(n) + ",5," +
                       (n == 2 ? "50.0" : "0.0") + ")");
  }
  // The whole log is compared, so an extra toolkit call of whatever kind fails the test too.
  EXPECT_EQ(calls(), expected);
  EXPECT_TRUE(messages_.empty());
}

// Hours 3 to 13 reach far beyond the five positions, so just positions 3 and 4 are set and the
// pattern keeps its length.
TEST_F(ContaminantInjection, WindowPastTheLastPatternPositionIsCut) {
  const int flags[] = {1, 0, 0, 0, 0, 0};
  const int nodes[] = {1, 2, 3, 4, 5, 6};
  velmo::injectContaminant(3, 10, 4, 6, flags, nodes, 5);
  EXPECT_EQ(calls("ENsetpattern"),
            std::vector<std::string>{"ENsetpattern(1,[0.0,0.0,0.0,1.0,1.0],5)"});
  EXPECT_TRUE(messages_.empty());
}

struct ErrorCase {
  const char* name;
  const char* failingCall;
  std::function<void()> call;
  // Given without the leading "Error: ", which the test puts in front.
  const char* message;
  int setterCallsMade;  // calls of failingCall, the failing one included
};

class StressError : public OpenNetworkTest, public ::testing::WithParamInterface<ErrorCase> {};

// Each routine stops at its first failing call: it closes the driver's
// network, shows its text with the code and visits no further element.
TEST_P(StressError, ClosesTheNetworkShowsTheCodeAndStops) {
  const ErrorCase& c = GetParam();
  FakeToolkit_failCall(c.failingCall, 1, 204, 0);
  c.call();
  // Has to be fatal, since the next check reads messages_[0].
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], std::string("Error: ") + c.message);
  EXPECT_EQ(FakeToolkit_isOpen(), 0);
  EXPECT_EQ(FakeToolkit_callCount(c.failingCall), c.setterCallsMade);
}

// With all three pipes flagged, a routine that went on after the failure would call the setter
// again, so a count of 1 shows that it stopped.
const int kAllPipes[] = {1, 1, 1};
const int kAllNodes[] = {1, 2, 3, 4, 5, 6};
// The pattern calls come before the node loop and do not depend on the flags, so their errors are
// reached with no node flagged.
const int kNoneFlagged[] = {0, 0, 0, 0, 0, 0};

INSTANTIATE_TEST_SUITE_P(
    Cases, StressError,
    ::testing::Values(
        ErrorCase{"PipeStart", "ENsetlinkvalue", [] { pipes(kAllPipes, kStartStep); },
                  "errcode 204 in setting pipe failure", 1},
        ErrorCase{"PipeEnd", "ENsetlinkvalue", [] { pipes(kAllPipes, kEndStep); },
                  "errcode 204 in removing pipe failure", 1},
        ErrorCase{"PumpStatus", "ENsetlinkvalue", [] { pumps(kStartStep); },
                  "errcode 204 in setting pump failure", 1},
        ErrorCase{"PumpControls", "ENsetcontrol", [] { pumps(kStartStep); },
                  "errcode 204 in removing pump controls", 1},
        ErrorCase{"PumpReopen", "ENsetlinkvalue", [] { pumps(kEndStep); },
                  "errcode 204 in removing pump failure", 1},
        ErrorCase{"PumpControlsBack", "ENsetcontrol", [] { pumps(kEndStep); },
                  "errcode 204 in reapplying pump controls", 1},
        ErrorCase{"DemandIncrease", "ENsetnodevalue", [] { demands(10.0f, kStartStep); },
                  "errcode 204 in setting demand increase", 1},
        ErrorCase{"DemandIncreaseEnd", "ENsetnodevalue", [] { demands(10.0f, kEndStep); },
                  "errcode 204 in removing demand increase", 1},
        ErrorCase{"DemandRemoval", "ENsetnodevalue", [] { removal(kStartStep); },
                  "errcode 204 in removing demand", 1},
        ErrorCase{"DemandReapplied", "ENsetnodevalue", [] { removal(kEndStep); },
                  "errcode 204 in reapplying demand", 1},
        ErrorCase{"QualityType", "ENsetqualtype", [] { velmo::setContaminantQualityType(); },
                  "errcode 204 in ENsetqualtype", 1},
        ErrorCase{"AddPattern", "ENaddpattern",
                  [] { velmo::injectContaminant(1, 1, 4, 6, kNoneFlagged, kAllNodes, 1); },
                  "errcode 204 in ENaddpattern", 1},
        ErrorCase{"PatternIndex", "ENgetpatternindex",
                  [] { velmo::injectContaminant(1, 1, 4, 6, kNoneFlagged, kAllNodes, 1); },
                  "errcode 204 in ENgetpatternindex", 1},
        ErrorCase{"SetPattern", "ENsetpattern",
                  [] { velmo::injectContaminant(1, 1, 4, 6, kNoneFlagged, kAllNodes, 1); },
                  "errcode 204 in ENsetpattern", 1}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

// The source pattern and type calls go unchecked; the strength is checked.
TEST_F(OpenNetworkTest, SourceQualityErrorStopsTheRoutine) {
  FakeToolkit_failCall("ENsetnodevalue", 1, 204, 0);  // source pattern of node 1
  // There are three calls per node, so calls 4 to 6 belong to node 2 and the sixth is its
  // strength, which is written and checked even when it is 0.0.
  FakeToolkit_failCall("ENsetnodevalue", 6, 204, 0);  // strength of node 2
  velmo::injectContaminant(1, 1, 4, 6, kNoneFlagged, kAllNodes, 1);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "Error: errcode 204 in setting source quality");
  EXPECT_EQ(FakeToolkit_isOpen(), 0);
  // Six calls out of a possible 6 * 3 = 18: the failure of call 1 was passed over and that of call
  // 6 ended the loop.
  EXPECT_EQ(FakeToolkit_callCount("ENsetnodevalue"), 6);
}

}  // namespace
