// Scenarios on worker threads: the same analysis at 1, 2, 4, 8 and all
// hardware threads, on our engine through the project API. Single-mode pipe
// failure on ky4 (24 h) and Net6 (6 h, so that the one-thread run stays
// within minutes), and a multiple-failure pipe analysis of Net3 (up to
// magnitude 3, 10 random combinations per magnitude, seeded). Each
// benchmark reports scenarios per second; the table at the end gives the
// speedup over one thread and the speedup per thread.
//
// Own flags (before the Google Benchmark ones):
//   --networks=<folder>  default: the shared networks folder
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "interface/platform/platform.h"
#include "interface/velmocode.h"

namespace {

std::string networksFolder = VELMO_NETWORKS_DIR;
std::string workFolder = std::string(VELMO_BENCH_WORK_DIR) + "/parallel_bench";

void quiet(void*, const char*, const char*) {}

int hardwareThreads() {
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? static_cast<int>(n) : 1;
}

void useThreads(int threads) {
  setenv("VELMO_THREADS", std::to_string(threads).c_str(), 1);
}

int lineCount(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return 0;
  int lines = 0;
  for (int c; (c = std::fgetc(f)) != EOF;) lines += c == '\n';
  std::fclose(f);
  return lines;
}

struct Case {
  const char* name;
  const char* network;
  bool multiple;
  int simDuration;
};
const Case kCases[] = {
    {"ky4_single_pipes", "ky4.inp", false, 24},
    {"Net6_single_pipes", "Net6.inp", false, 6},
    {"Net3_multiple_pipes_m3_r10", "Net3.inp", true, 24},
};

// Seconds of the last run of each case and thread count.
std::map<std::string, std::map<int, double>> secondsOf;
std::map<std::string, int> scenariosOf;

void BM_Analysis(benchmark::State& state) {
  const Case& c = kCases[state.range(0)];
  const int threads = state.range(1) > 0 ? static_cast<int>(state.range(1)) : hardwareThreads();
  const std::string network = networksFolder + "/" + c.network;
  struct stat info;
  if (stat(network.c_str(), &info) != 0) {
    state.SkipWithError(("no network " + network).c_str());
    return;
  }
  const std::string folder = workFolder + "/" + c.name + "_" + std::to_string(threads);
  mkdir(workFolder.c_str(), 0755);
  mkdir(folder.c_str(), 0755);
  const std::string report = folder + "/report.txt";
  useThreads(threads);
  std::FILE* devnull = std::fopen("/dev/null", "w");
  velmo::setProgressRedirect(devnull);
  velmo::setMessageSink(&quiet, nullptr);
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (c.multiple)
      Velmo_RunMultiple(1, 42, 0, 1, 3, network.c_str(), folder.c_str(), report.c_str(),
                        c.simDuration, 10, 20.0f, 6, 12, 0.5f, 0.0f, 100, 3);
    else
      Velmo_RunSingle(1, 1, network.c_str(), folder.c_str(), report.c_str(), c.simDuration,
                      20.0f, 6, 12, 0.5f, 0.0f, 100);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(seconds);
    secondsOf[c.name][threads] = seconds;
  }
  velmo::setMessageSink(nullptr, nullptr);
  velmo::setProgressRedirect(nullptr);
  std::fclose(devnull);
  const int scenarios = lineCount(folder + "/FailedSims.txt");
  scenariosOf[c.name] = scenarios;
  state.counters["threads"] = threads;
  state.counters["scenarios"] = scenarios;
  state.counters["scenarios_per_s"] =
      benchmark::Counter(scenarios * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}

void threadArguments(benchmark::internal::Benchmark* b) {
  const int all = hardwareThreads();
  for (int c = 0; c < static_cast<int>(sizeof kCases / sizeof kCases[0]); ++c) {
    for (int t : {1, 2, 4, 8}) b->Args({c, t});
    if (all != 1 && all != 2 && all != 4 && all != 8) b->Args({c, all});
  }
}
BENCHMARK(BM_Analysis)->Apply(threadArguments)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void printSpeedups() {
  std::printf("\n%-28s %8s %10s %12s %9s %11s\n", "analysis", "threads", "seconds",
              "scenarios/s", "speedup", "per thread");
  for (const auto& [name, byThreads] : secondsOf) {
    const auto one = byThreads.find(1);
    for (const auto& [threads, seconds] : byThreads) {
      const double speedup = one != byThreads.end() ? one->second / seconds : 0.0;
      std::printf("%-28s %8d %10.2f %12.1f %9.2f %11.2f\n", name.c_str(), threads, seconds,
                  scenariosOf[name] / seconds, speedup, speedup / threads);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--networks=", 11) == 0)
      networksFolder = argv[i] + 11;
    else
      rest.push_back(argv[i]);
  }
  velmo::setToolkitPathOverride(VELMO_ENGINE_LIBRARY);
  int restCount = static_cast<int>(rest.size());
  benchmark::Initialize(&restCount, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  printSpeedups();
  return 0;
}
