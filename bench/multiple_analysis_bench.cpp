// Multiple-failure analysis benchmark: Velmo_RunMultiple on Net3 (pipe
// failure, analysis type 3, maxMag 3, numRandom 10, seed 1, 24 h) beside the
// bare toolkit runs that the same analysis needs, on the same engine in the
// same process: the preparation pass's open and close, the sizing run
// (hydraulics kept for its quality pass), and per scenario two hydraulic
// runs (probe and scenario) with the scenario's pipes closed over the
// failure window, each opening the network file anew. The scenarios are
// rebuilt from the analysis's own status rows and seed, so both sides solve
// the same stressed networks. What the analysis spends beyond the bare runs
// (node value reads, per-period stress bindings, demand removal, metrics,
// result files) is Velmocode's overhead; prints scenarios per second and
// that overhead.
//
// Own flags (before the Google Benchmark ones):
//   --toolkit=<library>  default: our libepanet2 from this build
//   --network=<inp>      default: Net3 from the shared networks folder
//   --pairs=<n>          interleaved analysis / bare pairs for the overhead
//                        figure (default 3)
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <ctime>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/combination_selector.h"
#include "analysis/random_generator.h"
#include "interface/platform/platform.h"
#include "interface/platform/toolkit_binding.h"
#include "interface/velmocode.h"
#include "network_file.h"
#include "stress/failure_window.h"

namespace {

constexpr int kSimDurationH = 24;
constexpr int kNumRandom = 10;
constexpr int kMaxMag = 3;
constexpr int kSeed = 1;
constexpr int kFailStartH = 2;
constexpr int kFailDurH = 4;

std::string networkFile;
std::string resultsFolder;
std::string reportFile;

int messageCount = 0;
void countMessage(void*, const char* caption, const char* text) {
  ++messageCount;
  std::fprintf(stderr, "%s: %s\n", caption, text);
}

// CPU time of each side's calls in the interleaved pairs: the fastest call
// is the one least disturbed by other work on the machine.
struct Tally {
  double seconds = 0.0;
  double fastest = 0.0;
  long runs = 0;
  void add(double s) {
    seconds += s;
    fastest = runs == 0 || s < fastest ? s : fastest;
    ++runs;
  }
};
Tally analysisTally, bareTally;
int scenarioCount = 0;

int runAnalysis() {
  return Velmo_RunMultiple(1, kSeed, 0, 1, 3, networkFile.c_str(), resultsFolder.c_str(),
                           reportFile.c_str(), kSimDurationH, kNumRandom, 20.0f, kFailStartH,
                           kFailDurH, 0.0f, 0.0f, 0, kMaxMag);
}

// Rows of integers of a result file ("%i\t" or "%i \t" separated).
std::vector<std::vector<int>> readRows(const std::string& path) {
  std::vector<std::vector<int>> rows;
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return rows;
  char line[1 << 16];
  while (std::fgets(line, sizeof line, f)) {
    std::vector<int> row;
    char* p = line;
    char* end = nullptr;
    for (long v = std::strtol(p, &end, 10); end != p; v = std::strtol(p, &end, 10)) {
      row.push_back(static_cast<int>(v));
      p = end;
    }
    rows.push_back(row);
  }
  std::fclose(f);
  return rows;
}

// The pipe-failure flag vector of every run of the warm-up analysis, in run
// order: magnitudes 0 and 1 are fixed, and from magnitude 2 on the
// selection's own buildCombination extends the carried rows that the
// analysis saved and draws the random ones from the same seed.
std::vector<std::vector<int>> scenarioFlags(int pipeCount) {
  const auto mags = readRows(resultsFolder + "/StressMags.txt");
  const auto rows = readRows(resultsFolder + "/FailureStatus_pipes.txt");
  const auto runs = readRows(resultsFolder + "/FailureStatus_RunsSaved.txt");
  std::vector<std::vector<int>> flags;
  if (rows.size() != runs.size()) return flags;
  velmo::CombinationSelector selector =
      velmo::createCombinationSelector(1, pipeCount, kNumRandom, {});
  velmo::seedRandom(kSeed);
  const size_t firstCarried = 2 + static_cast<size_t>(pipeCount);
  for (int m = 0; m <= kMaxMag; ++m) {
    selector.carriedCount = 0;
    for (size_t r = firstCarried; r < rows.size() && m >= 2; ++r) {
      const int run = runs[r].at(0);
      if (mags.at(static_cast<size_t>(run)).at(0) != m - 1) continue;
      std::copy(rows[r].begin(), rows[r].end(),
                selector.carriedFlags.begin() + selector.carriedCount * pipeCount);
      ++selector.carriedCount;
    }
    const int count = velmo::countCombinations(selector, m);
    for (int c = 0; c < count; ++c) {
      std::vector<int> f(static_cast<size_t>(pipeCount), 0);
      velmo::buildCombination(selector, m, c, f.data());
      flags.push_back(f);
    }
  }
  return flags;
}

std::vector<std::vector<int>> scenarios;
std::vector<int> pipeLinks;  // toolkit index of every pipe (link type 1)

void BM_MultipleAnalysis(benchmark::State& state) {
  for (auto _ : state) {
    const int messagesBefore = messageCount;
    runAnalysis();
    if (messageCount != messagesBefore) {
      state.SkipWithError("the analysis showed a message");
      return;
    }
  }
  state.counters["scenarios"] = scenarioCount;
  state.counters["scenarios_per_s"] =
      benchmark::Counter(scenarioCount, benchmark::Counter::kIsIterationInvariantRate);
}

// One hydraulic run as the analysis makes it: open, duration, run with the
// flagged pipes closed over the failure window, close.
bool hydraulicRun(const velmo::ToolkitBinding& en, int saveFlag, bool withQuality,
                  const std::vector<int>* pipeFlags) {
  if (en.ENopen(networkFile.c_str(), reportFile.c_str(), "") > 0) return false;
  long t = 0, tstep = 0;
  bool ok = en.ENsettimeparam(velmo::kDuration, kSimDurationH * 3600L) <= 0 &&
            en.ENopenH() <= 0 && en.ENinitH(saveFlag) <= 0;
  if (ok) {
    std::vector<int> times;
    do {
      en.ENrunH(&t);
      times.push_back(static_cast<int>(t));
      if (pipeFlags) {
        const int k = static_cast<int>(times.size()) - 1;
        const velmo::WindowEvents events =
            velmo::failureWindowEvents(kFailStartH, kFailDurH, times.data(), k);
        for (size_t i = 0; i < pipeFlags->size() && (events.starts || events.ends); ++i)
          if ((*pipeFlags)[i]) {
            if (events.starts) en.ENsetlinkvalue(pipeLinks[i], velmo::kLinkStatus, 0.0f);
            if (events.ends) en.ENsetlinkvalue(pipeLinks[i], velmo::kLinkStatus, 1.0f);
          }
      }
      en.ENnextH(&tstep);
    } while (tstep > 0);
    en.ENcloseH();
  }
  if (ok && withQuality) {
    ok = en.ENopenQ() <= 0 && en.ENinitQ(0) <= 0;
    if (ok) {
      do {
        en.ENrunQ(&t);
        en.ENnextQ(&tstep);
      } while (tstep > 0);
      en.ENcloseQ();
    }
  }
  en.ENclose();
  return ok;
}

// The bare runs of one analysis; false when a toolkit call failed.
bool bareAnalysisRuns(const velmo::ToolkitBinding& en) {
  bool ok = en.ENopen(networkFile.c_str(), reportFile.c_str(), "") <= 0;  // preparation
  en.ENclose();
  ok = ok && hydraulicRun(en, 1, true, nullptr);  // sizing
  for (size_t s = 0; ok && s < scenarios.size(); ++s)
    ok = hydraulicRun(en, 0, false, &scenarios[s]) && hydraulicRun(en, 0, false, &scenarios[s]);
  return ok;
}

// One binding per set, as the analysis has them (binding resets the record).
bool bindBare(velmo::ToolkitBinding& en, velmo::ToolkitBinding& stress) {
  if (velmo::bindToolkit(en, velmo::ToolkitSet::Analysis, false) != velmo::BindResult::Bound ||
      velmo::bindToolkit(stress, velmo::ToolkitSet::PipeFailure, false) !=
          velmo::BindResult::Bound)
    return false;
  en.ENsetlinkvalue = stress.ENsetlinkvalue;
  return true;
}

void BM_BareEngineRuns(benchmark::State& state) {
  velmo::ToolkitBinding en, stress;
  if (!bindBare(en, stress)) {
    state.SkipWithError("the toolkit does not bind");
    return;
  }
  for (auto _ : state) {
    if (!bareAnalysisRuns(en)) {
      state.SkipWithError("a bare toolkit run failed");
      break;
    }
  }
  velmo::releaseToolkit(stress);
  velmo::releaseToolkit(en);
  state.counters["scenarios"] = scenarioCount;
  state.counters["scenarios_per_s"] =
      benchmark::Counter(scenarioCount, benchmark::Counter::kIsIterationInvariantRate);
}

double cpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// Alternates whole analyses and their bare runs, so that load from other
// work on the machine falls on both sides alike, and keeps the fastest
// process CPU time of each.
void interleavedPairs(int pairs) {
  velmo::ToolkitBinding en, stress;
  if (!bindBare(en, stress)) return;
  for (int i = 0; i < pairs; ++i) {
    double start = cpuSeconds();
    runAnalysis();
    analysisTally.add(cpuSeconds() - start);
    start = cpuSeconds();
    if (!bareAnalysisRuns(en)) break;
    bareTally.add(cpuSeconds() - start);
  }
  velmo::releaseToolkit(stress);
  velmo::releaseToolkit(en);
}

}  // namespace

int main(int argc, char** argv) {
  std::string library = VELMO_ENGINE_LIBRARY;
  networkFile = std::string(VELMO_NETWORKS_DIR) + "/Net3.inp";
  int pairs = 3;
  std::vector<char*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--toolkit=", 10) == 0) {
      library = argv[i] + 10;
    } else if (std::strncmp(argv[i], "--network=", 10) == 0) {
      networkFile = argv[i] + 10;
    } else if (std::strncmp(argv[i], "--pairs=", 8) == 0) {
      pairs = std::atoi(argv[i] + 8);
    } else {
      rest.push_back(argv[i]);
    }
  }
  int restCount = static_cast<int>(rest.size());
  benchmark::Initialize(&restCount, rest.data());
  if (networkFileMissing("multiple_analysis_bench", networkFile)) return 1;

  resultsFolder = std::string(VELMO_BENCH_WORK_DIR) + "/multiple_analysis_bench";
  mkdir(resultsFolder.c_str(), 0755);
  reportFile = resultsFolder + "/report.txt";
  velmo::setToolkitPathOverride(library.c_str());
  velmo::setMessageSink(countMessage, nullptr);
  std::FILE* progress = std::fopen("/dev/null", "w");
  velmo::setProgressRedirect(progress);

  // One analysis first: it fixes the scenario count (the seed fixes the
  // combinations) and warms the file cache.
  runAnalysis();
  scenarioCount = static_cast<int>(readRows(resultsFolder + "/StressMags.txt").size());
  if (messageCount > 0 || scenarioCount == 0) {
    std::fprintf(stderr, "the analysis did not run (%d messages)\n", messageCount);
    return 1;
  }
  {
    velmo::ToolkitBinding en;
    if (velmo::bindToolkit(en, velmo::ToolkitSet::Analysis, true) == velmo::BindResult::Bound &&
        en.ENopen(networkFile.c_str(), reportFile.c_str(), "") <= 0) {
      int links = 0, type = 0;
      en.ENgetcount(velmo::kLinkCount, &links);
      for (int i = 1; i <= links; ++i)
        if (en.ENgetlinktype(i, &type) <= 0 && type == velmo::kPipe) pipeLinks.push_back(i);
      en.ENclose();
    }
  }
  scenarios = scenarioFlags(static_cast<int>(pipeLinks.size()));
  if (static_cast<int>(scenarios.size()) != scenarioCount) {
    std::fprintf(stderr, "rebuilt %zu scenarios of %d\n", scenarios.size(), scenarioCount);
    return 1;
  }

  benchmark::RegisterBenchmark("multiple_analysis/Net3_pipes_mag3_random10", BM_MultipleAnalysis)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("bare_engine_runs/Net3_pipes_mag3_random10", BM_BareEngineRuns)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  interleavedPairs(pairs);

  velmo::setProgressRedirect(nullptr);
  if (progress) std::fclose(progress);
  if (analysisTally.runs > 0 && bareTally.runs > 0) {
    const double analysis = analysisTally.fastest;
    const double bare = bareTally.fastest;
    std::printf("\n%d scenarios per analysis (2 hydraulic runs each); fastest CPU time of %ld "
                "interleaved pairs\n",
                scenarioCount, bareTally.runs);
    std::printf("%-22s %12s %16s\n", "", "CPU s / call", "scenarios per s");
    std::printf("%-22s %12.3f %16.1f\n", "Velmo_RunMultiple", analysis, scenarioCount / analysis);
    std::printf("%-22s %12.3f %16.1f\n", "bare engine runs", bare, scenarioCount / bare);
    std::printf("overhead over bare engine runs: %.1f %%\n", 100.0 * (analysis / bare - 1.0));
  }
  return 0;
}
