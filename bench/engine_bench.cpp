// Engine benchmark: one full 24 h hydraulic extended-period run of Net3, ky4
// and Net6, and the quality loop of the contaminant treatment Velmocode
// applies on Net3 and Net6, timed on our engine (a toolkit library loaded by
// path) and on the reference, epanet-js (EPANET 2.3.5 as WebAssembly), in the
// same run; prints both and the ratio. Parsing is excluded: each network is
// opened once, then every iteration is openH/initH/runH-nextH loop/closeH
// (or openQ/initQ/runQ-nextQ loop/closeQ after one saved hydraulic run, or
// both: a saving hydraulic run, ENinitH(1), followed by the quality loop).
// Parsing is timed on its own too (ENopen and ENclose of ky4 and Net6), and
// so is the readout of one period (ENgetnodevalue / ENgetlinkvalue of every
// node and link, as an analysis reads them at every period; ours only),
// and so are setters on every node or link of grids of growing size, and
// the toolkit calls of a pipe-failure analysis (an open per scenario).
//
// Own flags (before the Google Benchmark ones):
//   --toolkit=<library>      default: our libepanet2 from this build
//   --reference-seconds=<s>  minimum timing per reference job (default 2)
//   --no-reference           time our engine only
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "network_file.h"
#include "tests/reference/toolkit_library.h"

namespace {

using reference::ToolkitLibrary;

constexpr long kDurationS = 24 * 3600;

struct Job {
  std::string kind;     // "hydraulics", "quality", "hydraulics+quality" or "open"
  std::string network;  // file name in the shared networks folder
  double nativeGoalMs;  // native -O3 EPANET 2.3.5, single-threaded
};

const std::vector<Job>& jobs() {
  static const std::vector<Job> list = {
      {"hydraulics", "Net3.inp", 1.5},   {"hydraulics", "ky4.inp", 16.0},
      {"hydraulics", "Net6.inp", 270.0}, {"quality", "Net3.inp", 0.0},
      {"quality", "Net6.inp", 100.0},    {"hydraulics+quality", "Net3.inp", 0.0},
      {"hydraulics+quality", "Net6.inp", 0.0}, {"open", "ky4.inp", 0.0},
      {"open", "Net6.inp", 0.0},
  };
  return list;
}

std::string networkPath(const Job& job) { return std::string(VELMO_NETWORKS_DIR) + "/" + job.network; }
std::string jobName(const Job& job) { return job.kind + ":" + networkPath(job); }
std::string benchName(const Job& job) { return job.kind + "/" + job.network.substr(0, job.network.size() - 4); }

ToolkitLibrary en;

// Periods of the last run, shown beside the times: runs that take different
// time steps do different work and their times do not compare.
long periods = 0;

bool hydraulicRun(int saveFlag, int& code) {
  long t = 0, tstep = 0;
  periods = 0;
  if ((code = en.ENopenH()) >= 100 || (code = en.ENinitH(saveFlag)) >= 100) return false;
  do {
    if ((code = en.ENrunH(&t)) >= 100 || (code = en.ENnextH(&tstep)) >= 100) return false;
    ++periods;
  } while (tstep > 0);
  return (code = en.ENcloseH()) < 100;
}

bool qualityRun(int& code) {
  long t = 0, tstep = 0;
  periods = 0;
  if ((code = en.ENopenQ()) >= 100 || (code = en.ENinitQ(0)) >= 100) return false;
  do {
    if ((code = en.ENrunQ(&t)) >= 100 || (code = en.ENnextQ(&tstep)) >= 100) return false;
    ++periods;
  } while (tstep > 0);
  return (code = en.ENcloseQ()) < 100;
}

// The contaminant treatment (tests/reference/trace_format.md): every node a
// mass booster on pattern "Contam", strength 100 at three nodes.
bool applyContaminant(int& code) {
  if ((code = en.ENsetqualtype(reference::kChem, "Contaminant", "mg/L", "")) >= 100) return false;
  if ((code = en.ENopenQ()) >= 100 || (code = en.ENaddpattern("Contam")) >= 100) return false;
  int pat = 0, n = 0;
  if ((code = en.ENgetpatternindex("Contam", &pat)) >= 100) return false;
  std::vector<float> values(kDurationS / 3600 + 1, 0.0f);
  for (int k = 2; k <= 7; ++k) values[k] = 1.0f;
  if ((code = en.ENsetpattern(pat, values.data(), static_cast<int>(values.size()))) >= 100) return false;
  if ((code = en.ENgetcount(reference::kNodeCount, &n)) >= 100) return false;
  const int picks[] = {(n + 3) / 4, (2 * n + 3) / 4, (3 * n + 3) / 4};
  for (int i = 1; i <= n; ++i) {
    const bool injects = i == picks[0] || i == picks[1] || i == picks[2];
    if ((code = en.ENsetnodevalue(i, reference::kSourcePat, static_cast<float>(pat))) >= 100 ||
        (code = en.ENsetnodevalue(i, reference::kSourceType, reference::kMassBooster)) >= 100 ||
        (code = en.ENsetnodevalue(i, reference::kSourceQual, injects ? 100.0f : 0.0f)) >= 100)
      return false;
  }
  return (code = en.ENcloseQ()) < 100;
}

// Parsing alone: ENopen and ENclose of the network.
void runOpen(benchmark::State& state, const std::string& path, const std::string& report) {
  periods = 0;
  for (auto _ : state) {
    const int code = en.ENopen(path.c_str(), report.c_str(), "");
    en.ENclose();
    if (code >= 100) {
      state.SkipWithError(("ENopen failed with " + std::to_string(code)).c_str());
      return;
    }
  }
}

void runJob(benchmark::State& state, const Job& job) {
  const std::string path = networkPath(job);
  const std::string report = std::string(VELMO_BENCH_WORK_DIR) + "/engine_bench.rpt";
  if (job.kind == "open") return runOpen(state, path, report);
  int code = en.ENopen(path.c_str(), report.c_str(), "");
  if (code >= 100) {
    state.SkipWithError(("ENopen failed with " + std::to_string(code)).c_str());
    en.ENclose();
    return;
  }
  bool ok = (code = en.ENsettimeparam(reference::kDuration, kDurationS)) < 100;
  const bool hydraulics = job.kind != "quality";
  const bool quality = job.kind != "hydraulics";
  if (ok && quality) ok = hydraulicRun(1, code) && applyContaminant(code);
  if (ok) {
    for (auto _ : state) {
      if ((hydraulics && !hydraulicRun(quality ? 1 : 0, code)) || (quality && !qualityRun(code))) {
        ok = false;
        break;
      }
    }
  }
  if (!ok) state.SkipWithError(("toolkit call failed with " + std::to_string(code)).c_str());
  state.counters["periods"] = static_cast<double>(periods);
  en.ENclose();
}

// One period's readout: demand, head and pressure of every node, flow of
// every link, after the first period of a hydraulic run of the network.
void runReadout(benchmark::State& state, const std::string& network) {
  const std::string path = std::string(VELMO_NETWORKS_DIR) + "/" + network;
  const std::string report = std::string(VELMO_BENCH_WORK_DIR) + "/engine_bench.rpt";
  int nodes = 0, links = 0, code = 0;
  long t = 0;
  if ((code = en.ENopen(path.c_str(), report.c_str(), "")) >= 100 || (code = en.ENopenH()) >= 100 ||
      (code = en.ENinitH(0)) >= 100 || (code = en.ENrunH(&t)) >= 100 ||
      (code = en.ENgetcount(reference::kNodeCount, &nodes)) >= 100 ||
      (code = en.ENgetcount(reference::kLinkCount, &links)) >= 100) {
    state.SkipWithError(("toolkit call failed with " + std::to_string(code)).c_str());
    en.ENclose();
    return;
  }
  const int nodeProperties[] = {reference::kDemand, reference::kHead, reference::kPressure};
  for (auto _ : state) {
    float sum = 0.0f, v = 0.0f;
    for (int property : nodeProperties)
      for (int i = 1; i <= nodes; ++i) code |= en.ENgetnodevalue(i, property, &v), sum += v;
    for (int i = 1; i <= links; ++i) code |= en.ENgetlinkvalue(i, reference::kFlow, &v), sum += v;
    benchmark::DoNotOptimize(sum);
  }
  if (code) state.SkipWithError("a value read failed");
  state.counters["values"] = static_cast<double>(3 * nodes + links);
  en.ENcloseH();
  en.ENclose();
}

// A square grid of side x side junctions fed by one reservoir at a corner,
// written once per size into the work folder; returns its path.
std::string gridNetwork(int side) {
  const std::string path = std::string(VELMO_BENCH_WORK_DIR) + "/grid_" + std::to_string(side) + ".inp";
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return path;
  std::fprintf(f, "[JUNCTIONS]\n");
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c) std::fprintf(f, "J%d_%d %d 1.0\n", r, c, 10 + (r + c) % 7);
  std::fprintf(f, "[RESERVOIRS]\nR1 100\n[PIPES]\nP0 R1 J0_0 100 12 100 0 Open\n");
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c) {
      if (c + 1 < side) std::fprintf(f, "H%d_%d J%d_%d J%d_%d 500 8 100 0 Open\n", r, c, r, c, r, c + 1);
      if (r + 1 < side) std::fprintf(f, "V%d_%d J%d_%d J%d_%d 500 8 100 0 Open\n", r, c, r, c, r + 1, c);
    }
  std::fprintf(f, "[TIMES]\nDURATION 0\n[OPTIONS]\nUNITS GPM\n[END]\n");
  std::fclose(f);
  return path;
}

constexpr int kBaseDemand = 1, kLinkStatus = 11;  // EN_BASEDEMAND, EN_STATUS

// A setter called on every node (base demand) or every link (status) of a
// grid, with the hydraulic solver open, as an analysis sets a scenario's
// demands between runs. Time per element should not grow with the grid.
void runSetters(benchmark::State& state, bool links) {
  const int side = static_cast<int>(state.range(0));
  const std::string path = gridNetwork(side);
  const std::string report = std::string(VELMO_BENCH_WORK_DIR) + "/engine_bench.rpt";
  int code = 0, count = 0;
  if ((code = en.ENopen(path.c_str(), report.c_str(), "")) >= 100 || (code = en.ENopenH()) >= 100 ||
      (code = en.ENgetcount(links ? reference::kLinkCount : reference::kNodeCount, &count)) >= 100) {
    state.SkipWithError(("toolkit call failed with " + std::to_string(code)).c_str());
    en.ENclose();
    return;
  }
  float value = 1.0f;
  for (auto _ : state) {
    value = value == 1.0f ? 2.0f : 1.0f;
    for (int i = 1; i <= count; ++i)
      code |= links ? en.ENsetlinkvalue(i, kLinkStatus, value == 1.0f ? 1.0f : 0.0f) : en.ENsetnodevalue(i, kBaseDemand, value);
  }
  if (code) state.SkipWithError("a set failed");
  state.SetComplexityN(count);
  state.counters["elements"] = static_cast<double>(count);
  state.counters["ns_per_element"] = benchmark::Counter(static_cast<double>(count),
                                                        benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
  en.ENcloseH();
  en.ENclose();
}

// The toolkit calls of a pipe-failure analysis: per scenario the network is
// opened anew, one pipe held closed from hour 6 to hour 18 of a 24 h run,
// and closed again. The first `scenarios` links are failed in turn; the
// time is per scenario.
void runPipeAnalysis(benchmark::State& state, const std::string& network, int scenarios) {
  const std::string path = std::string(VELMO_NETWORKS_DIR) + "/" + network;
  const std::string report = std::string(VELMO_BENCH_WORK_DIR) + "/engine_bench.rpt";
  int code = 0, links = 0;
  if ((code = en.ENopen(path.c_str(), report.c_str(), "")) >= 100 ||
      (code = en.ENgetcount(reference::kLinkCount, &links)) >= 100) {
    state.SkipWithError(("toolkit call failed with " + std::to_string(code)).c_str());
    en.ENclose();
    return;
  }
  en.ENclose();
  scenarios = std::min(scenarios, links);
  bool ok = true;
  for (auto _ : state) {
    for (int k = 1; k <= scenarios && ok; ++k) {
      long t = 0, tstep = 0;
      ok = en.ENopen(path.c_str(), report.c_str(), "") < 100 && en.ENsettimeparam(reference::kDuration, kDurationS) < 100 &&
           en.ENopenH() < 100 && en.ENinitH(0) < 100;
      while (ok) {
        if (t >= 6 * 3600 && t < 18 * 3600) en.ENsetlinkvalue(k, kLinkStatus, 0.0f);
        ok = en.ENrunH(&t) < 100 && en.ENnextH(&tstep) < 100;
        if (tstep <= 0) break;
      }
      en.ENcloseH();
      en.ENclose();
    }
  }
  if (!ok) state.SkipWithError("a toolkit call failed");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * scenarios);
  state.counters["scenarios"] = scenarios;
}

struct Timing {
  double ms = 0;
  long periods = 0;
};

// Times the reference in one Node process; returns the timings by job name.
std::map<std::string, Timing> timeReference(double minSeconds) {
  std::map<std::string, Timing> ms;
  std::string cmd = std::string("\"") + VELMO_NODE_EXECUTABLE + "\" \"" + VELMO_BENCH_REFERENCE_SCRIPT + "\" " +
                    std::to_string(minSeconds);
  for (const Job& job : jobs()) cmd += " \"" + jobName(job) + "\"";
  std::FILE* p = popen(cmd.c_str(), "r");
  if (!p) {
    std::fprintf(stderr, "cannot start the reference timing: %s\n", cmd.c_str());
    return ms;
  }
  char line[4096];
  while (std::fgets(line, sizeof line, p)) {
    char name[2048] = {0}, value[64] = {0};
    long runs = 0, count = 0;
    if (std::sscanf(line, "%2047s %63s %ld %ld", name, value, &runs, &count) >= 2) {
      char* end = nullptr;
      const double v = std::strtod(value, &end);
      if (end != value && *end == '\0') {
        ms[name] = {v, count};
      } else {
        std::fprintf(stderr, "reference: %s", line);
      }
    }
  }
  if (pclose(p) != 0) std::fprintf(stderr, "the reference timing did not finish cleanly (is epanet-js installed? scripts/setup.sh)\n");
  return ms;
}

// Keeps each benchmark's real time per iteration for the closing table.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, Timing> msPerRun;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred || r.run_type != Run::RT_Iteration || r.iterations <= 0) continue;
      auto c = r.counters.find("periods");
      // Real time per iteration, in the unit set at registration: ms.
      msPerRun[r.benchmark_name()] = {r.GetAdjustedRealTime(), c == r.counters.end() ? 0 : static_cast<long>(c->second.value)};
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::string library = VELMO_ENGINE_LIBRARY;
  double referenceSeconds = 2.0;
  bool withReference = true;
  std::vector<char*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--toolkit=", 10) == 0) {
      library = argv[i] + 10;
    } else if (std::strncmp(argv[i], "--reference-seconds=", 20) == 0) {
      referenceSeconds = std::atof(argv[i] + 20);
    } else if (std::strcmp(argv[i], "--no-reference") == 0) {
      withReference = false;
    } else {
      rest.push_back(argv[i]);
    }
  }
  int restCount = static_cast<int>(rest.size());
  benchmark::Initialize(&restCount, rest.data());
  for (const Job& job : jobs()) {
    if (networkFileMissing("engine_bench", networkPath(job))) return 1;
  }

  std::string error;
  if (!reference::loadToolkit(library, en, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::map<std::string, Timing> referenceMs;
  if (withReference) referenceMs = timeReference(referenceSeconds);

  for (const Job& job : jobs()) {
    benchmark::RegisterBenchmark(benchName(job).c_str(), [job](benchmark::State& s) { runJob(s, job); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  for (const char* network : {"Net3.inp", "Net6.inp"}) {
    const std::string name = std::string("readout/") + std::string(network).substr(0, std::strlen(network) - 4);
    benchmark::RegisterBenchmark(name.c_str(), [network](benchmark::State& s) { runReadout(s, network); })
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
  }
  for (bool links : {false, true}) {
    benchmark::RegisterBenchmark(links ? "set/link_status_of_every_link" : "set/base_demand_of_every_node",
                                 [links](benchmark::State& s) { runSetters(s, links); })
        ->RangeMultiplier(2)
        ->Range(10, 80)
        ->Complexity()
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
  }
  for (const char* network : {"Net3.inp", "ky4.inp"}) {
    const std::string name = std::string("pipe_analysis/") + std::string(network).substr(0, std::strlen(network) - 4);
    benchmark::RegisterBenchmark(name.c_str(), [network](benchmark::State& s) { runPipeAnalysis(s, network, 40); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\n%-28s %12s %16s %10s %18s %16s\n", "job (runs of 24 h)", "ours (ms)", "epanet-js (ms)", "ours/ref",
              "native goal (ms)", "periods ours/ref");
  for (const Job& job : jobs()) {
    auto ours = reporter.msPerRun.find(benchName(job) + "/real_time");
    if (ours == reporter.msPerRun.end()) ours = reporter.msPerRun.find(benchName(job));
    auto ref = referenceMs.find(jobName(job));
    const bool haveOurs = ours != reporter.msPerRun.end(), haveRef = ref != referenceMs.end();
    char oursText[32] = "-", refText[32] = "-", ratioText[32] = "-", goalText[32] = "-", periodText[48] = "-";
    if (haveOurs) std::snprintf(oursText, sizeof oursText, "%.3f", ours->second.ms);
    if (haveRef) std::snprintf(refText, sizeof refText, "%.3f", ref->second.ms);
    if (haveOurs && haveRef && ref->second.ms > 0)
      std::snprintf(ratioText, sizeof ratioText, "%.2f", ours->second.ms / ref->second.ms);
    if (job.nativeGoalMs > 0) std::snprintf(goalText, sizeof goalText, "%.1f", job.nativeGoalMs);
    if (job.kind != "open")
      std::snprintf(periodText, sizeof periodText, "%ld/%ld%s", haveOurs ? ours->second.periods : 0L,
                    haveRef ? ref->second.periods : 0L,
                    haveOurs && haveRef && ours->second.periods != ref->second.periods ? " DIFFER" : "");
    std::printf("%-28s %12s %16s %10s %18s %16s\n", benchName(job).c_str(), oursText, refText, ratioText, goalText,
                periodText);
  }
  reference::unloadToolkit(en);
  return 0;
}
