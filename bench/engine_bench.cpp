// Engine benchmark: our engine (a toolkit library loaded by path) beside the
// reference, epanet-js (EPANET 2.3.5 as WebAssembly, timed by
// bench_epanet_js.mjs in the same run), in one closing table:
//   hydraulics/<net>          a full 24 h hydraulic run: openH, initH(0), the
//                             runH/nextH loop, closeH (parsing excluded)
//   quality/<net>             the quality loop of the contaminant treatment
//                             Velmocode applies, after one saved hydraulic run
//   hydraulics+quality/<net>  a saving hydraulic run, then that quality loop
//   open/<net>                parsing alone: ENopen and ENclose
//   pipe_analysis/<net>       the toolkit calls of a pipe-failure analysis,
//                             per scenario (an open per scenario)
// with, per run (per scenario for pipe_analysis), the page faults (minor +
// major) and the system CPU time of the process (getrusage; for epanet-js the
// Node process's process.resourceUsage()), and after the table the peak
// resident memory of a saved 168 h hydraulic and quality run of Net3 at
// 5 min steps, each side in a process of its own.
// Ours only: the readout of one period (ENgetnodevalue / ENgetlinkvalue of
// every node and link, as an analysis reads them at every period), and
// setters on every node or link of grids of growing size.
// Networks marked optional (ky8) are measured when their file is there.
// The engine's prefix reuse is off unless VELMO_ENGINE_PREFIX_REUSE is set:
// every row repeats one run, which reuse would take from its record instead
// of solving (VELMO_ENGINE_PREFIX_REUSE=1 with --benchmark_filter=pipe_analysis
// shows what it gives an analysis).
//
// Own flags (before the Google Benchmark ones):
//   --toolkit=<library>      default: our libepanet2 from this build
//   --reference-seconds=<s>  minimum timing per reference job (default 2)
//   --no-reference           time our engine only
//   --memory-run=<network>   (internal) the memory run in this process;
//                            prints the peak resident kB after open and after the run
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "network_file.h"
#include "tests/reference/toolkit_library.h"

namespace {

using reference::ToolkitLibrary;

constexpr long kDurationS = 24 * 3600;

struct Job {
  std::string kind;     // "hydraulics", "quality", "hydraulics+quality", "open" or "pipe_analysis"
  std::string network;  // file name in the shared networks folder
  double nativeGoalMs;  // native -O3 EPANET 2.3.5, single-threaded
  bool optional;        // measured only when the network is there
};

// Scenarios of a pipe-failure job: the first links are failed in turn.
constexpr int kPipeScenarios = 40;

const std::vector<Job>& jobs() {
  static const std::vector<Job> list = {
      {"hydraulics", "Net3.inp", 1.5, false},      {"hydraulics", "ky4.inp", 16.0, false},
      {"hydraulics", "ky8.inp", 0.0, true},        {"hydraulics", "Net6.inp", 270.0, false},
      {"quality", "Net3.inp", 0.0, false},         {"quality", "ky4.inp", 0.0, false},
      {"quality", "ky8.inp", 0.0, true},           {"quality", "Net6.inp", 100.0, false},
      {"hydraulics+quality", "Net3.inp", 0.0, false}, {"hydraulics+quality", "Net6.inp", 0.0, false},
      {"open", "Net3.inp", 0.0, false},            {"open", "ky4.inp", 0.0, false},
      {"open", "ky8.inp", 0.0, true},              {"open", "Net6.inp", 0.0, false},
      {"pipe_analysis", "Net3.inp", 0.0, false},   {"pipe_analysis", "ky4.inp", 0.0, false},
  };
  return list;
}

std::string networkPath(const Job& job) { return std::string(VELMO_NETWORKS_DIR) + "/" + job.network; }
std::string jobName(const Job& job) { return job.kind + ":" + networkPath(job); }
std::string benchName(const Job& job) { return job.kind + "/" + job.network.substr(0, job.network.size() - 4); }

ToolkitLibrary en;

constexpr int kHydStep = 1, kQualStep = 2;  // EN_HYDSTEP, EN_QUALSTEP
constexpr int kBaseDemand = 1, kLinkStatus = 11;  // EN_BASEDEMAND, EN_STATUS

// The process's page faults and system CPU time so far.
struct Usage {
  double minorFaults = 0, majorFaults = 0, systemMs = 0;
};

Usage usageNow() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return {static_cast<double>(u.ru_minflt), static_cast<double>(u.ru_majflt),
          u.ru_stime.tv_sec * 1e3 + u.ru_stime.tv_usec / 1e3};
}

// Counters per run of what the process spent beyond user time since `before`.
void setUsageCounters(benchmark::State& state, const Usage& before, double runs) {
  const Usage after = usageNow();
  if (runs <= 0) return;
  state.counters["minor_faults"] = (after.minorFaults - before.minorFaults) / runs;
  state.counters["major_faults"] = (after.majorFaults - before.majorFaults) / runs;
  state.counters["sys_ms"] = (after.systemMs - before.systemMs) / runs;
}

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
  const Usage before = usageNow();
  for (auto _ : state) {
    const int code = en.ENopen(path.c_str(), report.c_str(), "");
    en.ENclose();
    if (code >= 100) {
      state.SkipWithError(("ENopen failed with " + std::to_string(code)).c_str());
      return;
    }
  }
  setUsageCounters(state, before, static_cast<double>(state.iterations()));
}

// The toolkit calls of a pipe-failure analysis: per scenario the network is
// opened anew, one pipe held closed from hour 6 to hour 18 of a 24 h run,
// and closed again. The first `scenarios` links are failed in turn; the time
// and the usage counters are per scenario.
void runPipeAnalysis(benchmark::State& state, const std::string& path, const std::string& report, int scenarios) {
  int code = 0, links = 0;
  periods = 0;
  if ((code = en.ENopen(path.c_str(), report.c_str(), "")) >= 100 ||
      (code = en.ENgetcount(reference::kLinkCount, &links)) >= 100) {
    state.SkipWithError(("toolkit call failed with " + std::to_string(code)).c_str());
    en.ENclose();
    return;
  }
  en.ENclose();
  scenarios = std::min(scenarios, links);
  bool ok = true;
  const Usage before = usageNow();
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
  const double runs = static_cast<double>(state.iterations()) * scenarios;
  setUsageCounters(state, before, runs);
  state.SetItemsProcessed(static_cast<int64_t>(runs));
  state.counters["scenarios"] = scenarios;
}

void runJob(benchmark::State& state, const Job& job) {
  const std::string path = networkPath(job);
  const std::string report = std::string(VELMO_BENCH_WORK_DIR) + "/engine_bench.rpt";
  if (job.kind == "open") return runOpen(state, path, report);
  if (job.kind == "pipe_analysis") return runPipeAnalysis(state, path, report, kPipeScenarios);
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
  const Usage before = usageNow();
  if (ok) {
    for (auto _ : state) {
      if ((hydraulics && !hydraulicRun(quality ? 1 : 0, code)) || (quality && !qualityRun(code))) {
        ok = false;
        break;
      }
    }
  }
  if (!ok) state.SkipWithError(("toolkit call failed with " + std::to_string(code)).c_str());
  setUsageCounters(state, before, static_cast<double>(state.iterations()));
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

// One job's figures per run (per scenario for pipe_analysis).
struct Timing {
  double ms = 0;
  long periods = 0;
  double faults = -1, systemMs = -1;  // minor + major page faults, system CPU ms; -1 unknown
};

// Peak resident memory (kB) of the process so far: VmHWM, the high-water
// mark of this program's own address space (a fork's or an exec's parent
// does not count, as it may in ru_maxrss).
long peakResidentKb() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kb = -1;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "VmHWM: %ld", &kb) == 1) break;
  std::fclose(f);
  return kb;
}

// The memory run: Net3 (or the given network) for 168 h at 5 min hydraulic
// and quality steps, hydraulics saved, then its own quality. Prints
// "<peak kB after ENopen> <peak kB after the run>".
int memoryRun(const std::string& library, const std::string& path) {
  std::string error;
  if (!reference::loadToolkit(library, en, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const std::string report = std::string(VELMO_BENCH_WORK_DIR) + "/engine_bench_memory.rpt";
  int code = en.ENopen(path.c_str(), report.c_str(), "");
  const long opened = peakResidentKb();
  if (code < 100) code = en.ENsettimeparam(reference::kDuration, 168 * 3600);
  if (code < 100) code = en.ENsettimeparam(kHydStep, 300);
  if (code < 100) code = en.ENsettimeparam(kQualStep, 300);
  const bool ok = code < 100 && hydraulicRun(1, code) && qualityRun(code);
  const long peak = peakResidentKb();
  en.ENclose();
  reference::unloadToolkit(en);
  if (!ok) {
    std::fprintf(stderr, "memory run: toolkit call failed with %d\n", code);
    return 1;
  }
  std::printf("%ld %ld %ld\n", opened, peak, periods);
  return 0;
}

// Runs a command that prints "<kB after open> <peak kB> ..."; false if it
// did not.
bool readMemoryLine(const std::string& cmd, long& opened, long& peak) {
  std::FILE* p = popen(cmd.c_str(), "r");
  if (!p) return false;
  char line[512];
  bool ok = false;
  while (std::fgets(line, sizeof line, p))
    if (std::sscanf(line, "%ld %ld", &opened, &peak) == 2) ok = true;
  return pclose(p) == 0 && ok;
}

std::string referenceCommand() {
  return std::string("\"") + VELMO_NODE_EXECUTABLE + "\" \"" + VELMO_BENCH_REFERENCE_SCRIPT + "\"";
}

// Times the reference in one Node process; returns the timings by job name.
// Each line: "<job> <ms per run> <runs> <periods> <faults per run> <system ms per run>".
std::map<std::string, Timing> timeReference(double minSeconds, const std::vector<Job>& list) {
  std::map<std::string, Timing> ms;
  std::string cmd = referenceCommand() + " " + std::to_string(minSeconds) + " " + std::to_string(kPipeScenarios);
  for (const Job& job : list) cmd += " \"" + jobName(job) + "\"";
  std::FILE* p = popen(cmd.c_str(), "r");
  if (!p) {
    std::fprintf(stderr, "cannot start the reference timing: %s\n", cmd.c_str());
    return ms;
  }
  char line[4096];
  while (std::fgets(line, sizeof line, p)) {
    char name[2048] = {0}, value[64] = {0};
    long runs = 0, count = 0;
    double faults = -1, systemMs = -1;
    if (std::sscanf(line, "%2047s %63s %ld %ld %lf %lf", name, value, &runs, &count, &faults, &systemMs) >= 2) {
      char* end = nullptr;
      const double v = std::strtod(value, &end);
      if (end != value && *end == '\0') {
        ms[name] = {v, count, faults, systemMs};
      } else {
        std::fprintf(stderr, "reference: %s", line);
      }
    }
  }
  if (pclose(p) != 0) std::fprintf(stderr, "the reference timing did not finish cleanly (is epanet-js installed? scripts/setup.sh)\n");
  return ms;
}

double counterOf(const benchmark::BenchmarkReporter::Run& r, const char* name, double missing) {
  auto c = r.counters.find(name);
  return c == r.counters.end() ? missing : c->second.value;
}

// Keeps each benchmark's real time per iteration for the closing table:
// the median of the repetitions when there are several, else the one run.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, Timing> msPerRun;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (!median && (r.run_type != Run::RT_Iteration || r.iterations <= 0)) continue;
      const std::string name = r.run_name.str();
      if (!median && medians.count(name)) continue;
      if (median) medians.insert(name);
      // Real time per iteration, in the unit set at registration: ms; a
      // pipe-failure iteration is all its scenarios.
      const double per = counterOf(r, "scenarios", 1.0);
      msPerRun[name] = {r.GetAdjustedRealTime() / per, static_cast<long>(counterOf(r, "periods", 0.0)),
                        counterOf(r, "minor_faults", -1.0) + counterOf(r, "major_faults", 0.0),
                        counterOf(r, "sys_ms", -1.0)};
    }
    ConsoleReporter::ReportRuns(runs);
  }

 private:
  std::set<std::string> medians;
};

std::string formatted(const char* format, double v, bool known) {
  if (!known) return "-";
  char text[48];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

void printTable(const std::vector<Job>& list, const std::map<std::string, Timing>& oursByName,
                const std::map<std::string, Timing>& refByName) {
  std::printf("\nper run of 24 h (pipe_analysis: per scenario); faults = minor + major page faults, sys = system CPU\n");
  std::printf("%-26s %11s %11s %8s %9s %11s %10s %10s %9s %9s\n", "job", "ours ms", "ref ms", "ours/ref", "goal ms",
              "periods", "faults", "ref faults", "sys ms", "ref sys");
  for (const Job& job : list) {
    auto o = oursByName.find(benchName(job) + "/real_time");
    auto r = refByName.find(jobName(job));
    const bool haveOurs = o != oursByName.end(), haveRef = r != refByName.end();
    const Timing ours = haveOurs ? o->second : Timing{}, ref = haveRef ? r->second : Timing{};
    std::string periodText = "-";
    if (job.kind != "open" && job.kind != "pipe_analysis")
      periodText = std::to_string(ours.periods) + "/" + std::to_string(ref.periods) +
                   (haveOurs && haveRef && ours.periods != ref.periods ? " DIFFER" : "");
    std::printf("%-26s %11s %11s %8s %9s %11s %10s %10s %9s %9s\n", benchName(job).c_str(),
                formatted("%.3f", ours.ms, haveOurs).c_str(), formatted("%.3f", ref.ms, haveRef).c_str(),
                formatted("%.2f", ours.ms / ref.ms, haveOurs && haveRef && ref.ms > 0).c_str(),
                formatted("%.1f", job.nativeGoalMs, job.nativeGoalMs > 0).c_str(), periodText.c_str(),
                formatted("%.0f", ours.faults, haveOurs && ours.faults >= 0).c_str(),
                formatted("%.0f", ref.faults, haveRef && ref.faults >= 0).c_str(),
                formatted("%.3f", ours.systemMs, haveOurs && ours.systemMs >= 0).c_str(),
                formatted("%.3f", ref.systemMs, haveRef && ref.systemMs >= 0).c_str());
  }
}

// The memory row: each side in a fresh process of its own.
void printMemory(const std::string& self, const std::string& library, bool withReference) {
  const std::string net3 = std::string(VELMO_NETWORKS_DIR) + "/Net3.inp";
  long oursOpen = -1, oursPeak = -1, refOpen = -1, refPeak = -1;
  const bool ours = readMemoryLine("\"" + self + "\" --toolkit=\"" + library + "\" --memory-run=\"" + net3 + "\"",
                                   oursOpen, oursPeak);
  const bool ref = withReference && readMemoryLine(referenceCommand() + " 0 0 \"memory:" + net3 + "\"", refOpen, refPeak);
  std::printf("\npeak resident memory, saved 168 h hydraulics + quality of Net3 at 5 min steps (kB, VmHWM of a fresh process)\n");
  std::printf("%-26s %12s %12s %12s\n", "side", "after open", "peak", "run adds");
  std::printf("%-26s %12s %12s %12s\n", "ours", formatted("%.0f", oursOpen, ours).c_str(),
              formatted("%.0f", oursPeak, ours).c_str(), formatted("%.0f", oursPeak - oursOpen, ours).c_str());
  std::printf("%-26s %12s %12s %12s\n", "epanet-js (Node process)", formatted("%.0f", refOpen, ref).c_str(),
              formatted("%.0f", refPeak, ref).c_str(), formatted("%.0f", refPeak - refOpen, ref).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  setenv("VELMO_ENGINE_PREFIX_REUSE", "0", /*overwrite=*/0);
  std::string library = VELMO_ENGINE_LIBRARY;
  std::string memoryNetwork;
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
    } else if (std::strncmp(argv[i], "--memory-run=", 13) == 0) {
      memoryNetwork = argv[i] + 13;
    } else {
      rest.push_back(argv[i]);
    }
  }
  if (!memoryNetwork.empty()) return memoryRun(library, memoryNetwork);
  int restCount = static_cast<int>(rest.size());
  benchmark::Initialize(&restCount, rest.data());
  std::vector<Job> list;
  for (const Job& job : jobs()) {
    std::FILE* f = job.optional ? std::fopen(networkPath(job).c_str(), "r") : nullptr;
    if (f) std::fclose(f);
    if (job.optional && !f) {
      std::fprintf(stderr, "engine_bench: %s is not there; %s not measured\n", networkPath(job).c_str(),
                   benchName(job).c_str());
      continue;
    }
    if (networkFileMissing("engine_bench", networkPath(job))) return 1;
    list.push_back(job);
  }

  std::string error;
  if (!reference::loadToolkit(library, en, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::map<std::string, Timing> referenceMs;
  if (withReference) referenceMs = timeReference(referenceSeconds, list);

  for (const Job& job : list) {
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
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  reference::unloadToolkit(en);

  printTable(list, reporter.msPerRun, referenceMs);
  // This program again, by its own path: a shell would read /proc/self/exe as itself.
  char self[4096] = {0};
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  printMemory(length > 0 ? std::string(self, static_cast<std::size_t>(length)) : std::string(argv[0]), library,
              withReference);
  return 0;
}
