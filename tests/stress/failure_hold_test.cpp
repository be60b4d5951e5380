// Failed links held for their window, on the fake toolkit: what the hold
// takes away at the window's start and gives back at its end (speed
// patterns, opening controls on pipes, rules), what the preparation pass
// reads for it, and the one warning per analysis where the toolkit cannot.
#include <string>
#include <vector>

#include "interface/velmocode.h"
#include "preparation/network_inventory.h"
#include "stress/failure_hold.h"
#include "tests/stress/fake_fixture.h"

namespace {

using velmo::NetworkInventory;
using velmo_test::FakeToolkitTest;

// Periods 0..4 and the window of hours 2 to 4.
const int kTimes[] = {0, 3600, 7200, 10800, 14400};
constexpr int kStart = 2, kDuration = 2, kStartStep = 2, kEndStep = 4;
constexpr int kPipeMode = 1, kPumpMode = 2;
constexpr int kRuleOpen = 1, kRuleClosed = 2;

// The fake's standard network open as a driver holds it, with the inventory
// of the preparation pass.
class HoldTest : public FakeToolkitTest {
 protected:
  void SetUp() override {
    FakeToolkitTest::SetUp();
    ASSERT_EQ(velmo::bindToolkit(driver_, velmo::ToolkitSet::Analysis, true),
              velmo::BindResult::Bound);
  }
  void TearDown() override {
    driver_.ENclose();
    velmo::releaseToolkit(driver_);
    FakeToolkitTest::TearDown();
  }
  // The preparation pass, then the network opened again for a run.
  void prepareAndOpen() {
    float limPressure = 20.0f;
    ASSERT_TRUE(velmo::prepareNetwork(driver_, FAKE_TOOLKIT_NETWORK, reportFile().c_str(),
                                      folder().c_str(), 4, false, nullptr, limPressure, inv_));
    ASSERT_EQ(driver_.ENopen(FAKE_TOOLKIT_NETWORK, reportFile().c_str(), ""), 0);
    FakeToolkit_clearLog();
  }
  void hold(int mode, const int* flags, int step) {
    velmo::holdFailedLinks(kStart, kDuration, kTimes, step, mode, flags, inv_);
  }
  velmo::ToolkitBinding driver_;
  NetworkInventory inv_;
};

TEST_F(HoldTest, PumpSpeedPatternIsNoneForTheWindow) {
  FakeToolkit_setSpeedPattern(2, 3);
  prepareAndOpen();
  ASSERT_TRUE(inv_.linkHold.speedPatternsKnown);
  EXPECT_EQ(inv_.linkHold.pumpSpeedPatterns, std::vector<int>{3});
  const int failed[] = {1};
  hold(kPumpMode, failed, kStartStep);
  EXPECT_EQ(FakeToolkit_speedPattern(2), 0);
  hold(kPumpMode, failed, 3);  // inside the window: nothing
  hold(kPumpMode, failed, kEndStep);
  EXPECT_EQ(FakeToolkit_speedPattern(2), 3);
  EXPECT_EQ(calls("ENset"), (std::vector<std::string>{"ENsetlinkvalue(2,15,0.0)",
                                                      "ENsetlinkvalue(2,15,3.0)"}));
  EXPECT_TRUE(messages_.empty());
}

TEST_F(HoldTest, PumpWithoutPatternOrNotFailedIsLeftAlone) {
  prepareAndOpen();
  const int failed[] = {1};
  hold(kPumpMode, failed, kStartStep);
  EXPECT_TRUE(calls("ENset").empty());
  FakeToolkit_setSpeedPattern(2, 3);
  prepareAndOpen();
  const int notFailed[] = {0};
  hold(kPumpMode, notFailed, kStartStep);
  EXPECT_TRUE(calls("ENset").empty());
}

// Pipe controls: the fake's own controls are on the pump, so the inventory
// names pipe 3 in four controls of its own: a timer OPEN (reported as
// 1e10), a pressure control with a setting, a CLOSED one (-1e10) and an
// OPEN one on pipe 5, which has not failed.
TEST_F(HoldTest, OpeningControlsOnFailedPipesAreClosedForTheWindow) {
  prepareAndOpen();
  inv_.controls = {{2, 3, 1.0e10f, 0, 28800.0f},
                   {0, 3, 1.0f, 4, 15.0f},
                   {1, 3, -1.0e10f, 4, 40.0f},
                   {2, 5, 1.0e10f, 0, 28800.0f}};
  inv_.controlCount = 4;
  const int failed[] = {0, 1, 0};  // pipe links 1, 3, 5
  hold(kPipeMode, failed, kStartStep);
  hold(kPipeMode, failed, kEndStep);
  EXPECT_EQ(calls("ENsetcontrol"),
            (std::vector<std::string>{"ENsetcontrol(1,2,3,0.0,0,28800.0)",
                                      "ENsetcontrol(2,0,3,0.0,4,15.0)",
                                      "ENsetcontrol(1,2,3,1e+10,0,28800.0)",
                                      "ENsetcontrol(2,0,3,1.0,4,15.0)"}));
  EXPECT_TRUE(messages_.empty());
}

// Rules: 1 opens pipe 3 (THEN), 2 only closes it, 3 opens pipe 5, 4 opens
// pipe 3 in its ELSE and is disabled in the network: rules 1 and 4 are
// switched off for the window and given back their own flags.
TEST_F(HoldTest, RulesThatOpenAFailedLinkAreOffForTheWindow) {
  FakeToolkit_addRule(3, kRuleOpen, 0, 0, 1);
  FakeToolkit_addRule(3, kRuleClosed, 0, 0, 1);
  FakeToolkit_addRule(5, kRuleOpen, 0, 0, 1);
  FakeToolkit_addRule(1, kRuleClosed, 3, kRuleOpen, 0);
  prepareAndOpen();
  ASSERT_TRUE(inv_.linkHold.ruleActionsKnown);
  ASSERT_TRUE(inv_.linkHold.rulesSwitchable);
  const int failed[] = {0, 1, 0};
  hold(kPipeMode, failed, kStartStep);
  EXPECT_EQ(FakeToolkit_ruleEnabled(1), 0);
  EXPECT_EQ(FakeToolkit_ruleEnabled(3), 1);
  hold(kPipeMode, failed, kEndStep);
  EXPECT_EQ(calls("ENset"), (std::vector<std::string>{"ENsetruleenabled(1,0)",
                                                      "ENsetruleenabled(4,0)",
                                                      "ENsetruleenabled(1,1)",
                                                      "ENsetruleenabled(4,0)"}));
  EXPECT_TRUE(messages_.empty());
}

TEST_F(HoldTest, ToolkitErrorClosesTheNetworkWithItsMessage) {
  FakeToolkit_addRule(3, kRuleOpen, 0, 0, 1);
  prepareAndOpen();
  FakeToolkit_failCall("ENsetruleenabled", 1, 257, 0);
  const int failed[] = {0, 1, 0};
  hold(kPipeMode, failed, kStartStep);
  EXPECT_EQ(messages_, std::vector<std::string>{"Error: errcode 257 in disabling rules"});
  EXPECT_EQ(FakeToolkit_isOpen(), 0);
}

// What the toolkit cannot hold off, one warning each.
struct WarningCase {
  const char* name;
  int mode;
  void (*script)();  // run before the preparation pass
  void (*edit)(NetworkInventory&);
  std::vector<std::string> warnings;
};

class UnheldWarning : public HoldTest, public ::testing::WithParamInterface<WarningCase> {};

const char* kPatternWarning =
    "Warning: The toolkit cannot hold a failed pump against its speed pattern: a pump with one "
    "may reopen inside its failure window";
const char* kControlWarning =
    "Warning: The toolkit cannot change simple controls: a control that opens a failed pipe may "
    "reopen it inside its failure window";
std::string ruleWarning(const char* element) {
  return std::string("Warning: The toolkit cannot switch off rule-based controls: a rule of the "
                     "network (it has 1) may reopen a failed ") + element + " inside its failure window";
}

TEST_P(UnheldWarning, NamesWhatIsNotHeld) {
  const WarningCase& c = GetParam();
  if (c.script) c.script();
  prepareAndOpen();
  if (c.edit) c.edit(inv_);
  messages_.clear();
  velmo::warnUnheldReopening(inv_, c.mode);
  EXPECT_EQ(messages_, c.warnings);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnheldWarning,
    ::testing::Values(
        WarningCase{"EverythingHeld", kPumpMode,
                    [] { FakeToolkit_addRule(2, kRuleOpen, 0, 0, 1); FakeToolkit_setSpeedPattern(2, 1); },
                    nullptr, {}},
        WarningCase{"SpeedPatternsUnknown", kPumpMode,
                    [] { FakeToolkit_failCall("ENgetlinkvalue", 1, 251, 1); }, nullptr,
                    {kPatternWarning}},
        WarningCase{"SpeedPatternsUnknownInPipeMode", kPipeMode,
                    [] { FakeToolkit_failCall("ENgetlinkvalue", 1, 251, 1); }, nullptr, {}},
        WarningCase{"RuleActionsUnknown", kPipeMode,
                    [] { FakeToolkit_addRule(5, kRuleClosed, 0, 0, 1);
                         FakeToolkit_failCall("ENgetrule", 1, 251, 1); },
                    nullptr, {ruleWarning("pipe")}},
        WarningCase{"RulesNotSwitchable", kPumpMode,
                    [] { FakeToolkit_addRule(2, kRuleOpen, 0, 0, 1); },
                    [](NetworkInventory& inv) { inv.linkHold.rulesSwitchable = false; },
                    {ruleWarning("pump")}},
        WarningCase{"UnswitchableRulesOnOtherLinks", kPumpMode,
                    [] { FakeToolkit_addRule(3, kRuleOpen, 0, 0, 1); },
                    [](NetworkInventory& inv) { inv.linkHold.rulesSwitchable = false; }, {}},
        WarningCase{"ControlsNotSettable", kPipeMode, nullptr,
                    [](NetworkInventory& inv) {
                      inv.controls = {{2, 3, 1.0e10f, 0, 28800.0f}};
                      inv.linkHold.controlsSettable = false;
                    },
                    {kControlWarning}}),
    [](const ::testing::TestParamInfo<WarningCase>& info) { return info.param.name; });

// A whole analysis warns once, however many scenarios it runs.
TEST_F(HoldTest, OneWarningPerAnalysis) {
  FakeToolkit_failCall("ENgetlinkvalue", 1, 251, 1);
  EXPECT_EQ(Velmo_RunSingle(kPumpMode, 1, FAKE_TOOLKIT_NETWORK, folder().c_str(),
                            reportFile().c_str(), 4, 20.0f, 1, 2, 0.1f, 50.0f, 100),
            0);
  EXPECT_EQ(messages_, std::vector<std::string>{kPatternWarning});
}

}  // namespace
