// A contaminant run through the exported toolkit functions, in the order a
// binding program uses them: chemical quality type, hydraulics kept with
// ENinitH(1), then after ENopenQ a pattern "Contam" and a mass booster at
// every node, ENinitQ and the ENrunQ / ENnextQ loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "toolkit/include/toolkit_api.h"
#include "tests/scratch_folder.h"

namespace {

std::string fixture(const char* name) { return std::string(TOOLKIT_FIXTURES_DIR) + "/quality/" + name; }
std::string report(const char* test) { return velmo_test::scratchDir() + std::string("quality_api_") + test + ".rpt"; }

// 100 mg/min into the 20 gpm leaving J1.
const double kBoosted = 100.0 / (20.0 * 3.785411784);

struct ContaminantRun : ::testing::Test {
  void SetUp() override {
    ASSERT_EQ(ENopen(fixture("contaminant_chain.inp").c_str(), report(name()).c_str(), ""), 0);
    ASSERT_EQ(ENsetqualtype(1, "Contaminant", "mg/L", ""), 0);
    ASSERT_EQ(ENopenH(), 0);
    ASSERT_EQ(ENinitH(1), 0);
    long t = 0, step = 0;
    do {
      ASSERT_LT(ENrunH(&t), 100);
      ASSERT_EQ(ENnextH(&step), 0);
    } while (step > 0);
    ASSERT_EQ(ENcloseH(), 0);
    ASSERT_EQ(ENopenQ(), 0);
    ASSERT_EQ(ENaddpattern("Contam"), 0);
    ASSERT_EQ(ENgetpatternindex("Contam", &pattern), 0);
    std::vector<float> m(11, 0.0f);
    for (int h = 2; h <= 7; ++h) m[static_cast<std::size_t>(h)] = 1.0f;
    ASSERT_EQ(ENsetpattern(pattern, m.data(), 11), 0);
    ASSERT_EQ(ENgetnodeindex("J1", &j1), 0);
    int nodes = 0;
    ENgetcount(0, &nodes);
    for (int i = 1; i <= nodes; ++i) {
      ENsetnodevalue(i, 6, static_cast<float>(pattern));
      ENsetnodevalue(i, 7, 1.0f);
      ASSERT_EQ(ENsetnodevalue(i, 5, i == j1 ? 100.0f : 0.0f), 0);
    }
    ASSERT_EQ(ENinitQ(0), 0);
  }
  void TearDown() override {
    ENcloseQ();
    ENclose();
  }
  static const char* name() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }
  int pattern = 0, j1 = 0;
};

TEST_F(ContaminantRun, BoosterFollowsPatternHourByHour) {
  long t = 0, step = 0;
  std::vector<long> times;
  std::vector<float> atJ1, massAtJ1;
  do {
    ASSERT_EQ(ENrunQ(&t), 0);
    times.push_back(t);
    float v = 0.0f;
    ASSERT_EQ(ENgetnodevalue(j1, 12, &v), 0);
    atJ1.push_back(v);
    ASSERT_EQ(ENgetnodevalue(j1, EN_SOURCEMASS, &v), 0);
    massAtJ1.push_back(v);
    ASSERT_EQ(ENnextQ(&step), 0);
  } while (step > 0);
  ASSERT_EQ(times.size(), 11u);
  for (std::size_t k = 0; k < times.size(); ++k) {
    EXPECT_EQ(times[k], static_cast<long>(k) * 3600);
    // The value at hour k is that of the hour before it.
    const bool injecting = k >= 3 && k <= 8;
    EXPECT_NEAR(atJ1[k], injecting ? kBoosted : 0.0, 1e-4) << "hour " << k;
    // The mass injected so far, reported as EPANET reports it: the rate in
    // mg/min times the seconds it ran.
    const double seconds = 3600.0 * static_cast<double>(std::max(0, std::min(static_cast<int>(k), 8) - 2));
    EXPECT_NEAR(massAtJ1[k], 100.0 * seconds, 1.0) << "hour " << k;
  }
  // A new quality run starts counting again.
  ASSERT_EQ(ENinitQ(0), 0);
  float v = -1.0f;
  ASSERT_EQ(ENgetnodevalue(j1, EN_SOURCEMASS, &v), 0);
  EXPECT_EQ(v, 0.0f);
}

TEST_F(ContaminantRun, SourceChangeDuringRunCountsFromNextStep) {
  long t = 0, step = 0;
  float v = 0.0f;
  for (int k = 0; k < 4; ++k) {
    ASSERT_EQ(ENrunQ(&t), 0);
    ASSERT_EQ(ENnextQ(&step), 0);
  }
  ASSERT_EQ(ENrunQ(&t), 0);
  EXPECT_EQ(t, 4 * 3600);
  ASSERT_EQ(ENgetnodevalue(j1, 12, &v), 0);
  EXPECT_NEAR(v, kBoosted, 1e-4);
  ASSERT_EQ(ENsetnodevalue(j1, 5, 200.0f), 0);
  ASSERT_EQ(ENgetnodevalue(j1, 12, &v), 0);
  EXPECT_NEAR(v, kBoosted, 1e-4);
  ASSERT_EQ(ENnextQ(&step), 0);
  ASSERT_EQ(ENrunQ(&t), 0);
  ASSERT_EQ(ENgetnodevalue(j1, 12, &v), 0);
  EXPECT_NEAR(v, 2.0 * kBoosted, 2e-4);
}

TEST(QualityApi, OpenQualityNeedsSavedHydraulics) {
  ASSERT_EQ(ENopen(fixture("contaminant_chain.inp").c_str(), report("unsaved").c_str(), ""), 0);
  ASSERT_EQ(ENsetqualtype(1, "Contaminant", "mg/L", ""), 0);
  ASSERT_EQ(ENopenH(), 0);
  ASSERT_EQ(ENinitH(0), 0);
  long t = 0, step = 0;
  do {
    ASSERT_LT(ENrunH(&t), 100);
    ASSERT_EQ(ENnextH(&step), 0);
  } while (step > 0);
  ASSERT_EQ(ENcloseH(), 0);
  EXPECT_EQ(ENopenQ(), 104);
  ENclose();
}

}  // namespace
