// Velmo_TestRun through the export, on the fake toolkit: results 0, 1, 2,
// their messages, and the calls made.
#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "interface/velmocode.h"
#include "velmo_test_support.h"

namespace {

using velmo_test::FakeToolkitScope;
using velmo_test::Message;
using velmo_test::MessageCapture;

// Expected both when the library cannot be loaded and when it loads but lacks an entry point; the
// user sees no difference.
const Message kInstallationMessage{"Error", "epanet2.dll load failed: Please check programme installation."};

int testRun(const std::string& network, const std::string& report) {
  return Velmo_TestRun(network.c_str(), nullptr, report.c_str());
}

// The static folder is made on the first call and kept for the process, so the path given to the
// run and the path in the expected log are the same.
std::string reportFile() {
  static const std::string folder = velmo_test::makeTempFolder();
  return folder + "/report.txt";
}

TEST(TestRun, ValidNetworkRunsThroughAndShowsNothing) {
  FakeToolkitScope fake;
  MessageCapture capture;
  EXPECT_EQ(testRun(FAKE_TOOLKIT_NETWORK, reportFile()), 0);
  EXPECT_TRUE(capture.messages().empty());

  // The duration in the file (6 h, hourly steps: 7 periods) is kept.
  std::vector<std::string> expected = {
      "ENopen(\"" + std::string(FAKE_TOOLKIT_NETWORK) + "\",\"" + reportFile() + "\",\"\")",
      "ENgetcount(0)", "ENgetcount(2)", "ENgetcount(5)", "ENopenH()", "ENinitH(1)"};
  // 6 h in steps of 1 h gives the times 0 to 6, so 7 pairs. ENnextH also follows the last ENrunH,
  // since it is the call that reports that no step is left.
  for (int i = 0; i < 7; ++i) {
    expected.push_back("ENrunH()");
    expected.push_back("ENnextH()");
  }
  expected.push_back("ENcloseH()");
  expected.push_back("ENopenQ()");
  expected.push_back("ENinitQ(0)");
  for (int i = 0; i < 7; ++i) {
    expected.push_back("ENrunQ()");
    expected.push_back("ENnextQ()");
  }
  expected.push_back("ENcloseQ()");
  expected.push_back("ENclose()");
  std::vector<std::string> log;
  for (int i = 0; i < FakeToolkit_logSize(); ++i) log.push_back(FakeToolkit_logEntry(i));
  // The whole log is compared, 39 entries here (6 + 14 + 3 + 14 + 2), so an extra, missing or
  // moved call fails the test.
  EXPECT_EQ(log, expected);
  EXPECT_EQ(FakeToolkit_isOpen(), 0);
}

TEST(TestRun, NoToolkitLibraryShowsTheInstallationMessageOnce) {
  FakeToolkitScope fake("/no/such/folder/libepanet2.so");
  MessageCapture capture;
  EXPECT_EQ(testRun(FAKE_TOOLKIT_NETWORK, reportFile()), 1);
  // ASSERT ends the test here when the list is empty; messages()[0] would otherwise read past its
  // end.
  ASSERT_EQ(capture.messages().size(), 1u);
  EXPECT_EQ(capture.messages()[0], kInstallationMessage);
}

class TestRunMissingEntryPoint : public testing::TestWithParam<const char*> {};

TEST_P(TestRunMissingEntryPoint, AnyOfTheTwentyOneIsAnInstallationFailure) {
  FakeToolkitScope fake(velmo_test::fakeToolkitWithout(GetParam()));
  MessageCapture capture;
  EXPECT_EQ(testRun(FAKE_TOOLKIT_NETWORK, reportFile()), 1);
  ASSERT_EQ(capture.messages().size(), 1u);
  EXPECT_EQ(capture.messages()[0], kInstallationMessage);
}

// The successful run above calls 13 of these. The other eight, such as ENgetlinkid and
// ENgetcontrol, must still be present, because a gap anywhere in the set gives result 1.
INSTANTIATE_TEST_SUITE_P(AnalysisSet, TestRunMissingEntryPoint,
                         testing::Values("ENopen", "ENclose", "ENgetcount", "ENgetlinkid", "ENgetlinktype",
                                         "ENgetnodeid", "ENsettimeparam", "ENgetflowunits", "ENgetcontrol",
                                         "ENgettimeparam", "ENgetnodevalue", "ENopenH", "ENinitH", "ENrunH",
                                         "ENnextH", "ENcloseH", "ENopenQ", "ENinitQ", "ENrunQ", "ENnextQ",
                                         "ENcloseQ"));

TEST(TestRun, StressFunctionsAreNotNeeded) {
  FakeToolkitScope fake(velmo_test::fakeToolkitWithout("ENsetlinkvalue"));
  MessageCapture capture;
  EXPECT_EQ(testRun(FAKE_TOOLKIT_NETWORK, reportFile()), 0);
  EXPECT_TRUE(capture.messages().empty());
}

// A failing toolkit call: result 2, exactly its message, and the network
// closed wherever it was open (ENopenQ and ENinitQ too).
struct CallCase {
  const char* function;
  // nth counts from 1 for each function: ENgetcount 1, 2 and 3 are the calls logged above with 0,
  // 2 and 5.
  int nth, code;
  const char* message;
  // ENclose calls made, failed ones included: 0 where ENopen itself failed, and 1 for a failing
  // ENclose, which is not tried again.
  int closeCalls;
};

void PrintTo(const CallCase& c, std::ostream* os) {
  *os << c.function << " call " << c.nth << " returns " << c.code;
}

class TestRunToolkitFailure : public testing::TestWithParam<CallCase> {};

TEST_P(TestRunToolkitFailure, MessageAndCodeTwo) {
  const CallCase& c = GetParam();
  FakeToolkitScope fake;
  MessageCapture capture;
  FakeToolkit_failCall(c.function, c.nth, c.code, 0);
  EXPECT_EQ(testRun(FAKE_TOOLKIT_NETWORK, reportFile()), 2);
  ASSERT_EQ(capture.messages().size(), 1u);
  EXPECT_EQ(capture.messages()[0], (Message{"Error", c.message}));
  EXPECT_EQ(FakeToolkit_callCount("ENclose"), c.closeCalls);
}

// Texts are matched to the last character: the ENclose one ends without the full stop that the
// others have.
INSTANTIATE_TEST_SUITE_P(Calls, TestRunToolkitFailure,
                         testing::Values(CallCase{"ENopen", 1, 200, "Error 200 in ENopen.", 0},
                                         CallCase{"ENgetcount", 1, 102, "Error 102 in ENgetcount.", 1},
                                         CallCase{"ENgetcount", 2, 102, "Error 102 in ENgetcount.", 1},
                                         CallCase{"ENgetcount", 3, 6, "Error 6 in ENgetcount.", 1},
                                         CallCase{"ENopenH", 1, 102, "Error 102 in ENopenH.", 1},
                                         CallCase{"ENinitH", 1, 103, "Error 103 in ENinitH.", 1},
                                         CallCase{"ENopenQ", 1, 104, "Error 104 in ENopenQ.", 1},
                                         CallCase{"ENinitQ", 1, 105, "Error 105 in ENinitQ.", 1},
                                         CallCase{"ENclose", 1, 102, "Error 102 in ENclose", 1}));

TEST(TestRun, UnreadableNetworkFileGivesTheToolkitCode) {
  FakeToolkitScope fake;
  MessageCapture capture;
  // No failure is planted here; the fake itself answers 302 for a file it cannot open.
  EXPECT_EQ(testRun("/no/such/folder/network.inp", reportFile()), 2);
  ASSERT_EQ(capture.messages().size(), 1u);
  EXPECT_EQ(capture.messages()[0], (Message{"Error", "Error 302 in ENopen."}));
  EXPECT_EQ(FakeToolkit_callCount("ENclose"), 0);
}

TEST(TestRun, NullTextsReachTheToolkitAsEmptyNames) {
  FakeToolkitScope fake;
  MessageCapture capture;
  // Null pointers are turned into "" before ENopen, as the log entry below shows, so the run ends
  // with an ordinary open error.
  EXPECT_EQ(Velmo_TestRun(nullptr, nullptr, nullptr), 2);
  ASSERT_EQ(capture.messages().size(), 1u);
  EXPECT_EQ(capture.messages()[0], (Message{"Error", "Error 302 in ENopen."}));
  EXPECT_STREQ(FakeToolkit_logEntry(0), "ENopen(\"\",\"\",\"\")");
}

TEST(TestRun, StepResultsAreNotTestedAndAFailedStepEndsTheLoop) {
  FakeToolkitScope fake;
  MessageCapture capture;
  // The second ENrunH fails, yet all 7 are made: the loop goes by the step that ENnextH gives and
  // not by return codes.
  FakeToolkit_failCall("ENrunH", 2, 103, 0);
  FakeToolkit_failCall("ENnextQ", 1, 105, 1);  // never gives a step
  EXPECT_EQ(testRun(FAKE_TOOLKIT_NETWORK, reportFile()), 0);
  EXPECT_TRUE(capture.messages().empty());
  EXPECT_EQ(FakeToolkit_callCount("ENrunH"), 7);
  // With no step from the first ENnextQ the loop stops after one ENrunQ, and the run still closes
  // the network and returns 0.
  EXPECT_EQ(FakeToolkit_callCount("ENrunQ"), 1);
  EXPECT_EQ(FakeToolkit_callCount("ENclose"), 1);
}

}  // namespace
