// The engine's pow on the solver's arguments (flows of 1e-6 to 10 cfs to the
// Hazen-Williams power 0.852): one call per element against powBatch, and
// powBatch on each of its paths.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "toolkit/network/engine_math.h"
#include "toolkit/network/engine_pow_batch.h"

namespace {

struct Flows {
  std::vector<double> x, y, out;
  explicit Flows(int n) : x(n), y(n, 0.852), out(n) {
    std::mt19937_64 rng(1);
    std::uniform_real_distribution<double> u(std::log(1e-6), std::log(10.0));
    for (double& v : x) v = std::exp(u(rng));
  }
};

void BM_ScalarPow(benchmark::State& state) {
  Flows f(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (size_t i = 0; i < f.x.size(); ++i) f.out[i] = engine::powOf(f.x[i], f.y[i]);
    benchmark::DoNotOptimize(f.out.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PowBatch(benchmark::State& state) {
  Flows f(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    engine::powBatch(f.x.data(), f.y.data(), f.out.data(), static_cast<int>(f.x.size()));
    benchmark::DoNotOptimize(f.out.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetLabel(engine::powBatchPathName(engine::powBatchPath()));
}

// Each path on its own, on the sizes of a whole network's links and of the
// few links whose flows still change in a period's last trials.
void BM_PowBatchPath(benchmark::State& state) {
  const auto path = static_cast<engine::PowBatchPath>(state.range(0));
  if (!engine::powBatchHasPath(path)) {
    state.SkipWithError("path missing on this CPU or build");
    return;
  }
  Flows f(static_cast<int>(state.range(1)));
  for (auto _ : state) {
    engine::powBatchOn(path, f.x.data(), f.y.data(), f.out.data(), static_cast<int>(f.x.size()));
    benchmark::DoNotOptimize(f.out.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(1));
  state.SetLabel(engine::powBatchPathName(path));
}

BENCHMARK(BM_ScalarPow)->Arg(4096);
BENCHMARK(BM_PowBatch)->Arg(4096);
BENCHMARK(BM_PowBatchPath)->ArgsProduct({{static_cast<int>(engine::PowBatchPath::Scalar),
                                          static_cast<int>(engine::PowBatchPath::Avx2),
                                          static_cast<int>(engine::PowBatchPath::Avx512)},
                                         {13, 117, 4096}});

}  // namespace

BENCHMARK_MAIN();
