// The required pressure in the network's own pressure unit, on our engine:
// the Hillside example with a PRESSURE line in [OPTIONS] gives the failures
// of the unchanged file, pipe by pipe. The line changes the unit of every
// pressure in the file too, so the one pressure input of Hillside, the
// PRV's 30 m setting, is written in the new unit to keep the network the
// same.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "interface/platform/optional_toolkit.h"
#include "interface/velmocode.h"
#include "velmo_test_support.h"

namespace {

namespace fs = std::filesystem;

const char* kCompared[] = {"FailureDur_pressure.txt", "AffectedVolP.txt", "AffectedFracP.txt",
                           "AffectedVolS.txt",        "AffectedFracS.txt", "PFailPeriodDemand.txt"};

// The Hillside example, with `line` added at the top of [OPTIONS] ("" for
// none) and its PRV set to `prvSetting` (30 in the file).
std::string hillsideWith(const std::string& folder, const std::string& line, double prvSetting) {
  std::string text = velmo_test::readFile(VELMO_EXAMPLES_DIR "/hillside_si.inp");
  if (!line.empty()) text.replace(text.find("[OPTIONS]\n"), 10, "[OPTIONS]\n " + line + "\n");
  const std::string prv = "PRV   30";
  text.replace(text.find(prv), prv.size(), "PRV   " + std::to_string(prvSetting));
  const std::string path = folder + "/hillside.inp";
  std::ofstream(path) << text;
  return path;
}

// The pressure-units code that the engine reports for a network; -1 when
// its ENgetoption does not answer code 25.
int reportedPressureUnits(const std::string& network, const std::string& report) {
  velmo::ToolkitBinding tk;
  if (velmo::bindToolkit(tk, velmo::ToolkitSet::Analysis, false) != velmo::BindResult::Bound) return -1;
  const velmo::OptionalToolkit optional = velmo::bindOptionalToolkit(tk.library);
  float code = -1.0f;
  int rc = 1;
  if (tk.ENopen(network.c_str(), report.c_str(), "") == 0) {
    if (optional.ENgetoption) rc = optional.ENgetoption(velmo::kPressureUnits, &code);
    tk.ENclose();
  }
  velmo::releaseToolkit(tk);
  return rc == 0 ? static_cast<int>(code) : -1;
}

struct UnitsCase {
  const char* line;
  int code;           // the pressure-units code the line gives
  double perMetre;    // the unit per metre of head, as EPANET converts
};

class HillsidePressureLine : public testing::TestWithParam<UnitsCase> {
 protected:
  void SetUp() override {
    base = velmo_test::makeTempFolder();
    ASSERT_FALSE(base.empty());
    progress = std::tmpfile();
    velmo::setProgressRedirect(progress);
  }
  void TearDown() override {
    velmo::setProgressRedirect(nullptr);
    if (progress) std::fclose(progress);
    fs::remove_all(base);
  }

  // Single pipe failures, hours 6 to 18 of 24, 20 m required; the folder.
  std::string analyse(const std::string& name, const std::string& line, double perMetre) {
    const std::string folder = base + "/" + name;
    fs::create_directories(folder);
    const std::string network = hillsideWith(folder, line, 30.0 * perMetre);
    EXPECT_EQ(Velmo_RunSingle(1, 1, network.c_str(), folder.c_str(), (folder + "/r.txt").c_str(), 24,
                              20.0f, 6, 12, 0.1f, 50.0f, 100),
              0);
    return folder;
  }

  velmo_test::ToolkitPathScope engine{VELMO_ENGINE_PATH};
  velmo_test::MessageCapture capture;
  std::string base;
  std::FILE* progress = nullptr;
};

TEST_P(HillsidePressureLine, GivesTheFailuresOfTheUnchangedFile) {
  const UnitsCase& c = GetParam();
  {
    const std::string probe = base + "/probe";
    fs::create_directories(probe);
    const int reported = reportedPressureUnits(hillsideWith(probe, c.line, 30.0), probe + "/r.txt");
    if (reported < 0)
      GTEST_SKIP() << "the engine's ENgetoption does not answer code 25 (EN_PRESS_UNITS)";
    ASSERT_EQ(reported, c.code);
  }
  const std::string unchanged = analyse("unchanged", "", 1.0);
  const std::string withLine = analyse("with_line", c.line, c.perMetre);
  EXPECT_TRUE(capture.messages().empty());
  for (const char* name : kCompared) {
    std::istringstream a(velmo_test::readFile(unchanged + "/" + name));
    std::istringstream b(velmo_test::readFile(withLine + "/" + name));
    int row = 0;
    for (double x, y; a >> x && b >> y; ++row)
      EXPECT_NEAR(y, x, 1e-4 * (1.0 + std::abs(x))) << name << " row " << row;
    EXPECT_EQ(row, 21) << name;  // the unstressed network and 20 pipes
  }
}

INSTANTIATE_TEST_SUITE_P(Lines, HillsidePressureLine,
                         // 6.895 kPa and 0.068948 bar per psi, 0.4333 psi per foot of
                         // head, 0.3048 m per foot.
                         testing::Values(UnitsCase{"Pressure  KPA", 1, 6.895 * 0.4333 / 0.3048},
                                         UnitsCase{"Pressure  BAR", 3, 0.068948 * 0.4333 / 0.3048},
                                         UnitsCase{"Pressure  FEET", 4, 1.0 / 0.3048},
                                         UnitsCase{"Pressure  METERS", 2, 1.0}),
                         [](const testing::TestParamInfo<UnitsCase>& info) {
                           return std::string(info.param.line).substr(10);
                         });

}  // namespace
