// Both analyses of our Hillside example and of Net3 on our engine, each
// followed by Velmo_ExtractSummary: the summary of a real result folder has
// its rows and lines, and its row of magnitude 0 is run 0. Net3 comes from
// the shared networks (extended suite).
#include <cstdio>
#include <string>

#include "interface/platform/platform.h"
#include "interface/velmocode.h"
#include "tests/shared_networks.h"
#include "tests/summary/summary_pipeline_check.h"

namespace {

using velmo::testing::checkSummaryOfAnalysis;
using velmo::testing::MessageCapture;
using velmo::testing::readLines;
using velmo::testing::scratchFolder;

class SummaryOnEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    progress = std::tmpfile();
    velmo::setProgressRedirect(progress);
  }
  void TearDown() override {
    velmo::setProgressRedirect(nullptr);
    if (progress) std::fclose(progress);
  }
  void expectNoMessages() {
    for (const velmo::testing::Message& m : capture.messages()) ADD_FAILURE() << m.caption << ": " << m.text;
  }
  int pipes(const std::filesystem::path& folder) { return std::stoi(readLines(folder / "NumPipes.txt").at(0)); }

  void singleModePipeFailure(const std::string& network, const std::string& name) {
    const auto folder = scratchFolder("");
    const std::string report = (folder / "report.txt").string();
    // "MaxMag.txt" 1 as the front end saves it for a single-mode analysis.
    ASSERT_EQ(Velmo_SaveInputs(1, 1, 0, 0.0f, 20.0f, 0, 0.0f, 4, 2, 1, 1, 0, folder.string().c_str(), 0, 12, name.c_str(),
                               "Single", 1),
              0);
    // 12 hours, pipes closed from hour 2 for 4 hours; 20 m required pressure.
    Velmo_RunSingle(1, 1, network.c_str(), folder.string().c_str(), report.c_str(), 12, 20.0f, 2, 4, 0.0f, 0.0f, 0);
    EXPECT_EQ(Velmo_ExtractSummary((name + " single").c_str(), folder.string().c_str(), 1, 0), 0);
    expectNoMessages();
    checkSummaryOfAnalysis(folder, pipes(folder), 1, "FailureStatus_pipes.txt");
  }

  void multipleFailureToMagnitudeTwo(const std::string& network, const std::string& name) {
    const auto folder = scratchFolder("");
    const std::string report = (folder / "report.txt").string();
    Velmo_RunMultiple(1, 1, 0, 1, 3, network.c_str(), folder.string().c_str(), report.c_str(), 12, 3, 20.0f, 2, 4, 0.0f,
                      0.0f, 0, 2);
    EXPECT_EQ(Velmo_ExtractSummary((name + " multiple").c_str(), folder.string().c_str(), 1, 3), 0);
    expectNoMessages();
    checkSummaryOfAnalysis(folder, pipes(folder), 2, "FailureStatus_pipes.txt");
  }

  const std::string hillside = std::string(VELMO_EXAMPLES_DIR) + "/hillside_si.inp";
  velmo_test::ToolkitPathScope engine{VELMO_ENGINE_LIBRARY};
  std::FILE* progress = nullptr;
  MessageCapture capture;
};

TEST_F(SummaryOnEngine, HillsideSingleModePipeFailure) { singleModePipeFailure(hillside, "Hillside"); }

TEST_F(SummaryOnEngine, HillsideMultipleFailureToMagnitudeTwo) { multipleFailureToMagnitudeTwo(hillside, "Hillside"); }

TEST_F(SummaryOnEngine, Net3SingleModePipeFailure) {
  VELMO_SKIP_WITHOUT_SHARED_NETWORKS();
  singleModePipeFailure(velmo_test::sharedNetwork("Net3.inp"), "Net3");
}

TEST_F(SummaryOnEngine, Net3MultipleFailureToMagnitudeTwo) {
  VELMO_SKIP_WITHOUT_SHARED_NETWORKS();
  multipleFailureToMagnitudeTwo(velmo_test::sharedNetwork("Net3.inp"), "Net3");
}

}  // namespace
