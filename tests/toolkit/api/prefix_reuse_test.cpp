// Prefix reuse of hydraulic runs: a sequence of runs in one project, as an
// analysis makes them (a baseline, then runs that change a link's status or
// setting, a base demand, a pump's pattern, a control or a rule at the
// first, second, middle or last period, then saving runs and their quality
// runs), gives with reuse on exactly what it gives with reuse off: every
// return code and output, every node and link value the getters give at
// every period, the time parameters, the report's bytes and the quality
// results. Every fixture network of the project is driven, and Net3 and
// ky4 (6 h) where ../shared/networks exists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "prefix_reuse_driver.h"
#include "shared_networks.h"

namespace {

using namespace prefix_test;

std::vector<std::string> fixtureNetworks() {
  std::vector<std::string> files;
  for (const char* dir : {VELMO_FIXTURES_ROOT, VELMO_EXAMPLES_DIR, VELMO_REFERENCE_FIXTURES_DIR}) {
    std::error_code error;
    if (!fs::is_directory(dir, error)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
      if (entry.path().extension() == ".inp") files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

class PrefixReuseFixture : public ::testing::TestWithParam<std::string> {};

TEST_P(PrefixReuseFixture, RunsAreIdenticalWithReuseOnAndOff) { expectIdentical({GetParam(), -1}); }

INSTANTIATE_TEST_SUITE_P(Fixtures, PrefixReuseFixture, ::testing::ValuesIn(fixtureNetworks()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = fs::path(info.param).parent_path().filename().string() + "_" +
                                              fs::path(info.param).stem().string();
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name + "_" + std::to_string(info.index);
                         });

struct SharedCase {
  const char* file;
  long durationSec;
};

class PrefixReuseShared : public ::testing::TestWithParam<SharedCase> {};

TEST_P(PrefixReuseShared, RunsAreIdenticalWithReuseOnAndOff) {
  VELMO_SKIP_WITHOUT_SHARED_NETWORKS();
  expectIdentical({velmo_test::sharedNetwork(GetParam().file), GetParam().durationSec});
}

INSTANTIATE_TEST_SUITE_P(Shared, PrefixReuseShared,
                         ::testing::Values(SharedCase{"Net3.inp", -1}, SharedCase{"ky4.inp", 6 * 3600}),
                         [](const ::testing::TestParamInfo<SharedCase>& info) {
                           return fs::path(info.param.file).stem().string();
                         });

// The switch: with reuse off nothing is taken from a record; a project made
// while it is on takes the repeated run from its record.
TEST(PrefixReuseSwitch, OffTakesNothingOnTakesTheRepeatedRun) {
  const Network net{std::string(TOOLKIT_FIXTURES_DIR) + "/hydraulics/tank_fill.inp", -1};
  // A history is recorded when it comes round the second time and followed
  // from the third.
  const std::vector<RunPlan> plans = {RunPlan{}, RunPlan{}, RunPlan{}};
  long on = 0, off = 0;
  driveAll(net, plans, 0, "switch_off", &off);
  driveAll(net, plans, 1, "switch_on", &on);
  EXPECT_EQ(off, 0);
  EXPECT_GT(on, 0);
}

}  // namespace
