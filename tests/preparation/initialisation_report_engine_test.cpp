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

// Gives each test its own temporary folder, so that a file found or missing there says something
// about that test's call alone.
class InitialiseOnEngine : public testing::Test {
 protected:
  void SetUp() override {
    folder = velmo_test::makeTempFolder();
    ASSERT_FALSE(folder.empty());
  }
  // Fixes analysis type 3, five random runs and limits of 100 nodes and links. With type 3 the
  // maximum magnitude counts, which both tests below rely on.
  int run(int writeInventory, int stressMode, int maxMag) {
    const std::string report = folder + "/report.txt";
    return Velmo_Initialise(writeInventory, stressMode, 3, kTenPipes.c_str(), folder.c_str(), report.c_str(), 6, 5,
                            20.0f, maxMag, 100, 100);
  }

  velmo_test::ToolkitPathScope engine{VELMO_ENGINE_PATH};
  MessageCapture capture;
  std::string folder;
};

// Lower figure: 1 unstressed run, 10 single failures and 5 random runs at each of magnitudes 2, 3
// and 4 make 26; 2 x (9 + 8 + 7) more make 74. With 4 in place of 2 it is 122.
TEST_F(InitialiseOnEngine, TenPipesReport) {
  EXPECT_EQ(run(0, 1, 4), 1);
  ASSERT_EQ(capture.messages().size(), 1u);
  const std::string& text = capture.messages()[0].text;
  EXPECT_EQ(capture.messages()[0].caption, "Initialisation report");
  // A backward search from position 0 can only match at the start, so this is a prefix test; the
  // rest of the text depends on the clock.
  EXPECT_EQ(text.rfind("Number of pipes = 10\n\nNumber of simulations required = 74 - 122\n", 0), 0u) << text;
  float lower = -1.0f, upper = -1.0f;
  ASSERT_EQ(std::sscanf(text.c_str() + text.find("Estimated"), "Estimated time to complete analysis = %f - %f hours",
                        &lower, &upper), 2)
      << text;
  // The times vary with the machine, so only their sign and order can be checked.
  EXPECT_GE(lower, 0.0f);
  EXPECT_GE(upper, lower);
  EXPECT_FALSE(velmo_test::fileExists(folder + "/NumPipes.txt"));
}

TEST_F(InitialiseOnEngine, TenNodesWithContaminantAndInventoryFiles) {
  // Eleven nodes in contaminant mode: the quality run is timed too.
  EXPECT_EQ(run(1, 4, 12), 1);
  ASSERT_EQ(capture.messages().size(), 1u);
  // With writeInventory 1 the report is not shown, which leaves the warning as the only message.
  EXPECT_EQ(capture.messages()[0].caption, "Warning");
  EXPECT_EQ(capture.messages()[0].text,
            "System only contains 11 nodes: Maximum system\nfailure magnitude will be reduced from 12 to 11.");
  EXPECT_EQ(velmo_test::readFile(folder + "/NumPipes.txt"), "10\n");
  EXPECT_EQ(velmo_test::readFile(folder + "/NumNodes.txt"), "11\n");
  // One of the eleven nodes has no demand. Contaminant mode counts all nodes, so the limit in the
  // warning is 11 and not 10.
  EXPECT_EQ(velmo_test::readFile(folder + "/NumDemandNodes.txt"), "10\n");
}


// ---- The estimate for fewer than three elements ------------------------------
// Below three elements there is no intermediate magnitude, so the estimate
// is exact: it must equal the runs that the multiple-failure analysis makes
// (counted from "FailedSims.txt"), and never go negative as the closed form
// n + S (n - 2) + 2 does (one pipe and S = 10 gave "-7 - -7").

struct SmallNetworkCase {
  const char* name;
  const char* fixture;
  // Expected figure after "Number of pipes =" in the report.
  int pipes;
  int analysisType;
  // Matters for analysis type 3 only; the rows with type 2 pass 0.
  int maxMag;
};

class SmallNetworkEstimate : public testing::TestWithParam<SmallNetworkCase> {
 protected:
  void SetUp() override {
    folder = velmo_test::makeTempFolder();
    ASSERT_FALSE(folder.empty());
  }
  velmo_test::ToolkitPathScope engine{VELMO_ENGINE_PATH};
  MessageCapture capture;
  std::string folder;
};

// Counts newline characters, so an empty text gives 0 and a last line without its newline would
// not be counted.
int lineCount(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n' ? 1 : 0;
  return lines;
}

// Compares the forecast with what the analysis really does. Both calls must get the same analysis
// type, number of random runs and maximum magnitude, or the equality would mean nothing.
TEST_P(SmallNetworkEstimate, EqualsTheRunsOfTheAnalysis) {
  const SmallNetworkCase& c = GetParam();
  const std::string network = std::string(VELMO_FIXTURES_DIR "/initialisation/") + c.fixture;
  const std::string report = folder + "/report.txt";
  const int numRandom = 10;
  ASSERT_EQ(Velmo_Initialise(0, 1, c.analysisType, network.c_str(), folder.c_str(), report.c_str(), 6, numRandom,
                             20.0f, c.maxMag, 100, 100),
            1);
  ASSERT_EQ(capture.messages().size(), 1u);
  const std::string& text = capture.messages()[0].text;
  int n = -1, lower = -1, upper = -1;
  // Types 2 and 3 print a range even when both figures agree, such as "2 - 2", so three numbers
  // must always be read.
  ASSERT_EQ(std::sscanf(text.c_str(), "Number of pipes = %d\n\nNumber of simulations required = %d - %d", &n, &lower,
                        &upper),
            3)
      << text;
  EXPECT_EQ(n, c.pipes);

  // Drops the report, so that the check after the analysis sees only messages of
  // Velmo_RunMultiple.
  capture.clear();
  Velmo_RunMultiple(1, 1, 0, 1, c.analysisType, network.c_str(), folder.c_str(), report.c_str(), 6, numRandom, 20.0f,
                    2, 2, 0.1f, 0.0f, 0, c.maxMag);
  EXPECT_TRUE(capture.messages().empty());
  const int runs = lineCount(velmo_test::readFile(folder + "/FailedSims.txt"));
  // Even a network without pipes has its unstressed run, so a count of 0 means that the file was
  // not filled.
  EXPECT_GT(runs, 0);
  EXPECT_EQ(lower, runs) << text;
  EXPECT_EQ(upper, runs) << text;
}

// By the counting rule, no pipe gives 1 run, one pipe 1 + 1 = 2, and two pipes 1 + 2 + 1 = 4, the
// last being both pipes together. Stopping at magnitude 1 drops that pair and leaves 3.
INSTANTIATE_TEST_SUITE_P(
    InitialiseOnEngine, SmallNetworkEstimate,
    testing::Values(SmallNetworkCase{"NoPipes", "no_pipes.inp", 0, 2, 0},
                    SmallNetworkCase{"OnePipe", "one_pipe.inp", 1, 2, 0},
                    SmallNetworkCase{"TwoPipes", "two_pipes.inp", 2, 2, 0},
                    SmallNetworkCase{"TwoPipesUpToOne", "two_pipes.inp", 2, 3, 1},
                    SmallNetworkCase{"TwoPipesUpToNone", "two_pipes.inp", 2, 3, 0}),
    [](const testing::TestParamInfo<SmallNetworkCase>& info) { return std::string(info.param.name); });

}  // namespace
