// Velmo_RunMultiple on our engine with real networks: pipe failure of our
// Hillside example and of Net3 to magnitude 3 with 5 random combinations per
// magnitude, checked against the invariants of a complete multiple-failure
// result set, then summarised. Net3 comes from the shared networks
// (extended suite).
#include <gtest/gtest.h>

#include <string>

#include "interface/platform/platform.h"
#include "interface/velmocode.h"
#include "multiple_results_check.h"
#include "tests/shared_networks.h"
#include "velmo_test_support.h"

namespace velmo_test {
namespace {

void pipeFailureToMagnitudeThree(const std::string& network, const char* title) {
  velmo::setToolkitPathOverride(VELMO_ENGINE_LIBRARY);
  MessageCapture messages;
  const std::string folder = makeTempFolder();
  ASSERT_FALSE(folder.empty());
  const std::string report = folder + "/report.txt";

  std::FILE* progress = std::tmpfile();
  velmo::setProgressRedirect(progress);
  // 12 hours, pipes closed from hour 2 for 4 hours; 20 m required pressure.
  const int result = Velmo_RunMultiple(1, 1, 0, 1, 3, network.c_str(), folder.c_str(),
                                       report.c_str(), 12, 5, 20.0f, 2, 4, 0.0f, 0.0f, 0, 3);
  velmo::setProgressRedirect(nullptr);
  std::fclose(progress);
  velmo::setToolkitPathOverride(nullptr);

  for (const Message& m : messages.messages()) ADD_FAILURE() << m.caption << ": " << m.text;
  EXPECT_EQ(result, 0);
  EXPECT_EQ(readFile(folder + "/Complete.txt"), "1");
  EXPECT_EQ(readFile(folder + "/MaxMag.txt"), "3\n");
  EXPECT_EQ(readFile(folder + "/Seed.txt"), "1\n");
  const int pipes = std::stoi(readFile(folder + "/NumPipes.txt"));
  ASSERT_GT(pipes, 3);

  const MultipleResults r = checkMultipleResults(folder, 1, pipes, 3, 5);
  ASSERT_FALSE(r.runMagnitude.empty());
  EXPECT_EQ(r.runMagnitude.back(), 3);
  // The unstressed network itself runs through.
  EXPECT_EQ(readLines(folder + "/FailedSims.txt").at(0), "0");

  // The summary reads the whole set back without a complaint.
  messages.clear();
  EXPECT_EQ(Velmo_ExtractSummary(title, folder.c_str(), 1, 5), 0);
  for (const Message& m : messages.messages()) ADD_FAILURE() << m.caption << ": " << m.text;
  EXPECT_EQ(readLines(folder + "/RESPONSECURVEDATA_Pressure.txt").empty(), false);
}

TEST(RunMultipleOnEngine, HillsidePipeFailureToMagnitudeThree) {
  pipeFailureToMagnitudeThree(std::string(VELMO_EXAMPLES_DIR) + "/hillside_si.inp", "Hillside");
}

TEST(RunMultipleOnEngine, Net3PipeFailureToMagnitudeThree) {
  VELMO_SKIP_WITHOUT_SHARED_NETWORKS();
  pipeFailureToMagnitudeThree(sharedNetwork("Net3.inp"), "Net3");
}

}  // namespace
}  // namespace velmo_test
