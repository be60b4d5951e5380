// The initialisation report: simulation counts, report texts, and
// Velmo_Initialise on the fake toolkit (warnings, inventory files, limits,
// the timing run and its failures).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interface/velmocode.h"
#include "preparation/initialisation_report.h"
#include "velmo_test_support.h"

namespace {

using velmo::SimulationCounts;
using velmo_test::FakeToolkitScope;
using velmo_test::Message;
using velmo_test::MessageCapture;

// ---- Simulation counts ---------------------------------------------------

struct CountCase {
  // Inputs in the order of countSimulations' parameters; n is the number of elements that can fail
  // in the chosen mode.
  int analysisType, n, numRandom, maxMag;
  int lower, upper;
};

class SimulationCountTable : public testing::TestWithParam<CountCase> {};

// Calls the counting function directly, without a toolkit or a network, so large and odd inputs
// cost nothing.
TEST_P(SimulationCountTable, LowerAndUpperFigures) {
  const CountCase& c = GetParam();
  const SimulationCounts counts = velmo::countSimulations(c.analysisType, c.n, c.numRandom, c.maxMag);
  EXPECT_EQ(counts.lower, c.lower);
  EXPECT_EQ(counts.upper, c.upper);
}

// In the first row, 26 is 1 unstressed run, 10 single failures and 5 random runs at each of
// magnitudes 2 to 4. When the magnitude reaches n = 10, the base is 1 + 10 + 5 x 8 + 1 = 52, since
// failing all ten can be done in one way only. The sum 9 + 8 + ... + 2 is 44, so the figures are
// 52 + 88 = 140 and 52 + 176 = 228. For 100000 elements the sum passes ten thousand million, far
// beyond an int, and both figures stop at its maximum.
INSTANTIATE_TEST_SUITE_P(
    InitialisationReport, SimulationCountTable,
    testing::Values(CountCase{3, 10, 5, 4, 74, 122},     // 26 + 2 (9 + 8 + 7), 26 + 4 (...)
                    CountCase{3, 10, 5, 10, 140, 228},   // maxMag = n: the full form
                    CountCase{2, 10, 5, 99, 140, 228},   // maxMag has no effect
                    CountCase{1, 10, 5, 4, 11, 11},      // single failures only
                    CountCase{2, 2, 5, 0, 4, 4},         // the same formulas below n = 3
                    CountCase{2, 0, 5, 0, 1, 1},         // no elements: the unstressed run alone
                    CountCase{2, 1, 10, 0, 2, 2},        // once "-7 - -7"
                    CountCase{3, 2, 3, 1, 3, 3},
                    CountCase{2, 100000, 5, 0, 2147483647, 2147483647},  // held at the int range
                    CountCase{4, 10, 5, 4, 0, 0}));

// ---- Report texts --------------------------------------------------------

struct ReportCase {
  // The counts are given, not computed: composeReport only formats them, so a row may pair any n
  // with any figures.
  int stressMode, analysisType, n, lower, upper;
  // Seconds for one run, split because the quality part is added in contaminant mode alone.
  float hydraulicSeconds, qualitySeconds;
  const char* text;
};

class ReportTexts : public testing::TestWithParam<ReportCase> {};

// With made-up run times the estimate is fixed, so the whole text can be compared. The tests
// through Velmo_Initialise cannot do that, because their times are measured.
TEST_P(ReportTexts, FormattedForModeAndType) {
  const ReportCase& c = GetParam();
  EXPECT_EQ(velmo::composeReport(velmo::kReportBufferSize, c.stressMode, c.analysisType, c.n, {c.lower, c.upper},
                                 c.hydraulicSeconds, c.qualitySeconds, "C:\\Results"),
            c.text);
}

// Type 1 prints one figure in minutes; types 2 and 3 print a range in hours, with each count
// multiplied by 4 first. The mode 4 rows show the quality time: 9 x (6 + 4) / 60 = 1.50 minutes,
// and 6 + 3 gives the same 9 seconds per run as in the other range rows. In mode 3, 5 x 6 / 60 =
// 0.50 ignores the 60 quality seconds. An analysis type outside 1 to 3 gets the placeholder text,
// whatever the other values are.
INSTANTIATE_TEST_SUITE_P(
    InitialisationReport, ReportTexts,
    testing::Values(
        // 11 x 3 s / 60 = 0.55 minutes; the quality time counts in mode 4 only.
        ReportCase{1, 1, 10, 11, 11, 3.0f, 60.0f,
                   "Number of pipes = 10\n\nNumber of simulations required = 11\n"
                   "Estimated time to complete analysis = 0.55 minutes\n\nResults will be saved in C:\\Results"},
        ReportCase{2, 1, 0, 1, 1, 3.0f, 60.0f,
                   "Number of pumps = 0\n\nNumber of simulations required = 1\n"
                   "Estimated time to complete analysis = 0.05 minutes\n\nResults will be saved in C:\\Results"},
        ReportCase{3, 1, 4, 5, 5, 6.0f, 60.0f,
                   "Number of nodes with demand = 4\n\nNumber of simulations required = 5\n"
                   "Estimated time to complete analysis = 0.50 minutes\n\nResults will be saved in C:\\Results"},
        ReportCase{4, 1, 8, 9, 9, 6.0f, 4.0f,
                   "Number of nodes = 8\n\nNumber of simulations required = 9\n"
                   "Estimated time to complete analysis = 1.50 minutes\n\nResults will be saved in C:\\Results"},
        // (4 x 74) x 9 s / 3600 = 0.74 hours, (4 x 122) x 9 / 3600 = 1.22.
        ReportCase{1, 3, 10, 74, 122, 9.0f, 3.0f,
                   "Number of pipes = 10\n\nNumber of simulations required = 74 - 122\n"
                   "Estimated time to complete analysis = 0.74 - 1.22 hours\n\nResults will be saved in C:\\Results"},
        ReportCase{2, 2, 10, 74, 122, 9.0f, 3.0f,
                   "Number of pumps = 10\n\nNumber of simulations required = 74 - 122\n"
                   "Estimated time to complete analysis = 0.74 - 1.22 hours\n\nResults will be saved in C:\\Results"},
        ReportCase{3, 3, 10, 74, 122, 9.0f, 3.0f,
                   "Number of nodes with demand = 10\n\nNumber of simulations required = 74 - 122\n"
                   "Estimated time to complete analysis = 0.74 - 1.22 hours\n\nResults will be saved in C:\\Results"},
        ReportCase{4, 2, 10, 74, 122, 6.0f, 3.0f,
                   "Number of nodes = 10\n\nNumber of simulations required = 74 - 122\n"
                   "Estimated time to complete analysis = 0.74 - 1.22 hours\n\nResults will be saved in C:\\Results"},
        ReportCase{1, 0, 10, 0, 0, 9.0f, 3.0f, "No. simulations required = ..."},
        ReportCase{4, 4, 10, 0, 0, 9.0f, 3.0f, "No. simulations required = ..."}));

// The folder name comes last in the report, so an overlong one costs the end of the text and
// leaves the counts whole. The length is one below the buffer size because the terminating null
// takes a place.
TEST(InitialisationReport, ReportCutAtItsBuffer) {
  const std::string folder(2000, 'f');
  const std::string text = velmo::composeReport(velmo::kReportBufferSize, 1, 1, 10, {11, 11}, 1.0f, 0.0f,
                                                folder.c_str());
  EXPECT_EQ(text.size(), velmo::kReportBufferSize - 1);
  EXPECT_EQ(text.rfind("Number of pipes = 10\n", 0), 0u);
}

// ---- Velmo_Initialise on the fake toolkit --------------------------------

class Initialise : public testing::Test {
 protected:
  void SetUp() override {
    folder = velmo_test::makeTempFolder();
    ASSERT_FALSE(folder.empty());
  }
  // Fixes the duration at 6, the random runs at 5 and the pressure limit at 20, so expected counts
  // below use S = 5. The default limits of 100 lie well above the fake networks; only the node
  // limit test lowers one. The temporary report path lives until the full call has returned, so
  // its c_str() stays valid.
  int run(int writeInventory, int stressMode, int analysisType, int maxMag, int nodeLimit = 100,
          int linkLimit = 100) {
    return Velmo_Initialise(writeInventory, stressMode, analysisType, FAKE_TOOLKIT_NETWORK, folder.c_str(),
                            (folder + "/report.txt").c_str(), 6, 5, 20.0f, maxMag, nodeLimit, linkLimit);
  }
  std::string file(const char* name) const { return velmo_test::readFile(folder + "/" + name); }
  bool exists(const char* name) const { return velmo_test::fileExists(folder + "/" + name); }
  // The report's text up to its estimate, which depends on the clock.
  static std::string reportHead(const Message& m) { return m.text.substr(0, m.text.find("Estimated")); }

  FakeToolkitScope fake;
  MessageCapture capture;
  std::string folder;
};

// Same figures as the first row of the count table, here with n taken from the network instead of
// passed in.
TEST_F(Initialise, TenPipesUpToMagnitudeFour) {
  FakeToolkit_setVariant(FAKE_TOOLKIT_TEN_PIPES);
  EXPECT_EQ(run(0, 1, 3, 4), 1);
  ASSERT_EQ(capture.messages().size(), 1u);
  const Message& report = capture.messages()[0];
  EXPECT_EQ(report.caption, "Initialisation report");
  EXPECT_EQ(reportHead(report), "Number of pipes = 10\n\nNumber of simulations required = 74 - 122\n");
  float lowerHours = -1.0f, upperHours = -1.0f;
  const std::string tail = report.text.substr(report.text.find("Estimated"));
  // Two values must be read, which also shows that type 3 gives a range. Their size depends on the
  // clock, hence the loose checks.
  ASSERT_EQ(std::sscanf(tail.c_str(), "Estimated time to complete analysis = %f - %f hours", &lowerHours,
                        &upperHours), 2);
  EXPECT_GE(lowerHours, 0.0f);
  EXPECT_GE(upperHours, lowerHours);
  EXPECT_NE(report.text.find(" hours\n\nResults will be saved in " + folder), std::string::npos);
  // No inventory file with writeInventory 0; the timing run opened the
  // network a second time, ran it through and closed it.
  EXPECT_FALSE(exists("NumPipes.txt"));
  EXPECT_EQ(FakeToolkit_callCount("ENopen"), 2);
  // Quality steps run in pipe mode too, although the report adds their time in mode 4 only.
  EXPECT_GT(FakeToolkit_callCount("ENrunQ"), 0);
  EXPECT_EQ(FakeToolkit_callCount("ENclose"), 2);
  EXPECT_EQ(FakeToolkit_isOpen(), 0);
}

// The figures 140 - 228 are those for magnitude 10, which proves that the reduced value goes into
// the count and is not merely announced. The warning must come before the report.
TEST_F(Initialise, TenPipesMagnitudeTwelveIsReduced) {
  FakeToolkit_setVariant(FAKE_TOOLKIT_TEN_PIPES);
  EXPECT_EQ(run(0, 1, 3, 12), 1);
  ASSERT_EQ(capture.messages().size(), 2u);
  EXPECT_EQ(capture.messages()[0],
            (Message{"Warning",
                     "System only contains 10 pipes: Maximum system\nfailure magnitude will be reduced from 12 to 10."}));
  EXPECT_EQ(capture.messages()[1].caption, "Initialisation report");
  EXPECT_EQ(reportHead(capture.messages()[1]), "Number of pipes = 10\n\nNumber of simulations required = 140 - 228\n");
}

// The text is the complete expected message, line break included; the plural is fixed, so one pump
// reads "1 pumps".
struct WarningCase {
  int variant, stressMode;
  const char* text;
};

// Initialise already derives from testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would bring a second Test base and make the class ambiguous.
class MagnitudeWarnings : public Initialise, public testing::WithParamInterface<WarningCase> {};

TEST_P(MagnitudeWarnings, NamesTheElementsOfTheMode) {
  FakeToolkit_setVariant(GetParam().variant);
  // writeInventory 2 shows no report, so the warning is the last message. Magnitude 9 exceeds the
  // element count of every mode in the table.
  EXPECT_EQ(run(2, GetParam().stressMode, 3, 9), 1);
  ASSERT_FALSE(capture.messages().empty());
  EXPECT_EQ(capture.messages().back(), (Message{"Warning", GetParam().text}));
}

// The standard network: 1 pump, 3 demand nodes, 6 nodes.
INSTANTIATE_TEST_SUITE_P(
    InitialisationReport, MagnitudeWarnings,
    testing::Values(
        WarningCase{FAKE_TOOLKIT_STANDARD, 2,
                    "System only contains 1 pumps: Maximum system\nfailure magnitude will be reduced from 9 to 1."},
        WarningCase{FAKE_TOOLKIT_STANDARD, 3,
                    "System only contains 3 nodes with demand: Maximum system\nfailure magnitude will be reduced from "
                    "9 to 3."},
        WarningCase{FAKE_TOOLKIT_STANDARD, 4,
                    "System only contains 6 nodes: Maximum system\nfailure magnitude will be reduced from 9 to 6."}));

// The 11 runs are the unstressed one and ten single failures. Magnitude 12 would draw the warning
// with type 3; here the single message shows that it is not looked at.
TEST_F(Initialise, SingleFailuresOfTenPipesInMinutes) {
  FakeToolkit_setVariant(FAKE_TOOLKIT_TEN_PIPES);
  EXPECT_EQ(run(0, 1, 1, 12), 1);  // maxMag plays no part with analysisType 1
  ASSERT_EQ(capture.messages().size(), 1u);
  const std::string& text = capture.messages()[0].text;
  EXPECT_EQ(reportHead(capture.messages()[0]), "Number of pipes = 10\n\nNumber of simulations required = 11\n");
  // The unit follows the analysis type: minutes for single failures, hours for the multiple ones.
  EXPECT_NE(text.find(" minutes\n\nResults will be saved in "), std::string::npos);
}

// An "Error" caption does not mean that the call failed: the result is still 1 and a report
// follows. With no pumps, only the unstressed run is counted.
TEST_F(Initialise, PumpsMissingIsReportedAndTheCallGoesOn) {
  FakeToolkit_setVariant(FAKE_TOOLKIT_NO_PUMPS);
  EXPECT_EQ(run(0, 2, 1, 3), 1);
  ASSERT_EQ(capture.messages().size(), 2u);
  EXPECT_EQ(capture.messages()[0],
            (Message{"Error", "No pumps found in input file - please select an alternative system failure mode"}));
  EXPECT_EQ(capture.messages()[1].caption, "Initialisation report");
  EXPECT_EQ(reportHead(capture.messages()[1]), "Number of pumps = 0\n\nNumber of simulations required = 1\n");
}

// This mode silences the report but not the work: the second open and the quality steps show that
// the timing run still takes place.
TEST_F(Initialise, WriteInventoryWritesFilesTimesAndShowsNothing) {
  FakeToolkit_setVariant(FAKE_TOOLKIT_TEN_PIPES);
  EXPECT_EQ(run(1, 1, 3, 4), 1);
  EXPECT_TRUE(capture.messages().empty());
  EXPECT_EQ(file("NumPipes.txt"), "10\n");
  // The order is that of the toolkit's indices; sorted as text, P10 would come before P2.
  EXPECT_EQ(file("PipeIDs.txt"), "P1\nP2\nP3\nP4\nP5\nP6\nP7\nP8\nP9\nP10\n");
  // The count file is written even when there is nothing to count.
  EXPECT_EQ(file("NumPumps.txt"), "0\n");
  EXPECT_EQ(FakeToolkit_callCount("ENopen"), 2);
  EXPECT_GT(FakeToolkit_callCount("ENrunQ"), 0);
}

TEST_F(Initialise, NodeLimit) {
  // Six nodes: a limit of six passes, five stops before the timing run.
  EXPECT_EQ(run(2, 1, 1, 1, 6), 1);
  EXPECT_TRUE(capture.messages().empty());
  // Clears the call counts of the first run, so that the single ENopen expected below belongs to
  // the second.
  FakeToolkit_reset();
  // The limit is inclusive: 6 nodes pass with 6 and fail with 5. The network has to be opened once
  // to count its nodes, and it must be closed again on this early return.
  EXPECT_EQ(run(0, 1, 1, 1, 5), 0);
  EXPECT_EQ(capture.messages(),
            (std::vector<Message>{{"Error", "Number of nodes in input file (6) exceeds Velmo Tool limit (5)"}}));
  EXPECT_EQ(FakeToolkit_callCount("ENopen"), 1);
  EXPECT_EQ(FakeToolkit_isOpen(), 0);
}

// The mode is checked before the toolkit opens anything, so the count of ENopen is still 0 after
// both calls. Clearing the capture in each pass keeps the messages of the two modes apart.
TEST_F(Initialise, StressModeOutsideOneToFour) {
  for (int mode : {0, 5}) {
    capture.clear();
    EXPECT_EQ(run(0, mode, 1, 1), 0);
    ASSERT_EQ(capture.messages().size(), 1u);
    EXPECT_EQ(capture.messages()[0].caption, "Error");
    EXPECT_NE(capture.messages()[0].text.find("Invalid stress mode " + std::to_string(mode)), std::string::npos);
  }
  EXPECT_EQ(FakeToolkit_callCount("ENopen"), 0);
}

// Unlike a bad stress mode, an unknown analysis type is not refused: the result is 1 and the
// report holds only the placeholder.
TEST_F(Initialise, AnalysisTypeOutsideOneToThree) {
  EXPECT_EQ(run(0, 1, 7, 4), 1);
  EXPECT_EQ(capture.messages(), (std::vector<Message>{{"Initialisation report", "No. simulations required = ..."}}));
}

// Stands outside the fixture because it needs a scope with a path of its own, one that cannot be
// loaded. The message names LoadLibrary on every platform, and the call ends with 0.
TEST(InitialiseBinding, LibraryThatDoesNotLoad) {
  FakeToolkitScope fake("/nonexistent/libepanet2.so");
  MessageCapture capture;
  EXPECT_EQ(Velmo_Initialise(0, 1, 1, FAKE_TOOLKIT_NETWORK, "/tmp", "/tmp/r.txt", 6, 5, 20.0f, 1, 100, 100), 0);
  EXPECT_EQ(capture.messages(), (std::vector<Message>{{"Error", "LoadLibrary failed"}}));
}

// Every failure of the timing run: its message, a result of 0, no report,
// and no network left open (the quality steps close it too).
struct TimingFailure {
  // Toolkit function that is made to fail.
  const char* call;
  int nth;  // the preparation pass makes the first ENopen and ENsettimeparam call
  // Code that the failing call returns; it must reappear in the message.
  int code;
  const char* message;
};

class TimingRunFailures : public Initialise, public testing::WithParamInterface<TimingFailure> {};

// Stress mode 4 with one failure and ample limits gives no message of its own, so the list must
// hold the step's error alone. Comparing the whole list also proves that no report follows. The
// network must be closed wherever the run stops.
TEST_P(TimingRunFailures, ShowTheStepAndCloseTheNetwork) {
  const TimingFailure& f = GetParam();
  FakeToolkit_failCall(f.call, f.nth, f.code, 0);
  EXPECT_EQ(run(0, 4, 1, 1), 0);
  EXPECT_EQ(capture.messages(), (std::vector<Message>{{"Error", f.message}}));
  EXPECT_EQ(FakeToolkit_isOpen(), 0);
}

// The wording differs by step and is compared exactly: "errcode" for ENopen and the quality calls,
// "Error" for ENsettimeparam and the hydraulic calls. ENopenH and the steps after it fail at their
// first call, since the preparation pass does not use them. Code 6 lies in EPANET's warning range,
// yet it stops the run like an error.
INSTANTIATE_TEST_SUITE_P(InitialisationReport, TimingRunFailures,
                         testing::Values(TimingFailure{"ENopen", 2, 302, "errcode 302 in ENopen"},
                                         TimingFailure{"ENsettimeparam", 2, 251, "Error 251 in ENsettimeparam"},
                                         TimingFailure{"ENopenH", 1, 6, "Error 6 in ENopenH"},
                                         TimingFailure{"ENinitH", 1, 103, "Error 103 in ENinitH"},
                                         TimingFailure{"ENopenQ", 1, 104, "errcode 104 in ENopenQ"},
                                         TimingFailure{"ENinitQ", 1, 105, "errcode 105 in ENinitQ"}));

}  // namespace
