// The fake toolkit itself: the value rules, the stepping, the injected
// codes, the report text and the call log that other tests rely on.
#include <gtest/gtest.h>

#include <string>

#include "interface/platform/toolkit_binding.h"
#include "velmo_test_support.h"

namespace {

using velmo_test::FakeToolkitScope;

// Drives the fake library through three bindings, tk for the analysis calls, stress for
// contaminant calls and pumps for pump calls, which all reach the same open network, so a value
// set through one is read back through another. The fake member exists before SetUp runs, so the
// path override is in place when the bindings load, and TearDown releases them before that
// override is lifted. A hydraulic run needs ENopen, ENopenH and ENinitH first, then ENrunH and
// ENnextH by turns. Settings changed between two runs show in the results of the next one.
class FakeToolkit : public testing::Test {
 protected:
  void SetUp() override {
    folder = velmo_test::makeTempFolder();
    ASSERT_EQ(velmo::bindToolkit(tk, velmo::ToolkitSet::Analysis, false), velmo::BindResult::Bound);
    ASSERT_EQ(velmo::bindToolkit(stress, velmo::ToolkitSet::Contaminant, false), velmo::BindResult::Bound);
    ASSERT_EQ(velmo::bindToolkit(pumps, velmo::ToolkitSet::PumpFailure, false), velmo::BindResult::Bound);
  }
  void TearDown() override {
    velmo::releaseToolkit(tk);
    velmo::releaseToolkit(stress);
    velmo::releaseToolkit(pumps);
  }
  int open() { return tk.ENopen(FAKE_TOOLKIT_NETWORK, report().c_str(), ""); }
  std::string report() const { return folder + "/report.txt"; }
  // Uses EXPECT because ASSERT cannot return from a function with a result. The -999 start value
  // makes a call that wrote nothing stand out in the comparison that follows.
  float value(int node, int code) {
    float v = -999.0f;
    EXPECT_EQ(tk.ENgetnodevalue(node, code, &v), 0);
    return v;
  }
  // Runs hydraulic periods up to and including `period` (0-based).
  void runTo(int period) {
    // ENnextH is left out after the last run, so the clock stays on the wanted period: runTo(2)
    // runs at 0, 3600 and 7200 and stops there. A failed ASSERT leaves only this helper, not the
    // test that called it.
    long t = 0, step = 0;
    for (int p = 0; p <= period; ++p) {
      ASSERT_EQ(tk.ENrunH(&t), 0);
      if (p < period) {
        ASSERT_EQ(tk.ENnextH(&step), 0);
      }
    }
  }

  FakeToolkitScope fake;
  velmo::ToolkitBinding tk, stress, pumps;
  std::string folder;
};

TEST_F(FakeToolkit, HourlyStepsUpToTheDuration) {
  ASSERT_EQ(open(), 0);
  // 12600 seconds is three whole hours and a half, so the last step has to be shortened.
  ASSERT_EQ(tk.ENsettimeparam(0, 3 * 3600 + 1800), 0);
  ASSERT_EQ(tk.ENopenH(), 0);
  ASSERT_EQ(tk.ENinitH(0), 0);
  long t = -1, step = -1;
  std::string seen;
  // The loop tests the step after the run, so the end time itself is still solved: at 10800 the
  // step is 12600 - 10800 = 1800, and at 12600 it is 0, which ends the loop.
  do {
    ASSERT_EQ(tk.ENrunH(&t), 0);
    ASSERT_EQ(tk.ENnextH(&step), 0);
    seen += std::to_string(t) + "+" + std::to_string(step) + " ";
  } while (step > 0);
  EXPECT_EQ(seen, "0+3600 3600+3600 7200+3600 10800+1800 12600+0 ");
  EXPECT_EQ(tk.ENcloseH(), 0);
  EXPECT_EQ(tk.ENclose(), 0);
}

TEST_F(FakeToolkit, PressuresFollowClosedLinksAndDemands) {
  ASSERT_EQ(open(), 0);
  ASSERT_EQ(tk.ENopenH(), 0);
  ASSERT_EQ(tk.ENinitH(0), 0);
  runTo(0);
  EXPECT_EQ(value(1, velmo::kPressure), 50.0f);
  EXPECT_EQ(value(5, velmo::kPressure), 30.0f);
  EXPECT_EQ(value(6, velmo::kPressure), 0.0f);
  EXPECT_EQ(value(2, velmo::kDemand), 5.0f);
  EXPECT_EQ(value(6, velmo::kDemand), -16.5f);

  // Closing P2 (link 3) lowers J2..J5 by 15, not J1.
  ASSERT_EQ(pumps.ENsetlinkvalue(3, velmo::kLinkStatus, 0.0f), 0);
  ASSERT_EQ(stress.ENsetnodevalue(2, velmo::kBaseDemand, 15.0f), 0);  // +10 demand
  long step = 0;
  ASSERT_EQ(tk.ENnextH(&step), 0);
  long t = 0;
  ASSERT_EQ(tk.ENrunH(&t), 0);
  EXPECT_EQ(t, 3600);
  // Both nodes lose 1.25 from the later period and the extra demand, giving 48.75 here; node 2
  // also loses the 15 of the closed link, 45 - 1.25 - 15 = 28.75.
  EXPECT_FLOAT_EQ(value(1, velmo::kPressure), 50.0f - 0.25f - 1.0f);
  EXPECT_FLOAT_EQ(value(2, velmo::kPressure), 45.0f - 0.25f - 1.0f - 15.0f);
  EXPECT_EQ(value(2, velmo::kDemand), 15.0f);
  EXPECT_EQ(value(2, velmo::kBaseDemand), 15.0f);
  ASSERT_EQ(tk.ENclose(), 0);

  // A new open plays the file again.
  ASSERT_EQ(open(), 0);
  // The 15 set above belonged to the closed network only, so the demand is 5 again.
  EXPECT_EQ(value(2, velmo::kBaseDemand), 5.0f);
  ASSERT_EQ(tk.ENclose(), 0);
}

TEST_F(FakeToolkit, QualityFromASourceWithItsPattern) {
  ASSERT_EQ(open(), 0);
  ASSERT_EQ(stress.ENsetqualtype(velmo::kChem, "Contaminant", "mg/L", ""), 0);
  ASSERT_EQ(stress.ENaddpattern("Contam"), 0);
  int pattern = 0;
  ASSERT_EQ(stress.ENgetpatternindex("Contam", &pattern), 0);
  // The source below names its pattern by this index, passed as 1.0f, so any other index would
  // break the setup.
  ASSERT_EQ(pattern, 1);
  // One factor for each period, multiplied by the source strength of 8: 0, 8 and 4 at node 4.
  float factors[] = {0.0f, 1.0f, 0.5f};
  ASSERT_EQ(stress.ENsetpattern(pattern, factors, 3), 0);
  ASSERT_EQ(stress.ENsetnodevalue(3, velmo::kSourceQual, 8.0f), 0);
  ASSERT_EQ(stress.ENsetnodevalue(3, velmo::kSourcePat, 1.0f), 0);
  ASSERT_EQ(stress.ENsetnodevalue(3, velmo::kSourceType, 1.0f), 0);
  ASSERT_EQ(tk.ENopenQ(), 0);
  ASSERT_EQ(tk.ENinitQ(0), 0);
  long t = 0, step = 0;
  std::string seen;
  for (int p = 0; p < 3; ++p) {
    ASSERT_EQ(tk.ENrunQ(&t), 0);
    seen += std::to_string(value(2, velmo::kQuality)) + "/" + std::to_string(value(4, velmo::kQuality)) + " ";
    ASSERT_EQ(tk.ENnextQ(&step), 0);
  }
  // J2 is upstream of the source at J3; J4 downstream.
  EXPECT_EQ(seen, "0.000000/0.000000 0.000000/8.000000 0.000000/4.000000 ");
  ASSERT_EQ(tk.ENclose(), 0);
}

TEST_F(FakeToolkit, InjectedCodesNthAndAfterWarningsStillWork) {
  // The second call alone returns 251; the last argument of 1 in the next line makes the code hold
  // from the first call onwards. Both are set before the open and survive it.
  FakeToolkit_failCall("ENgetcount", 2, 251, 0);
  FakeToolkit_failCall("ENsetcontrol", 1, 6, 1);
  ASSERT_EQ(open(), 0);
  int count = 0;
  EXPECT_EQ(tk.ENgetcount(0, &count), 0);
  EXPECT_EQ(tk.ENgetcount(0, &count), 251);
  EXPECT_EQ(tk.ENgetcount(0, &count), 0);
  EXPECT_EQ(pumps.ENsetcontrol(1, 0, 2, 0.0f, 4, 99.0f), 6);
  // A second level, 77 after 99, shows that repeated calls with the warning each reach the
  // network.
  EXPECT_EQ(pumps.ENsetcontrol(1, 0, 2, 0.0f, 4, 77.0f), 6);
  int type, link, node;
  float setting, level;
  EXPECT_EQ(tk.ENgetcontrol(1, &type, &link, &setting, &node, &level), 0);
  EXPECT_EQ(level, 77.0f);  // the warning let the call do its work
  EXPECT_EQ(FakeToolkit_callCount("ENgetcount"), 3);
  EXPECT_EQ(FakeToolkit_callCount("ENsetcontrol"), 2);
  ASSERT_EQ(tk.ENclose(), 0);
}

TEST_F(FakeToolkit, ReportTextAtTheChosenOpen) {
  FakeToolkit_setReportText(2, "  Error 110: cannot solve network hydraulic equations\n");
  ASSERT_EQ(open(), 0);
  ASSERT_EQ(tk.ENclose(), 0);
  // The text is tied to the second open, so the first report must not hold it.
  EXPECT_EQ(velmo_test::readFile(report()).find("Error"), std::string::npos);
  ASSERT_EQ(open(), 0);
  ASSERT_EQ(tk.ENclose(), 0);
  EXPECT_NE(velmo_test::readFile(report()).find("Error 110"), std::string::npos);
}

TEST_F(FakeToolkit, LogHoldsInputArgumentsPeriodAndTime) {
  ASSERT_EQ(open(), 0);
  ASSERT_EQ(tk.ENopenH(), 0);
  ASSERT_EQ(tk.ENinitH(1), 0);
  runTo(2);
  ASSERT_EQ(pumps.ENsetlinkvalue(3, 11, 0.0f), 0);
  ASSERT_EQ(stress.ENsetnodevalue(1, 1, 1.5f), 0);
  const int i = FakeToolkit_findLog("ENsetlinkvalue(3,11,0.0)", 0);
  ASSERT_GE(i, 0);
  // Period 2 at hourly steps is 2 * 3600 = 7200 seconds.
  EXPECT_EQ(FakeToolkit_logPeriod(i), 2);
  EXPECT_EQ(FakeToolkit_logTime(i), 7200);
  // Searching from i also checks the order: this call is logged after the link change.
  EXPECT_GE(FakeToolkit_findLog("ENsetnodevalue(1,1,1.5)", i), 0);
  // ENopen is entry 0 and ENopenH entry 1, so binding the libraries adds nothing to the log.
  EXPECT_EQ(FakeToolkit_findLog("ENinitH(1)", 0), 2);
  // Entry 0 is the open, made before any period has run.
  EXPECT_EQ(FakeToolkit_logPeriod(0), -1);
  // An index one past the last entry gives an empty text.
  EXPECT_STREQ(FakeToolkit_logEntry(FakeToolkit_logSize()), "");
  EXPECT_EQ(FakeToolkit_isOpen(), 1);
  ASSERT_EQ(tk.ENclose(), 0);
  EXPECT_EQ(FakeToolkit_isOpen(), 0);
  FakeToolkit_clearLog();
  EXPECT_EQ(FakeToolkit_logSize(), 0);
}

TEST_F(FakeToolkit, CallsWithoutAnOpenNetworkFail) {
  int count = 0;
  EXPECT_EQ(tk.ENgetcount(0, &count), 102);
  EXPECT_EQ(tk.ENopenH(), 102);
  EXPECT_EQ(tk.ENopen("/no/such/file.inp", report().c_str(), ""), 302);
  EXPECT_EQ(FakeToolkit_isOpen(), 0);
}

}  // namespace
