// Multiple-failure analysis benchmark: Velmo_RunMultiple on Net3 (pipe
// failure, analysis type 3, maxMag 3, numRandom 10, seed 1, 24 h) beside the
// bare toolkit runs that the same analysis needs, on the same engine in the
// same process: the preparation pass's open and close, the sizing run
// (hydraulics kept for its quality pass), and per scenario a probe and a
// scenario hydraulic run, each opening the network file anew. What the
// analysis spends beyond them (node value reads, stress routines, metrics,
// result files) is Velmocode's overhead; prints scenarios per second and
// that overhead.
//
// Own flags (before the Google Benchmark ones):
//   --toolkit=<library>  default: our libepanet2 from this build
//   --network=<inp>      default: Net3 from the shared networks folder
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "interface/platform.h"
#include "interface/toolkit_binding.h"
#include "interface/velmocode.h"

namespace {

constexpr int kSimDurationH = 24;
constexpr int kNumRandom = 10;
constexpr int kMaxMag = 3;

std::string networkFile;
std::string resultsFolder;
std::string reportFile;

int messageCount = 0;
void countMessage(void*, const char* caption, const char* text) {
  ++messageCount;
  std::fprintf(stderr, "%s: %s\n", caption, text);
}

// Total real time and runs of each side, for the closing lines.
struct Tally {
  double seconds = 0.0;
  long runs = 0;
};
Tally analysisTally, bareTally;
int scenarioCount = 0;

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int runAnalysis() {
  return Velmo_RunMultiple(1, 1, 0, 1, 3, networkFile.c_str(), resultsFolder.c_str(),
                           reportFile.c_str(), kSimDurationH, kNumRandom, 20.0f, 2, 4, 0.0f,
                           0.0f, 0, kMaxMag);
}

int countLines(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return 0;
  int lines = 0, c;
  while ((c = std::fgetc(f)) != EOF) lines += c == '\n';
  std::fclose(f);
  return lines;
}

void BM_MultipleAnalysis(benchmark::State& state) {
  for (auto _ : state) {
    const double start = now();
    const int messagesBefore = messageCount;
    runAnalysis();
    analysisTally.seconds += now() - start;
    ++analysisTally.runs;
    if (messageCount != messagesBefore) {
      state.SkipWithError("the analysis showed a message");
      return;
    }
  }
  state.counters["scenarios"] = scenarioCount;
  state.counters["scenarios_per_s"] =
      benchmark::Counter(scenarioCount, benchmark::Counter::kIsIterationInvariantRate);
}

// One hydraulic run as the analysis makes it: open, duration, run, close.
bool hydraulicRun(const velmo::ToolkitBinding& en, int saveFlag, bool withQuality) {
  if (en.ENopen(networkFile.c_str(), reportFile.c_str(), "") > 0) return false;
  long t = 0, tstep = 0;
  bool ok = en.ENsettimeparam(velmo::kDuration, kSimDurationH * 3600L) <= 0 &&
            en.ENopenH() <= 0 && en.ENinitH(saveFlag) <= 0;
  if (ok) {
    do {
      en.ENrunH(&t);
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

void BM_BareEngineRuns(benchmark::State& state) {
  velmo::ToolkitBinding en;
  if (velmo::bindToolkit(en, velmo::ToolkitSet::Analysis, false) != velmo::BindResult::Bound) {
    state.SkipWithError("the toolkit does not bind");
    return;
  }
  for (auto _ : state) {
    const double start = now();
    bool ok = en.ENopen(networkFile.c_str(), reportFile.c_str(), "") <= 0;  // preparation
    en.ENclose();
    ok = ok && hydraulicRun(en, 1, true);  // sizing
    for (int s = 0; ok && s < scenarioCount; ++s)
      ok = hydraulicRun(en, 0, false) && hydraulicRun(en, 0, false);
    bareTally.seconds += now() - start;
    ++bareTally.runs;
    if (!ok) {
      state.SkipWithError("a bare toolkit run failed");
      break;
    }
  }
  velmo::releaseToolkit(en);
  state.counters["scenarios"] = scenarioCount;
  state.counters["scenarios_per_s"] =
      benchmark::Counter(scenarioCount, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

int main(int argc, char** argv) {
  std::string library = VELMO_ENGINE_LIBRARY;
  networkFile = std::string(VELMO_NETWORKS_DIR) + "/Net3.inp";
  std::vector<char*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--toolkit=", 10) == 0) {
      library = argv[i] + 10;
    } else if (std::strncmp(argv[i], "--network=", 10) == 0) {
      networkFile = argv[i] + 10;
    } else {
      rest.push_back(argv[i]);
    }
  }
  int restCount = static_cast<int>(rest.size());
  benchmark::Initialize(&restCount, rest.data());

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
  scenarioCount = countLines(resultsFolder + "/StressMags.txt");
  if (messageCount > 0 || scenarioCount == 0) {
    std::fprintf(stderr, "the analysis did not run (%d messages)\n", messageCount);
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

  velmo::setProgressRedirect(nullptr);
  if (progress) std::fclose(progress);
  if (analysisTally.runs > 0 && bareTally.runs > 0) {
    const double analysis = analysisTally.seconds / analysisTally.runs;
    const double bare = bareTally.seconds / bareTally.runs;
    std::printf("\n%d scenarios per analysis (%d hydraulic runs each)\n", scenarioCount, 2);
    std::printf("%-22s %12s %16s\n", "", "s per call", "scenarios per s");
    std::printf("%-22s %12.3f %16.1f\n", "Velmo_RunMultiple", analysis, scenarioCount / analysis);
    std::printf("%-22s %12.3f %16.1f\n", "bare engine runs", bare, scenarioCount / bare);
    std::printf("overhead over bare engine runs: %.1f %%\n", 100.0 * (analysis / bare - 1.0));
  }
  return 0;
}
