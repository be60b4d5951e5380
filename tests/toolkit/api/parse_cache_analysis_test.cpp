// Whole analyses with the parse cache of ENopen on and off give the same
// result files, byte for byte: pipe failures and contaminant intrusion on
// our fixtures, and on Net3 when the shared networks are present.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "interface/velmocode.h"
#include "report_text.h"
#include "toolkit_test.h"

namespace {

namespace fs = std::filesystem;

struct AnalysisCase {
  const char* name;
  const char* network;  // under the analysis fixtures, or "shared:" + a shared network
  int stressMode;       // 1 pipe failure, 4 contaminant intrusion
  int hours, failStart, failDuration;
};

void PrintTo(const AnalysisCase& c, std::ostream* os) { *os << c.name; }

class CachedAnalysis : public velmo_test::ToolkitTest, public ::testing::WithParamInterface<AnalysisCase> {
 protected:
  CachedAnalysis() : ToolkitTest(VELMO_ENGINE_LIBRARY) {}

  void TearDown() override {
    setCacheSwitch(nullptr);
    ToolkitTest::TearDown();
  }

  // Runs the case into `out` (created), the toolkit report beside it.
  void runInto(const std::string& network, const fs::path& out) {
    const AnalysisCase& c = GetParam();
    fs::create_directories(out);
    const std::string report = out.string() + ".rpt";
    const int rc = Velmo_RunSingle(c.stressMode, 1, network.c_str(), out.string().c_str(), report.c_str(), c.hours,
                                   20.0f, c.failStart, c.failDuration, 0.1f, 0.0f, 100);
    EXPECT_EQ(rc, 0) << out;
  }
};

TEST_P(CachedAnalysis, GivesTheFilesOfAnAnalysisWithoutIt) {
  const AnalysisCase& c = GetParam();
  std::string network = c.network;
  if (network.rfind("shared:", 0) == 0) {
    network = std::string(VELMO_NETWORKS_DIR) + "/" + network.substr(7);
    if (!fs::exists(network)) GTEST_SKIP() << "the shared networks are not present: " << network;
  } else {
    network = std::string(VELMO_ANALYSIS_FIXTURES) + "/" + network;
  }
  const fs::path parsed = file("parsed"), cached = file("cached");
  setCacheSwitch("0");
  runInto(network, parsed);
  setCacheSwitch(nullptr);
  runInto(network, cached);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(parsed)) names.push_back(entry.path().filename().string());
  ASSERT_GT(names.size(), 5u);
  size_t cachedCount = 0;
  for (const auto& entry : fs::directory_iterator(cached)) cachedCount += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(cachedCount, names.size());
  for (const std::string& name : names)
    EXPECT_EQ(readBytes((parsed / name).string()), readBytes((cached / name).string())) << name;
  EXPECT_EQ(reportWithoutDates(parsed.string() + ".rpt"), reportWithoutDates(cached.string() + ".rpt"));
}

INSTANTIATE_TEST_SUITE_P(
    Analyses, CachedAnalysis,
    ::testing::Values(AnalysisCase{"PipesCheckValve", "three_pipes_cv.inp", 1, 6, 2, 2},
                      AnalysisCase{"PumpControls", "pump_controls.inp", 1, 24, 2, 14},
                      AnalysisCase{"ContaminantCheckValve", "three_pipes_cv.inp", 4, 6, 1, 2},
                      AnalysisCase{"Net3Pipes", "shared:Net3.inp", 1, 24, 6, 12},
                      AnalysisCase{"Net3Contaminant", "shared:Net3.inp", 4, 24, 6, 12}),
    [](const ::testing::TestParamInfo<AnalysisCase>& info) { return std::string(info.param.name); });

}  // namespace
