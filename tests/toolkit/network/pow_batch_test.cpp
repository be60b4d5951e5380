// The batch pow against the engine's scalar pow, bit for bit, on every
// vector path the CPU has, over the arguments the solver meets and over the
// whole range of doubles: special values, results that overflow or
// underflow, x near 1, lengths that are not a multiple of the vector width.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "toolkit/network/engine_math.h"
#include "toolkit/network/engine_pow_batch.h"

namespace {

using Rng = std::mt19937_64;

struct Arguments {
  std::vector<double> x, y;
  void add(double xv, double yv) {
    x.push_back(xv);
    y.push_back(yv);
  }
};

double fromBits(std::uint64_t b) {
  double v;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

double logUniform(Rng& rng, double lo, double hi) {
  std::uniform_real_distribution<double> u(std::log(lo), std::log(hi));
  return std::exp(u(rng));
}

// Exponents the solver raises flows, speeds and pressure ratios to:
// Hazen-Williams n - 1, emitters' and pressure-driven demands' 1/e - 1,
// pumps' n - 1 and 2 - n.
std::vector<double> solverExponents(Rng& rng) {
  std::vector<double> e = {0.852, 0.85, 1.852 - 1.0, 1.85 - 1.0, 2.0 - 1.0, 1.0 / 0.5 - 1.0, 1.0 / 0.75 - 1.0,
                           1.0 / 0.6 - 1.0, 1.0 / 0.9 - 1.0, 0.5, 1.5, 2.0, 3.0};
  std::uniform_real_distribution<double> pump(0.5, 3.0);
  for (int i = 0; i < 40; ++i) {
    const double n = pump(rng);
    e.push_back(n - 1.0);
    e.push_back(2.0 - n);
  }
  return e;
}

constexpr int kRandomCount = 1 << 20;

void solverRange(Arguments& a, Rng& rng) {
  const std::vector<double> e = solverExponents(rng);
  std::uniform_int_distribution<size_t> pick(0, e.size() - 1);
  for (int i = 0; i < kRandomCount; ++i) a.add(logUniform(rng, 1e-12, 1e6), e[pick(rng)]);
}

void anyBits(Arguments& a, Rng& rng) {
  for (int i = 0; i < kRandomCount; ++i) a.add(fromBits(rng()), fromBits(rng()));
}

void moderateValues(Arguments& a, Rng& rng) {
  std::uniform_real_distribution<double> y(-40.0, 40.0);
  std::bernoulli_distribution negative(0.1);
  for (int i = 0; i < kRandomCount; ++i) a.add((negative(rng) ? -1.0 : 1.0) * logUniform(rng, 1e-300, 1e300), y(rng));
}

void nearOne(Arguments& a, Rng& rng) {
  const std::vector<double> e = solverExponents(rng);
  std::uniform_int_distribution<int> steps(-4096, 4096);
  std::uniform_int_distribution<size_t> pick(0, e.size() - 1);
  const double ys[] = {1e-20, 1e-17, 3e-17, 1e-16, 1e-15, 1e10, 1e15, 1e18, 1e19, -1e19};
  for (int i = 0; i < kRandomCount / 4; ++i) {
    const double xv = 1.0 + steps(rng) * 0x1p-53;  // ulps of 1 above and below
    const double yv = i % 2 ? e[pick(rng)] : ys[i % 10] * (1.0 + 1e-3 * (i % 7));
    a.add(xv, yv);
  }
}

// Products y log2(x) near the ends of the normal and subnormal results
// (1024, -1022, -1075) and within 2^-54 of 0.
void edgeResults(Arguments& a, Rng& rng) {
  std::uniform_real_distribution<double> target(-1100.0, 1100.0), tiny(-2e-16, 2e-16);
  std::uniform_real_distribution<double> ends(-12.0, 12.0);
  const double limits[] = {1024.0, -1022.0, -1075.0, 512.0 / std::log(2.0), -512.0 / std::log(2.0)};
  for (int i = 0; i < kRandomCount / 2; ++i) {
    const double x = logUniform(rng, 1e-200, 1e200);
    if (x == 1.0) continue;
    double t;
    switch (i % 4) {
      case 0: t = target(rng); break;
      case 1: t = limits[i % 5] + ends(rng); break;
      case 2: t = tiny(rng); break;
      default: t = limits[i % 5] * (1.0 + 1e-15 * ends(rng)); break;
    }
    a.add(x, t / std::log2(x));
  }
}

// Every power of two, subnormals, zeros, infinities and NaNs against a set
// of exponents with and without integer and odd-integer values.
void specialValues(Arguments& a, Rng& rng) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double denormMin = std::numeric_limits<double>::denorm_min();
  std::vector<double> xs = {0.0, -0.0, inf, -inf, nan, -nan, 1.0, -1.0, denormMin, -denormMin, 2.2250738585072009e-308,
                            2.2250738585072014e-308, std::numeric_limits<double>::max(), -2.0, -0.5, -3.0, -1e-300};
  for (int k = -1074; k <= 1023; ++k) {
    xs.push_back(std::ldexp(1.0, k));
    xs.push_back(-std::ldexp(1.0, k));
  }
  std::uniform_int_distribution<std::uint64_t> mantissa(1, (1ULL << 52) - 1);
  for (int i = 0; i < 200; ++i) xs.push_back(fromBits(mantissa(rng)));  // subnormal
  std::vector<double> ys = {0.0, -0.0, 1.0, -1.0, 2.0, -2.0, 3.0, -3.0, 0.5, -0.5, 0.852, 1.852, 0.85, inf, -inf, nan,
                            1e300, -1e300, 1e19, 9007199254740993.0, 4503599627370497.0, 1075.0, -1075.0, 1e-18,
                            -1e-20, 5e-324, 0x1p-65, 0x1p-66, 0x1p63, 0x1.fffffffffffffp62};
  for (const double yv : solverExponents(rng)) ys.push_back(yv);
  for (const double xv : xs)
    for (const double yv : ys) a.add(xv, yv);
}

struct ArgumentCase {
  const char* name;
  std::function<void(Arguments&, Rng&)> fill;
};

void PrintTo(const ArgumentCase& c, std::ostream* os) { *os << c.name; }

using engine::PowBatchPath;

const PowBatchPath kVectorPaths[] = {PowBatchPath::Avx2, PowBatchPath::Avx512};

std::string missingPathMessage(PowBatchPath path) {
  return std::string("no ") + engine::powBatchPathName(path) + " path here (CPU without it, or no musl libm in this build)";
}

// Compares the batch pow on `path` with the scalar pow element by element:
// over the whole array at once and in pieces of 1 to 19 elements (every
// remainder of either vector width, alone and after a full vector) from
// every alignment. Returns the elements formed one at a time over the whole
// array.
int expectSameBits(PowBatchPath path, const Arguments& a) {
  const int n = static_cast<int>(a.x.size());
  std::vector<double> expected(n), whole(n), pieces(n);
  for (int i = 0; i < n; ++i) expected[i] = engine::powOf(a.x[i], a.y[i]);
  const int scalar = engine::powBatchOn(path, a.x.data(), a.y.data(), whole.data(), n);
  for (int i = 0, len = 1; i < n; i += len, len = len % 19 + 1) {
    const int m = std::min(len, n - i);
    engine::powBatchOn(path, a.x.data() + i, a.y.data() + i, pieces.data() + i, m);
  }
  int mismatches = 0;
  for (int i = 0; i < n; ++i) {
    const bool wholeSame = std::memcmp(&whole[i], &expected[i], sizeof(double)) == 0;
    const bool piecesSame = std::memcmp(&pieces[i], &expected[i], sizeof(double)) == 0;
    if (!wholeSame || !piecesSame) {
      if (++mismatches <= 10)
        ADD_FAILURE() << std::hexfloat << "pow(" << a.x[i] << ", " << a.y[i] << "): scalar " << expected[i]
                      << ", batch " << whole[i] << ", in pieces " << pieces[i];
    }
  }
  EXPECT_EQ(mismatches, 0) << "of " << n;
  return scalar;
}

std::string pathLabel(PowBatchPath path) { return path == PowBatchPath::Avx512 ? "Avx512" : "Avx2"; }

class PowBatchBits : public ::testing::TestWithParam<std::tuple<PowBatchPath, ArgumentCase>> {};

TEST_P(PowBatchBits, EqualsScalarPow) {
  const auto& [path, arguments] = GetParam();
  if (!engine::powBatchHasPath(path)) GTEST_SKIP() << missingPathMessage(path);
  Rng rng(20240611);
  Arguments a;
  arguments.fill(a, rng);
  expectSameBits(path, a);
}

INSTANTIATE_TEST_SUITE_P(Arguments, PowBatchBits,
                         ::testing::Combine(::testing::ValuesIn(kVectorPaths),
                                            ::testing::Values(ArgumentCase{"SolverRange", solverRange},
                                                              ArgumentCase{"AnyBits", anyBits},
                                                              ArgumentCase{"ModerateValues", moderateValues},
                                                              ArgumentCase{"NearOne", nearOne},
                                                              ArgumentCase{"EdgeResults", edgeResults},
                                                              ArgumentCase{"SpecialValues", specialValues})),
                         [](const auto& info) {
                           return pathLabel(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
                         });

// The identity above holds trivially if every lane falls back to the scalar
// pow: over the solver's arguments each vector path must form nearly all.
class PowBatchPaths : public ::testing::TestWithParam<PowBatchPath> {};

TEST_P(PowBatchPaths, VectorPathFormsSolverArguments) {
  if (!engine::powBatchHasPath(GetParam())) GTEST_SKIP() << missingPathMessage(GetParam());
  Rng rng(7);
  Arguments a;
  solverRange(a, rng);
  const int scalar = expectSameBits(GetParam(), a);
  EXPECT_LT(scalar, static_cast<int>(a.x.size()) / 1000);
}

INSTANTIATE_TEST_SUITE_P(Paths, PowBatchPaths, ::testing::ValuesIn(kVectorPaths),
                         [](const auto& info) { return pathLabel(info.param); });

// powBatch itself takes the widest path the CPU has.
TEST(PowBatch, TakesTheWidestPath) {
  PowBatchPath widest = PowBatchPath::Scalar;
  for (const PowBatchPath path : kVectorPaths)
    if (engine::powBatchHasPath(path)) widest = path;
  EXPECT_EQ(engine::powBatchPath(), widest);
  EXPECT_EQ(engine::powBatchVectorized(), widest != PowBatchPath::Scalar);
}

}  // namespace
