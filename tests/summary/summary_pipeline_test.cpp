// Velmo_ExtractSummary on folders that the analyses leave behind, on the
// fake toolkit's scripted network: a complete multiple-failure analysis, a
// single-mode analysis stopped by a toolkit error, and the export's own checks.
#include "interface/velmocode.h"
#include "tests/stress/fake_fixture.h"
#include "tests/summary/summary_pipeline_check.h"

namespace {

using velmo::testing::checkSummaryOfAnalysis;
using velmo::testing::lineOf;
using velmo::testing::readLines;

class SummaryPipeline : public velmo_test::FakeToolkitTest {
 protected:
  int saveInputs(int maxMag) {
    return Velmo_SaveInputs(1, 7, 2, 1.0f, 20.0f, 0, 0.0f, 2, 2, 1, 1, 0, folder().c_str(), 0, 6, "Fake",
                            "Run", maxMag);
  }
  int summary(int stressMode, int numRandom) {
    return Velmo_ExtractSummary("Fake run", folder().c_str(), stressMode, numRandom);
  }
};

TEST_F(SummaryPipeline, MultipleFailureAnalysisOfThreePipes) {
  // Every magnitude up to the three pipes, two random combinations each.
  const std::string report = reportFile();
  Velmo_RunMultiple(1, 7, 0, 1, 2, FAKE_TOOLKIT_NETWORK, folder().c_str(), report.c_str(), 6, 2, 20.0f, 2, 2,
                    1.0f, 0.0f, 0, 3);
  ASSERT_TRUE(messages_.empty()) << messages_.front();
  EXPECT_EQ(summary(1, 2), 0);
  EXPECT_TRUE(messages_.empty());
  checkSummaryOfAnalysis(folder_, 3, 3, "FailureStatus_pipes.txt");
  // The full magnitude: its mean columns are the last run's values.
  const std::vector<std::string> runs = readLines(file("AffectedVolP.txt"));
  ASSERT_FALSE(runs.empty());
  float last = 0.0f, mean = 0.0f;
  ASSERT_EQ(std::sscanf(runs.back().c_str(), "%f", &last), 1);
  const std::string row3 = lineOf(folder_, "RESPONSECURVEDATA_Pressure.txt", 25 + 3);
  ASSERT_EQ(std::sscanf(row3.c_str(), "%*i \t%*f \t%f", &mean), 1) << row3;
  EXPECT_NEAR(mean, last, 0.05f);
  EXPECT_EQ(readLines(file("Statuses_P_Mag1Max.txt")).back(), "1\t1\t1\t");
}

TEST_F(SummaryPipeline, SingleModeAnalysisStoppedByAToolkitError) {
  ASSERT_EQ(saveInputs(1), 0);
  // ENopen 1 preparation, 2 sizing, then two per scenario: 9 is the fourth
  // scenario's probe, after its status row was saved.
  FakeToolkit_failCall("ENopen", 9, 302, 0);
  const std::string report = reportFile();
  Velmo_RunSingle(1, 1, FAKE_TOOLKIT_NETWORK, folder().c_str(), report.c_str(), 6, 20.0f, 2, 2, 1.0f, 0.0f, 0);
  ASSERT_EQ(messages_.size(), 1u);
  messages_.clear();
  ASSERT_EQ(readLines(file("FailureStatus_RunsSaved.txt")).size(), 4u);
  ASSERT_EQ(readLines(file("FailedSims.txt")).size(), 3u);

  EXPECT_EQ(summary(1, 2), 0);
  EXPECT_TRUE(messages_.empty());
  checkSummaryOfAnalysis(folder_, 3, 1, "FailureStatus_pipes.txt");
  // Runs 1 and 2 (P1 and P2 closed) were simulated; the row saved for run 3
  // is never shown.
  for (const char* name : {"Statuses_P_Mag1Min.txt", "Statuses_P_Mag1Max.txt", "Statuses_Q_DurMax.txt"}) {
    const std::string row = readLines(file(name)).back();
    EXPECT_TRUE(row == "1\t0\t0\t" || row == "0\t1\t0\t") << name << ": " << row;
  }
}

TEST_F(SummaryPipeline, StressModeOutsideOneToFourReadsNothing) {
  EXPECT_EQ(summary(5, 2), -1);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].rfind("Error: Invalid stress mode 5", 0), 0u) << messages_[0];
}

TEST_F(SummaryPipeline, OutputFileThatCannotBeCreated) {
  const std::string report = reportFile();
  Velmo_RunSingle(1, 1, FAKE_TOOLKIT_NETWORK, folder().c_str(), report.c_str(), 6, 20.0f, 2, 2, 1.0f, 0.0f, 0);
  ASSERT_EQ(saveInputs(1), 0);
  messages_.clear();
  // A folder where the supply curve should go: the file cannot be created.
  std::filesystem::create_directory(file("RESPONSECURVEDATA_Supply.txt"));
  EXPECT_EQ(summary(1, 2), -1);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "Error: Error creating " + folder() + velmo::pathSeparator() + "RESPONSECURVEDATA_Supply.txt");
  EXPECT_TRUE(std::filesystem::exists(file("RESPONSECURVEDATA_Pressure.txt")));
  EXPECT_FALSE(std::filesystem::exists(file("RESPONSECURVEDATA_Contamination.txt")));
  EXPECT_FALSE(std::filesystem::exists(file("Statuses_P_Mag1Min.txt")));
}

}  // namespace
