// The four-at-a-time pipe coefficients against the one-at-a-time ones, bit
// for bit, over the cases their branches tell apart.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "toolkit/hydraulics/power_law_pipes.h"

namespace {

using engine::SolverLinkStatus;
using namespace engine::hydraulics;

std::uint64_t bits(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Links of every kind the pass meets: pipes and other links, open and
// closed, flows of both signs and none, gradients on both sides of the
// smallest one, with and without minor loss.
struct Links {
  std::vector<double> flow, resistance, minorLoss, p, y;
  std::vector<SolverLinkStatus> status;
  std::vector<std::int32_t> pipeMask;
  std::vector<PowMemo> flowPow;

  explicit Links(int n, unsigned seed) : flow(n), resistance(n), minorLoss(n), p(n, -7.0), y(n, -9.0), status(n), pipeMask(n), flowPow(n) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const SolverLinkStatus statuses[] = {SolverLinkStatus::XHead, SolverLinkStatus::TempClosed, SolverLinkStatus::Closed,
                                         SolverLinkStatus::Open, SolverLinkStatus::Active, SolverLinkStatus::XFlow};
    for (int k = 0; k < n; ++k) {
      const double u = unit(rng);
      flow[k] = u < 0.05 ? 0.0 : u < 0.08 ? -0.0 : (unit(rng) - 0.5) * std::pow(10.0, 6.0 * unit(rng) - 4.0);
      resistance[k] = unit(rng) < 0.2 ? 1e-12 * unit(rng) : std::pow(10.0, 8.0 * unit(rng) - 2.0);
      minorLoss[k] = unit(rng) < 0.5 ? 0.0 : 10.0 * unit(rng);
      status[k] = unit(rng) < 0.7 ? SolverLinkStatus::Open : statuses[rng() % 6];
      pipeMask[k] = unit(rng) < 0.85 ? -1 : 0;
      flowPow[k].value = std::pow(std::fabs(flow[k]) + 1e-9, 0.852) * (0.5 + unit(rng));
    }
  }

  PowerLawPipeArrays arrays() {
    return PowerLawPipeArrays{flow.data(), status.data(), pipeMask.data(), resistance.data(), minorLoss.data(),
                              flowPow.data(), p.data(), y.data()};
  }
};

TEST(PowerLawPipes, FourAtATimeGiveTheBitsOfOneAtATime) {
  if (!powerLawPipesVectorized()) GTEST_SKIP() << "no vector path on this build or CPU";
  int compared = 0;
  for (const double n : {1.852, 2.0}) {
    // Every remainder after whole groups of four, and a long run.
    for (const int count : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 4001}) {
      Links vector(count, 1000u + count), scalar(count, 1000u + count);
      powerLawPipes(vector.arrays(), n, count, true);
      powerLawPipes(scalar.arrays(), n, count, false);
      for (int k = 0; k < count; ++k) {
        ASSERT_EQ(bits(vector.p[k]), bits(scalar.p[k])) << "p of link " << k << " of " << count << ", n " << n;
        ASSERT_EQ(bits(vector.y[k]), bits(scalar.y[k])) << "y of link " << k << " of " << count << ", n " << n;
        if (!scalar.pipeMask[k]) {
          EXPECT_EQ(vector.p[k], -7.0) << "link " << k << " is no pipe but was written";
          EXPECT_EQ(scalar.p[k], -7.0) << "link " << k << " is no pipe but was written";
        }
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 8000);
}

TEST(PowerLawPipes, OneAtATimeFollowsTheHeadLossBranches) {
  // One pipe, n = 2, R = 3, |q|^(n-1) = 0.5 held: gradient 2*3*0.5 = 3.
  Links links(1, 1);
  links.pipeMask[0] = -1;
  links.resistance[0] = 3.0;
  links.minorLoss[0] = 0.0;
  links.flowPow[0].value = 0.5;
  struct Case {
    const char* name;
    double flow, minorLoss;
    SolverLinkStatus status;
    double p, y;
  } cases[] = {
      {"curved", -0.5, 0.0, SolverLinkStatus::Open, 1.0 / 3.0, (3.0 * 0.5 / 2.0) * -1.0 / 3.0},
      {"with minor loss", 0.5, 2.0, SolverLinkStatus::Open, 1.0 / 5.0, (0.75 + 0.5) / 5.0},
      {"closed", 0.25, 0.0, SolverLinkStatus::Closed, 1.0 / 1.0e8, 0.25},
  };
  for (const Case& c : cases) {
    links.flow[0] = c.flow;
    links.minorLoss[0] = c.minorLoss;
    links.status[0] = c.status;
    powerLawPipe(links.arrays(), 2.0, 0);
    EXPECT_DOUBLE_EQ(links.p[0], c.p) << c.name;
    EXPECT_DOUBLE_EQ(links.y[0], c.y) << c.name;
  }
  // Below the smallest gradient the loss is linear with slope 1e-7 / n.
  links.flow[0] = 2.0;
  links.minorLoss[0] = 0.0;
  links.status[0] = SolverLinkStatus::Open;
  links.resistance[0] = 1e-12;
  powerLawPipe(links.arrays(), 2.0, 0);
  EXPECT_DOUBLE_EQ(links.p[0], 2.0e7);
  EXPECT_DOUBLE_EQ(links.y[0], 2.0);
}

}  // namespace
