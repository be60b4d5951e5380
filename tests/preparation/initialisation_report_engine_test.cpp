// Velmo_Initialise on our own engine with a fixture network of ten pipes:
// the counts of the report, the inventory files and the timing run.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "interface/velmocode.h"
#include "velmo_test_support.h"

namespace {

using velmo_test::MessageCapture;

const std::string kTenPipes = VELMO_FIXTURES_DIR "/initialisation/ten_pipes.inp";

class InitialiseOnEngine : public testing::Test {
 protected:
  void SetUp() override {
    folder = velmo_test::makeTempFolder();
    ASSERT_FALSE(folder.empty());
  }
  int run(int writeInventory, int stressMode, int maxMag) {
    const std::string report = folder + "/report.txt";
    return Velmo_Initialise(writeInventory, stressMode, 3, kTenPipes.c_str(), folder.c_str(), report.c_str(), 6, 5,
                            20.0f, maxMag, 100, 100);
  }

  velmo_test::ToolkitPathScope engine{VELMO_ENGINE_PATH};
  MessageCapture capture;
  std::string folder;
};

TEST_F(InitialiseOnEngine, TenPipesReport) {
  EXPECT_EQ(run(0, 1, 4), 1);
  ASSERT_EQ(capture.messages().size(), 1u);
  const std::string& text = capture.messages()[0].text;
  EXPECT_EQ(capture.messages()[0].caption, "Initialisation report");
  EXPECT_EQ(text.rfind("Number of pipes = 10\n\nNumber of simulations required = 74 - 122\n", 0), 0u) << text;
  float lower = -1.0f, upper = -1.0f;
  ASSERT_EQ(std::sscanf(text.c_str() + text.find("Estimated"), "Estimated time to complete analysis = %f - %f hours",
                        &lower, &upper), 2)
      << text;
  EXPECT_GE(lower, 0.0f);
  EXPECT_GE(upper, lower);
  EXPECT_FALSE(velmo_test::fileExists(folder + "/NumPipes.txt"));
}

TEST_F(InitialiseOnEngine, TenNodesWithContaminantAndInventoryFiles) {
  // Eleven nodes in contaminant mode: the quality run is timed too.
  EXPECT_EQ(run(1, 4, 12), 1);
  ASSERT_EQ(capture.messages().size(), 1u);
  EXPECT_EQ(capture.messages()[0].caption, "Warning");
  EXPECT_EQ(capture.messages()[0].text,
            "System only contains 11 nodes: Maximum system\nfailure magnitude will be reduced from 12 to 11.");
  EXPECT_EQ(velmo_test::readFile(folder + "/NumPipes.txt"), "10\n");
  EXPECT_EQ(velmo_test::readFile(folder + "/NumNodes.txt"), "11\n");
  EXPECT_EQ(velmo_test::readFile(folder + "/NumDemandNodes.txt"), "10\n");
}

}  // namespace
