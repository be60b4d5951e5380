// The required pressure in the network's pressure unit: the conversion on
// its own (a row per flow-unit family and pressure unit), and the
// preparation pass on the fake toolkit with and without the toolkit's
// pressure-units option.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "preparation/network_inventory.h"
#include "preparation/pressure_units.h"
#include "velmo_test_support.h"

namespace {

using velmo::NetworkPressureUnits;

struct ConversionCase {
  const char* name;
  int flowUnits;    // 1 GPM (US customary), 5 LPS (SI)
  int pressureUnits;  // -1: the toolkit does not tell
  double specificGravity;
  double expected;  // the unit's value for 20 m of water
};

class RequiredPressure : public testing::TestWithParam<ConversionCase> {};

// Expected values: 20 m of water by the flow-unit rule (psi: 1.42197020632
// per metre), else the toolkit's pressure for that head, which the reference
// simulator reports as metres x 1.421588 (psi), x 9.801849 (kPa),
// x 0.098016 (bar), x 3.280840 (feet) at specific gravity 1.
TEST_P(RequiredPressure, TwentyMetresInTheNetworkUnit) {
  const ConversionCase& c = GetParam();
  NetworkPressureUnits units;
  units.known = c.pressureUnits >= 0;
  units.code = c.pressureUnits;
  units.specificGravity = c.specificGravity;
  const float got = velmo::requiredPressureInNetworkUnits(20.0f, c.flowUnits, units);
  EXPECT_NEAR(got, c.expected, 2e-5 * c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Units, RequiredPressure,
    testing::Values(
        ConversionCase{"SiUntold", 5, -1, 1.0, 20.0},
        ConversionCase{"UsUntold", 1, -1, 1.0, 28.4394041},
        ConversionCase{"SiMetres", 5, 2, 1.0, 20.0},
        ConversionCase{"SiKpa", 5, 1, 1.0, 196.03698},
        ConversionCase{"SiBar", 5, 3, 1.0, 1.9603262},
        ConversionCase{"SiFeet", 5, 4, 1.0, 65.616798},
        ConversionCase{"SiPsi", 5, 0, 1.0, 28.431759},
        ConversionCase{"UsPsi", 1, 0, 1.0, 28.4394041},
        ConversionCase{"UsKpa", 1, 1, 1.0, 196.09169},
        ConversionCase{"UsMetres", 1, 2, 1.0, 20.005390},
        // psi, kPa and bar scale with the specific gravity, heads do not.
        ConversionCase{"SiKpaHeavy", 5, 1, 1.2, 235.24438},
        ConversionCase{"UsFeetHeavy", 1, 4, 1.2, 54.695369}),
    [](const testing::TestParamInfo<ConversionCase>& info) { return std::string(info.param.name); });

class PressureUnitsPass : public testing::Test {
 protected:
  void SetUp() override {
    folder = velmo_test::makeTempFolder();
    ASSERT_FALSE(folder.empty());
    ASSERT_EQ(velmo::bindToolkit(toolkit, velmo::ToolkitSet::Analysis, true),
              velmo::BindResult::Bound);
  }
  void TearDown() override { velmo::releaseToolkit(toolkit); }

  float prepare(float metres) {
    float limPressure = metres;
    velmo::NetworkInventory inventory;
    EXPECT_TRUE(velmo::prepareNetwork(toolkit, FAKE_TOOLKIT_NETWORK, (folder + "/r.txt").c_str(),
                                      folder.c_str(), 3, false, nullptr, limPressure, inventory));
    return limPressure;
  }

  velmo_test::FakeToolkitScope fake;
  velmo_test::MessageCapture capture;
  velmo::ToolkitBinding toolkit;
  std::string folder;
};

TEST_F(PressureUnitsPass, ReportedUnitIsUsed) {
  FakeToolkit_setPressureUnits(1);  // kPa
  EXPECT_NEAR(prepare(20.0f), 196.03698f, 4e-3f);
  EXPECT_EQ(FakeToolkit_findLog("ENgetoption(25)", 0) >= 0, true);
  EXPECT_TRUE(capture.messages().empty());
}

// A 2.0-era toolkit refuses code 25: the flow-unit rule stays.
TEST_F(PressureUnitsPass, RefusedOptionKeepsTheFlowUnitRule) {
  EXPECT_EQ(prepare(20.0f), 20.0f);
  FakeToolkit_setFlowUnits(1);  // GPM
  EXPECT_EQ(prepare(20.0f), static_cast<float>(20.0 * 1.42197020632));
  EXPECT_TRUE(capture.messages().empty());
}

}  // namespace
