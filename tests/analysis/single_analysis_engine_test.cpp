// Velmo_RunSingle on our engine: small fixture networks with one feature
// each (a loop fed through a check-valve pipe, a pump switched by level
// controls), our Hillside example and Net3 in every stress mode, checked for
// the invariants of a complete single-mode analysis. Net3 comes from the
// shared networks (extended suite).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "interface/platform/platform.h"
#include "interface/velmocode.h"
#include "per_run_files.h"
#include "tests/shared_networks.h"
#include "toolkit_test.h"
#include "velmo_test_support.h"

namespace {

namespace fs = std::filesystem;
using velmo_test::kPerRunFiles;

std::string readWhole(const fs::path& path) { return velmo_test::readFile(path.string()); }

std::vector<std::string> lines(const fs::path& path) {
  std::vector<std::string> out;
  std::istringstream in(readWhole(path));
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::vector<double> numbers(const fs::path& path) {
  std::vector<double> out;
  for (const std::string& line : lines(path)) out.push_back(std::stod(line));
  return out;
}

class EngineAnalysis : public velmo_test::ToolkitTest {
 protected:
  EngineAnalysis() : ToolkitTest(VELMO_ENGINE_LIBRARY) {}

  void run(const std::string& network, int stressMode, int hours, float limPressure,
           int failStart, int failDur, float limContam, float demIncrease, int contamRate) {
    const std::string report = (folder_ / "report.txt").string();
    const int rc = Velmo_RunSingle(stressMode, 1, network.c_str(), folder_.string().c_str(),
                                   report.c_str(), hours, limPressure, failStart, failDur,
                                   limContam, demIncrease, contamRate);
    EXPECT_EQ(rc, 0);
  }

  // The invariants of every complete single-mode analysis with N elements.
  void expectCompleteAnalysis(int stressMode, int elements, int hours) {
    EXPECT_TRUE(messages_.empty()) << (messages_.empty() ? "" : messages_[0]);
    for (const char* name : kPerRunFiles) {
      const std::string text = readWhole(folder_ / name);
      EXPECT_EQ(static_cast<int>(std::count(text.begin(), text.end(), '\n')), elements + 1)
          << name;
      std::string lower = text;
      std::transform(lower.begin(), lower.end(), lower.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      EXPECT_EQ(lower.find("nan"), std::string::npos) << name;
      EXPECT_EQ(lower.find("inf"), std::string::npos) << name;
    }
    const std::vector<std::string> mags = lines(folder_ / "StressMags.txt");
    ASSERT_EQ(static_cast<int>(mags.size()), elements + 1);
    EXPECT_EQ(mags.at(0), "0 \t0 \t0 \t0");
    for (int n = 1; n <= elements; ++n) {
      int counts[4] = {0, 0, 0, 0};
      ASSERT_EQ(std::sscanf(mags[n].c_str(), "%i %i %i %i", &counts[0], &counts[1],
                            &counts[2], &counts[3]),
                4);
      for (int c = 0; c < 4; ++c) EXPECT_EQ(counts[c], c == stressMode - 1 ? 1 : 0);
    }
    EXPECT_EQ(lines(folder_ / "FailedSims.txt").at(0), "0");
    EXPECT_EQ(lines(folder_ / "EndTime.txt").at(0), std::to_string(hours * 3600));
    const std::vector<std::string> saved = lines(folder_ / "FailureStatus_RunsSaved.txt");
    ASSERT_EQ(static_cast<int>(saved.size()), elements + 1);
    for (int n = 0; n <= elements; ++n) EXPECT_EQ(saved[n], std::to_string(n));
    EXPECT_EQ(readWhole(folder_ / "Complete.txt"), "1");
    if (stressMode != 4) {
      for (double v : numbers(folder_ / "AffectedVolQ.txt")) EXPECT_EQ(v, 0.0);
    }
    for (double f : numbers(folder_ / "AffectedFracS.txt")) {
      EXPECT_GE(f, 0.0);
      EXPECT_LE(f, 1.0 + 1e-6);
    }
  }

  std::string fixture(const char* name) const {
    return std::string(VELMO_ANALYSIS_FIXTURES) + "/" + name;
  }
};

// Three pipes in a loop (the check-valve pipe is no pipe): closing P1 or P3
// from hour 2 to hour 4 starves J2 and J3 below 15 m; P2 carries no flow in
// the symmetric loop, so closing it changes nothing.
TEST_F(EngineAnalysis, ThreePipesAndACheckValvePipe) {
  run(fixture("three_pipes_cv.inp"), 1, 6, 15.0f, 2, 2, 1.0f, 0.0f, 0);
  expectCompleteAnalysis(1, 3, 6);
  EXPECT_EQ(readWhole(folder_ / "StressMags.txt"),
            "0 \t0 \t0 \t0\n1 \t0 \t0 \t0\n1 \t0 \t0 \t0\n1 \t0 \t0 \t0\n");
  EXPECT_EQ(readWhole(folder_ / "FailureStatus_pipes.txt"),
            "0\t0\t0\t\n1\t0\t0\t\n0\t1\t0\t\n0\t0\t1\t\n");
  EXPECT_EQ(readWhole(folder_ / "FailureStatus_RunsSaved.txt"), "0\n1\n2\n3\n");
  EXPECT_EQ(readWhole(folder_ / "FailureStatus_pumps.txt"), "");
  const std::vector<double> volP = numbers(folder_ / "AffectedVolP.txt");
  EXPECT_EQ(volP.at(0), 0.0);
  EXPECT_GT(volP.at(1), 0.0);
  EXPECT_EQ(volP.at(2), 0.0);
  EXPECT_NEAR(volP.at(3), volP.at(1), 1e-3 * volP.at(1));
  // The stress of hour 2 shows at hours 3 and 4: two hourly periods.
  EXPECT_EQ(lines(folder_ / "FailureDur_pressure.txt").at(1), "7200");
  // With P1 closed the reference simulator (epanet-js) gives J2 -3.79 m and
  // J3 3.07 m: J2 supplies nothing, J3 5 x sqrt(3.07 / 15) L/s, so per hour
  // 7.738 of 10 L/s go unsupplied.
  EXPECT_NEAR(numbers(folder_ / "AffectedVolS.txt").at(1), 7.738 * 7200.0, 0.005 * 7.738 * 7200.0);
  EXPECT_NEAR(numbers(folder_ / "AffectedFracS.txt").at(1), 0.7738, 0.004);
  EXPECT_EQ(numbers(folder_ / "AffectedVolP.txt").at(1), 72000.0);
}

TEST_F(EngineAnalysis, DemandIncreaseAtDemandNodes) {
  run(fixture("three_pipes_cv.inp"), 3, 6, 15.0f, 2, 2, 1.0f, 100.0f, 0);
  expectCompleteAnalysis(3, 2, 6);  // J2 and J3
  const std::vector<double> total = numbers(folder_ / "TotalDemand.txt");
  // 5 L/s more for two hours at the doubled node.
  EXPECT_NEAR(total.at(1) - total.at(0), 5.0 * 7200.0, 1.0);
  EXPECT_GT(numbers(folder_ / "AffectedVolP.txt").at(1), 0.0);
}

// A 1000 mg/min mass booster at J1 into 10 L/s gives about 1.7 mg/L
// downstream, above the 1 mg/L limit, while it injects (hours 1 to 3).
TEST_F(EngineAnalysis, ContaminantIntrusionReachesTheMetrics) {
  run(fixture("three_pipes_cv.inp"), 4, 6, 15.0f, 1, 2, 1.0f, 0.0f, 1000);
  expectCompleteAnalysis(4, 4, 6);  // J1, J2, J3, R1
  const std::vector<double> volQ = numbers(folder_ / "AffectedVolQ.txt");
  EXPECT_EQ(volQ.at(0), 0.0);
  EXPECT_GT(volQ.at(1), 0.0);
  EXPECT_GT(numbers(folder_ / "FailureDur_quality.txt").at(1), 0.0);
  EXPECT_EQ(lines(folder_ / "FailedSims.txt").at(1), "0");
}

// With the pump failed from hour 2 for 14 hours and its controls silenced,
// the tank empties after about 12.4 hours and the junctions lose pressure
// until the pump is back; had the "OPEN IF BELOW 2" control stayed, the
// pump would have restarted at about hour 9.
TEST_F(EngineAnalysis, PumpFailureSilencesItsControls) {
  run(fixture("pump_controls.inp"), 2, 24, 20.0f, 2, 14, 1.0f, 0.0f, 0);
  expectCompleteAnalysis(2, 1, 24);
  EXPECT_EQ(readWhole(folder_ / "FailureStatus_pumps.txt"), "0\t\n1\t\n");
  const std::vector<double> duration = numbers(folder_ / "FailureDur_pressure.txt");
  EXPECT_EQ(duration.at(0), 0.0);
  EXPECT_GT(duration.at(1), 0.0);
}

struct Net3Case {
  const char* name;
  int stressMode;
};

class Net3Analysis : public EngineAnalysis, public ::testing::WithParamInterface<Net3Case> {};

int elementCount(const fs::path& folder, int stressMode) {
  const char* names[] = {"NumPipes.txt", "NumPumps.txt", "NumDemandNodes.txt", "NumNodes.txt"};
  return std::stoi(lines(folder / names[stressMode - 1]).at(0));
}

TEST_P(Net3Analysis, CompletesWithTheInvariants) {
  VELMO_SKIP_WITHOUT_SHARED_NETWORKS();
  const int mode = GetParam().stressMode;
  run(velmo_test::sharedNetwork("Net3.inp"), mode, 24, 20.0f, 6, 4, 0.5f, 50.0f, 100);
  expectCompleteAnalysis(mode, elementCount(folder_, mode), 24);
}

// Our example network: a two-pump station with level controls, a hilltop
// tank and a district behind a pressure-reducing valve.
class HillsideAnalysis : public EngineAnalysis, public ::testing::WithParamInterface<Net3Case> {};

TEST_P(HillsideAnalysis, CompletesWithTheInvariants) {
  const int mode = GetParam().stressMode;
  run(std::string(VELMO_EXAMPLES_DIR) + "/hillside_si.inp", mode, 24, 20.0f, 6, 4, 0.5f, 50.0f, 100);
  expectCompleteAnalysis(mode, elementCount(folder_, mode), 24);
}

const auto kStressModes = ::testing::Values(Net3Case{"PipeFailure", 1}, Net3Case{"PumpFailure", 2},
                                            Net3Case{"DemandIncrease", 3}, Net3Case{"ContaminantIntrusion", 4});
std::string caseName(const ::testing::TestParamInfo<Net3Case>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(StressModes, Net3Analysis, kStressModes, caseName);
INSTANTIATE_TEST_SUITE_P(StressModes, HillsideAnalysis, kStressModes, caseName);

}  // namespace
