// The store of saved hydraulic periods: what a period reads back as (single
// precision, no flow through a closed link, the status and the settings),
// the same whether it stayed in memory or went to the file, in a copy and a
// prefix copy, and a file that cannot be read.
#include <gtest/gtest.h>

#include <vector>

#include "toolkit/hydraulics/hydraulic_state.h"
#include "toolkit/hydraulics/saved_periods.h"

namespace engine {
namespace {

constexpr std::size_t kNodes = 3, kLinks = 4, kPeriods = 9;
// One record: floats for 2 x 3 node values and 2 x 4 link values, 4 status bytes.
constexpr std::size_t kRecordBytes = (2 * kNodes + 2 * kLinks) * sizeof(float) + kLinks;

struct PeriodValues {
  std::vector<double> demand, head, flow, setting;
  std::vector<SolverLinkStatus> status;
};

// Values that differ from period to period and lose digits as floats; link
// 1 is closed in odd periods, link 3 a valve without a setting.
PeriodValues valuesOf(std::size_t p) {
  PeriodValues v;
  for (std::size_t n = 0; n < kNodes; ++n) {
    v.demand.push_back(0.1 * static_cast<double>(p + n) + 1e-9);
    v.head.push_back(100.0 + 1.0 / 3.0 * static_cast<double>(p * 7 + n));
  }
  for (std::size_t k = 0; k < kLinks; ++k) {
    v.flow.push_back(-2.0 / 7.0 * static_cast<double>(p + k + 1));
    v.setting.push_back(k == 3 ? kMissingSetting : 0.9 + 0.01 * static_cast<double>(p));
    v.status.push_back(k == 1 && p % 2 == 1 ? SolverLinkStatus::Closed : SolverLinkStatus::Active);
  }
  return v;
}

void fill(SavedPeriods& saved, std::size_t boundBytes) {
  beginSavedPeriods(saved, kNodes, kLinks, boundBytes);
  for (std::size_t p = 0; p < kPeriods; ++p) {
    const PeriodValues v = valuesOf(p);
    ASSERT_EQ(keepPeriod(saved, static_cast<long>(p * 600), v.demand, v.head, v.flow, v.status, v.setting), 0);
    setLastPeriodStep(saved, p + 1 < kPeriods ? 600 : 0);
  }
}

void expectPeriods(const SavedPeriods& saved, std::size_t count) {
  ASSERT_EQ(savedPeriodCount(saved), count);
  SavedPeriod period;
  for (std::size_t p = 0; p < count; ++p) {
    ASSERT_EQ(readPeriod(saved, p, period), 0) << "period " << p;
    const PeriodValues v = valuesOf(p);
    EXPECT_EQ(period.time, static_cast<long>(p * 600));
    EXPECT_EQ(period.step, p + 1 < kPeriods ? 600 : 0);
    for (std::size_t n = 0; n < kNodes; ++n) {
      EXPECT_EQ(period.nodeDemand[n], static_cast<float>(v.demand[n]));
      EXPECT_EQ(period.nodeHead[n], static_cast<float>(v.head[n]));
    }
    for (std::size_t k = 0; k < kLinks; ++k) {
      const bool closed = v.status[k] <= SolverLinkStatus::Closed;
      EXPECT_EQ(period.linkFlow[k], closed ? 0.0f : static_cast<float>(v.flow[k])) << "period " << p << " link " << k;
      EXPECT_EQ(period.linkSetting[k], static_cast<float>(v.setting[k]));
      EXPECT_EQ(static_cast<SolverLinkStatus>(period.linkStatus[k]), v.status[k]);
    }
  }
  if (count > 0) {
    EXPECT_EQ(period.linkSetting[3], kMissingSetting);  // exact as a float: still "no setting"
  }
  EXPECT_EQ(readPeriod(saved, count, period), 307);
}

struct Bound {
  const char* name;
  std::size_t bytes;
  bool spills;
};

class SavedPeriodsBound : public ::testing::TestWithParam<Bound> {};

TEST_P(SavedPeriodsBound, ReadBackAsKeptCopiedAndCutShort) {
  SavedPeriods saved;
  fill(saved, GetParam().bytes);
  EXPECT_EQ(saved.file.isOpen(), GetParam().spills);
  expectPeriods(saved, kPeriods);

  const SavedPeriods copy = saved;  // a file of its own
  releaseSavedPeriods(saved);
  expectPeriods(copy, kPeriods);

  SavedPeriods prefix;
  for (std::size_t count : {std::size_t{0}, std::size_t{2}, std::size_t{5}, kPeriods, kPeriods + 3}) {
    ASSERT_EQ(copySavedPeriods(copy, count, prefix), 0);
    expectPeriods(prefix, std::min(count, kPeriods));
  }
}

INSTANTIATE_TEST_SUITE_P(Bounds, SavedPeriodsBound,
                         ::testing::Values(Bound{"AllInFile", 0, true}, Bound{"ThreeInMemory", 3 * kRecordBytes + 5, true},
                                           Bound{"AllInMemory", 1 << 20, false}),
                         [](const ::testing::TestParamInfo<Bound>& info) { return std::string(info.param.name); });

// A new run starts empty, with a fresh file; periods the file no longer
// holds read as the hydraulics file's read error.
TEST(SavedPeriods, NewRunStartsEmptyAndALostFileReadsAs307) {
  SavedPeriods saved;
  fill(saved, 2 * kRecordBytes);
  fill(saved, 2 * kRecordBytes);
  expectPeriods(saved, kPeriods);
  SavedPeriod period;
  ASSERT_EQ(readPeriod(saved, 1, period), 0);
  saved.file.close();
  EXPECT_EQ(readPeriod(saved, 1, period), 0);  // still in memory
  EXPECT_EQ(readPeriod(saved, 2, period), 307);
}

}  // namespace
}  // namespace engine
