// Whole analyses with the engine's prefix reuse on and off
// (VELMO_ENGINE_PREFIX_REUSE, read once per process: each analysis is a
// velmo child process) give the same result files, byte for byte: pipe,
// pump, demand and contaminant analyses, single and one seeded multiple,
// failures starting at hour 0 and later, one thread and several, on our
// fixtures and on Net3 where the shared networks are present.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "report_text.h"
#include "tests/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// Runs the command line tool twice per case, as two child processes that differ only in the reuse
// setting and the output folder, then compares the two folders. The file names found in the folder
// made without reuse drive the comparison, and the other folder must hold the same number of
// files. Files that naturally vary between runs are left out of the byte comparison, and the
// toolkit report is compared separately without its dated lines.
struct AnalysisCase {
  // Becomes part of the test name and of the results folder, so it must be unique and made of
  // letters, digits or underscores.
  const char* name;
  const char* network;  // a path, or "shared:" + a shared network
  // Goes into the shell command unquoted, so that the shell splits it into separate options.
  const char* arguments;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as raw bytes.
void PrintTo(const AnalysisCase& c, std::ostream* os) { *os << c.name; }

// Files that state the results folder or the time an analysis took.
bool carriesFolderOrClock(const std::string& name) {
  return name == "estimate.txt" || name == "report.html" || name == "toolkit-report.txt" ||
         name == "Velmocode.lock";
}

class ReuseAnalysis : public ::testing::TestWithParam<AnalysisCase> {
 protected:
  fs::path runInto(const std::string& network, const char* reuse) {
    const fs::path out = fs::path(velmo_test::scratchDir()) / (std::string("prefix_analysis_") + GetParam().name + "_" + reuse);
    // Files left by an earlier run would otherwise be listed and counted. The log is written
    // beside the folder, not in it, for the same reason.
    fs::remove_all(out);
    // The assignment in front of the command sets the variable for the child alone, so this
    // process's environment stays as it was.
    const std::string command = std::string("VELMO_ENGINE_PREFIX_REUSE=") + reuse + " '" + VELMO_CLI_PATH +
                                "' analyse '" + network + "' -o '" + out.string() + "' --no-plots -y " +
                                GetParam().arguments + " > '" + out.string() + ".log' 2>&1";
    // An ASSERT cannot be used here, since it needs a function that returns void.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return out;
  }
};

TEST_P(ReuseAnalysis, GivesTheFilesOfAnAnalysisWithoutIt) {
  std::string network = GetParam().network;
  if (network.rfind("shared:", 0) == 0) {
    // The prefix is seven characters long: "shared:Net3.inp" leaves "Net3.inp".
    network = std::string(VELMO_NETWORKS_DIR) + "/" + network.substr(7);
    if (!fs::exists(network)) GTEST_SKIP() << "skipped: the shared networks are not present: " << network;
  }
  const fs::path solved = runInto(network, "0");
  const fs::path reused = runInto(network, "1");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(solved))
    if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  // Without a minimum, an empty folder would pass the loop below with nothing compared.
  ASSERT_GT(names.size(), 20u);
  size_t reusedCount = 0;
  for (const auto& entry : fs::directory_iterator(reused)) reusedCount += entry.is_regular_file() ? 1 : 0;
  // Catches a file that only the reuse run wrote, which the loop over the other folder's names
  // would not visit.
  EXPECT_EQ(reusedCount, names.size());
  for (const std::string& name : names) {
    if (carriesFolderOrClock(name)) continue;
    // Comparing inside EXPECT_TRUE keeps a failure message to the file's name instead of its whole
    // contents.
    EXPECT_TRUE(readBytes((solved / name).string()) == readBytes((reused / name).string())) << name;
  }
  EXPECT_EQ(reportWithoutDates((solved / "toolkit-report.txt").string()),
            reportWithoutDates((reused / "toolkit-report.txt").string()));
}

// Joins adjacent string literals, so the folder macros must expand to literals.
#define EXAMPLE(file) VELMO_EXAMPLES_DIR "/" file
#define FIXTURE(file) VELMO_ANALYSIS_FIXTURES "/" file

INSTANTIATE_TEST_SUITE_P(
    Analyses, ReuseAnalysis,
    ::testing::Values(
        AnalysisCase{"HillsidePipes", EXAMPLE("hillside_si.inp"), "-s pipe --duration 24 --fail-start 6 -j 1"},
        AnalysisCase{"HillsidePipesStartZero", EXAMPLE("hillside_si.inp"), "-s pipe --duration 12 --fail-start 0 --fail-duration 4 -j 3"},
        AnalysisCase{"HillsidePumps", EXAMPLE("hillside_si.inp"), "-s pump --duration 24 --fail-start 6 -j 1"},
        AnalysisCase{"HillsideDemand", EXAMPLE("hillside_si.inp"), "-s demand --duration 24 --fail-start 6 -j 3"},
        AnalysisCase{"HillsideContaminant", EXAMPLE("hillside_si.inp"), "-s contaminant --duration 24 --fail-start 6 -j 1"},
        AnalysisCase{"HillsideContaminantStartZero", EXAMPLE("hillside_si.inp"), "-s contaminant --duration 12 --fail-start 0 --fail-duration 3 -j 3"},
        AnalysisCase{"LakeviewPipesMultiple", EXAMPLE("lakeview_us.inp"), "-s pipe -a up-to -m 2 -r 3 --seed 7 --duration 24 --fail-start 4 -j 3"},
        AnalysisCase{"PumpControlsPumps", FIXTURE("pump_controls.inp"), "-s pump --duration 24 --fail-start 2 --fail-duration 14 -j 1"},
        AnalysisCase{"CheckValveContaminant", FIXTURE("three_pipes_cv.inp"), "-s contaminant --duration 6 --fail-start 1 --fail-duration 2 -j 1"},
        AnalysisCase{"Net3Pipes", "shared:Net3.inp", "-s pipe --duration 24 --fail-start 12 -j 4"},
        AnalysisCase{"Net3PumpsStartZero", "shared:Net3.inp", "-s pump --duration 24 --fail-start 0 -j 2"},
        AnalysisCase{"Net3Contaminant", "shared:Net3.inp", "-s contaminant --duration 24 --fail-start 6 -j 4"}),
    [](const ::testing::TestParamInfo<AnalysisCase>& info) { return std::string(info.param.name); });

}  // namespace
