// Single-mode analysis benchmark: Velmo_RunSingle on Net3 (24 h, failure
// from hour 2 for 4 hours) in pipe failure and in contaminant intrusion,
// each beside the bare toolkit runs that the same analysis needs, on the
// same engine in the same process: the preparation pass's open and close,
// the sizing run (hydraulics kept, then its quality pass), and per scenario
// a probe and a scenario hydraulic run, plus in contaminant intrusion the
// quality run with the same chemical and sources, each opening the network
// file anew. What the analysis spends beyond them (node value reads, stress
// routines with their bindings, metrics, result files) is Velmocode's own
// overhead; prints scenarios per second and that overhead.
//
// Own flags (before the Google Benchmark ones):
//   --toolkit=<library>  default: our libepanet2 from this build
//   --network=<inp>      default: Net3 from the shared networks folder
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "interface/platform/platform.h"
#include "interface/platform/toolkit_binding.h"
#include "interface/velmocode.h"
#include "network_file.h"

namespace {

constexpr int kSimDurationH = 24;
constexpr int kFailStartH = 2;
constexpr int kFailDurH = 4;

std::string networkFile;
std::string workFolder;

int messageCount = 0;
void countMessage(void*, const char* caption, const char* text) {
  ++messageCount;
  std::fprintf(stderr, "%s: %s\n", caption, text);
}

struct Tally {
  double seconds = 0.0;
  long runs = 0;
};

struct ModeCase {
  int stressMode;
  const char* name;
  int scenarios = 0;  // fixed by a first analysis
  Tally analysis, bare;
  std::vector<double> pairedAnalysis, pairedBare;  // s, one entry per pair
  std::vector<double> pairedStressed;  // pipe failure: bare runs with the pipe closed
};
ModeCase modes[] = {{1, "pipes", 0, {}, {}, {}, {}, {}},
                    {4, "contaminant", 0, {}, {}, {}, {}, {}}};

double median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string folderOf(const ModeCase& m) { return workFolder + "/" + m.name; }

int runAnalysis(const ModeCase& m) {
  const std::string folder = folderOf(m);
  const std::string report = folder + "/report.txt";
  return Velmo_RunSingle(m.stressMode, 1, networkFile.c_str(), folder.c_str(), report.c_str(),
                         kSimDurationH, 20.0f, kFailStartH, kFailDurH, 0.5f, 0.0f, 100);
}

int countLines(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return 0;
  int lines = 0, c;
  while ((c = std::fgetc(f)) != EOF) lines += c == '\n';
  std::fclose(f);
  return lines;
}

void BM_SingleAnalysis(benchmark::State& state, ModeCase* m) {
  for (auto _ : state) {
    const double start = now();
    const int messagesBefore = messageCount;
    runAnalysis(*m);
    m->analysis.seconds += now() - start;
    ++m->analysis.runs;
    if (messageCount != messagesBefore) {
      state.SkipWithError("the analysis showed a message");
      return;
    }
  }
  state.counters["scenarios_per_s"] =
      benchmark::Counter(m->scenarios, benchmark::Counter::kIsIterationInvariantRate);
}

struct Engine {
  velmo::ToolkitBinding run;    // analysis set
  velmo::ToolkitBinding setup;  // contaminant set-up
  velmo::ToolkitBinding links;  // pipe closure of the stressed bare runs
  std::vector<int> pipes;       // links of type pipe, in index order
};

// The contaminant set-up of a quality run: chemical, the "Contam" pattern,
// a mass booster on it at every node, one of them injecting.
void contaminantSetup(const Engine& en, int nodeCount, int injecting) {
  en.setup.ENsetqualtype(velmo::kChem, "Contaminant", "mg/L", "");
  en.run.ENopenQ();
  std::vector<float> pattern(kSimDurationH + 1, 0.0f);
  for (int k = kFailStartH; k < kFailStartH + kFailDurH; ++k) pattern[k] = 1.0f;
  int index = 0;
  en.setup.ENaddpattern("Contam");
  en.setup.ENgetpatternindex("Contam", &index);
  en.setup.ENsetpattern(index, pattern.data(), static_cast<int>(pattern.size()));
  for (int n = 1; n <= nodeCount; ++n) {
    en.setup.ENsetnodevalue(n, velmo::kSourcePat, static_cast<float>(index));
    en.setup.ENsetnodevalue(n, velmo::kSourceType, 1.0f);
    en.setup.ENsetnodevalue(n, velmo::kSourceQual, n == injecting ? 100.0f : 0.0f);
  }
}

// One run as the analysis makes it: open, duration, hydraulics, optionally
// the quality run (plain, or with the contaminant set-up), close.
enum class Quality { None, Plain, Contaminant };
// closedLink > 0: that link is closed at the first period at or past the
// failure start and opened at the first at or past its end, as pipe failure
// does, so that the engine solves the same stressed hydraulics.
bool engineRun(const Engine& en, int saveFlag, Quality quality, int nodeCount = 0,
               int injecting = 0, int closedLink = 0) {
  const std::string report = workFolder + "/bare_report.txt";
  if (en.run.ENopen(networkFile.c_str(), report.c_str(), "") > 0) return false;
  long t = 0, tstep = 0;
  bool ok = en.run.ENsettimeparam(velmo::kDuration, kSimDurationH * 3600L) <= 0 &&
            en.run.ENopenH() <= 0 && en.run.ENinitH(saveFlag) <= 0;
  if (ok) {
    bool closed = false, reopened = false;
    do {
      en.run.ENrunH(&t);
      if (closedLink > 0 && !closed && t >= kFailStartH * 3600L) {
        en.links.ENsetlinkvalue(closedLink, velmo::kLinkStatus, 0.0f);
        closed = true;
      }
      if (closedLink > 0 && closed && !reopened && t >= (kFailStartH + kFailDurH) * 3600L) {
        en.links.ENsetlinkvalue(closedLink, velmo::kLinkStatus, 1.0f);
        reopened = true;
      }
      en.run.ENnextH(&tstep);
    } while (tstep > 0);
    en.run.ENcloseH();
  }
  if (ok && quality != Quality::None) {
    if (quality == Quality::Contaminant) {
      contaminantSetup(en, nodeCount, injecting);
    } else {
      ok = en.run.ENopenQ() <= 0;
    }
    ok = ok && en.run.ENinitQ(0) <= 0;
    if (ok) {
      do {
        en.run.ENrunQ(&t);
        en.run.ENnextQ(&tstep);
      } while (tstep > 0);
      en.run.ENcloseQ();
    }
  }
  en.run.ENclose();
  return ok;
}

// Every toolkit run of one analysis, bare: false when one failed. With
// `stressed`, pipe-failure scenarios close their pipe as the analysis does.
bool bareAnalysis(const Engine& en, const ModeCase& m, bool stressed = false) {
  const bool contaminant = m.stressMode == 4;
  const int nodeCount = m.scenarios - 1;  // mode 4: one scenario per node
  bool ok = en.run.ENopen(networkFile.c_str(), (workFolder + "/bare_report.txt").c_str(),
                          "") <= 0;  // preparation
  en.run.ENclose();
  ok = ok && engineRun(en, 1, Quality::Plain);  // sizing
  for (int s = 0; ok && s < m.scenarios; ++s) {
    const int link = stressed && s > 0 ? en.pipes[static_cast<size_t>(s - 1)] : 0;
    ok = engineRun(en, 0, Quality::None, 0, 0, link);  // probe
    ok = ok && (contaminant ? engineRun(en, 1, Quality::Contaminant, nodeCount, s)
                            : engineRun(en, 0, Quality::None, 0, 0, link));
  }
  return ok;
}

bool bindEngine(Engine& en) {
  const bool bound = velmo::bindToolkit(en.run, velmo::ToolkitSet::Analysis, false) ==
                         velmo::BindResult::Bound &&
                     velmo::bindToolkit(en.setup, velmo::ToolkitSet::Contaminant, false) ==
                         velmo::BindResult::Bound &&
                     velmo::bindToolkit(en.links, velmo::ToolkitSet::PipeFailure, false) ==
                         velmo::BindResult::Bound;
  if (!bound) return false;
  en.pipes.clear();
  const std::string report = workFolder + "/bare_report.txt";
  if (en.run.ENopen(networkFile.c_str(), report.c_str(), "") > 0) return false;
  int links = 0;
  en.run.ENgetcount(velmo::kLinkCount, &links);
  for (int i = 1; i <= links; ++i) {
    int type = -1;
    en.run.ENgetlinktype(i, &type);
    if (type == velmo::kPipe) en.pipes.push_back(i);
  }
  en.run.ENclose();
  return true;
}

void releaseEngine(Engine& en) {
  velmo::releaseToolkit(en.links);
  velmo::releaseToolkit(en.setup);
  velmo::releaseToolkit(en.run);
}

void BM_BareEngineRuns(benchmark::State& state, ModeCase* m) {
  Engine en;
  if (!bindEngine(en)) {
    state.SkipWithError("the toolkit does not bind");
    return;
  }
  for (auto _ : state) {
    const double start = now();
    const bool ok = bareAnalysis(en, *m);
    m->bare.seconds += now() - start;
    ++m->bare.runs;
    if (!ok) {
      state.SkipWithError("a bare toolkit run failed");
      break;
    }
  }
  releaseEngine(en);
  state.counters["scenarios_per_s"] =
      benchmark::Counter(m->scenarios, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_BareStressedRuns(benchmark::State& state, ModeCase* m) {
  Engine en;
  if (!bindEngine(en)) {
    state.SkipWithError("the toolkit does not bind");
    return;
  }
  for (auto _ : state) {
    if (!bareAnalysis(en, *m, true)) {
      state.SkipWithError("a bare toolkit run failed");
      break;
    }
  }
  releaseEngine(en);
  state.counters["scenarios_per_s"] =
      benchmark::Counter(m->scenarios, benchmark::Counter::kIsIterationInvariantRate);
}

// The analysis and its bare runs one right after the other, so that both
// see the same machine load; the closing note takes the medians.
void BM_Paired(benchmark::State& state, ModeCase* m) {
  Engine en;
  if (!bindEngine(en)) {
    state.SkipWithError("the toolkit does not bind");
    return;
  }
  bool analysisFirst = true;
  for (auto _ : state) {
    // The order alternates so that neither side always runs on a warmer cache.
    for (int side = 0; side < 2; ++side) {
      const double start = now();
      if ((side == 0) == analysisFirst) {
        runAnalysis(*m);
        m->pairedAnalysis.push_back(now() - start);
      } else if (bareAnalysis(en, *m)) {
        m->pairedBare.push_back(now() - start);
      } else {
        state.SkipWithError("a bare toolkit run failed");
        releaseEngine(en);
        return;
      }
    }
    analysisFirst = !analysisFirst;
    if (m->stressMode == 1) {
      const double start = now();
      bareAnalysis(en, *m, true);
      m->pairedStressed.push_back(now() - start);
    }
  }
  releaseEngine(en);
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
  if (networkFileMissing("single_analysis_bench", networkFile)) return 1;

  workFolder = std::string(VELMO_BENCH_WORK_DIR) + "/single_analysis_bench";
  mkdir(workFolder.c_str(), 0755);
  velmo::setToolkitPathOverride(library.c_str());
  velmo::setMessageSink(countMessage, nullptr);
  std::FILE* progress = std::fopen("/dev/null", "w");
  velmo::setProgressRedirect(progress);

  for (ModeCase& m : modes) {
    mkdir(folderOf(m).c_str(), 0755);
    // A first analysis fixes the scenario count and warms the file cache.
    runAnalysis(m);
    m.scenarios = countLines(folderOf(m) + "/StressMags.txt");
    if (messageCount > 0 || m.scenarios == 0) {
      std::fprintf(stderr, "the %s analysis did not run (%d messages)\n", m.name, messageCount);
      return 1;
    }
    const std::string suffix = std::string("/Net3_") + m.name;
    benchmark::RegisterBenchmark(("single_analysis" + suffix).c_str(), BM_SingleAnalysis, &m)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("bare_engine_runs" + suffix).c_str(), BM_BareEngineRuns, &m)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    if (m.stressMode == 1)
      benchmark::RegisterBenchmark(("bare_stressed_runs" + suffix).c_str(), BM_BareStressedRuns,
                                   &m)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    benchmark::RegisterBenchmark(("paired" + suffix).c_str(), BM_Paired, &m)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(20);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  velmo::setProgressRedirect(nullptr);
  if (progress) std::fclose(progress);
  std::printf("\n%-28s %10s %12s %16s\n", "", "scenarios", "s per call", "scenarios per s");
  for (const ModeCase& m : modes) {
    if (m.analysis.runs > 0 && m.bare.runs > 0) {
      const double analysis = m.analysis.seconds / m.analysis.runs;
      const double bare = m.bare.seconds / m.bare.runs;
      std::printf("%-28s %10d %12.3f %16.1f\n",
                  (std::string("Velmo_RunSingle ") + m.name).c_str(), m.scenarios, analysis,
                  m.scenarios / analysis);
      std::printf("%-28s %10d %12.3f %16.1f\n",
                  (std::string("bare engine runs ") + m.name).c_str(), m.scenarios, bare,
                  m.scenarios / bare);
      std::printf("%s: overhead over bare engine runs %.1f %%\n", m.name,
                  100.0 * (analysis / bare - 1.0));
    }
    if (!m.pairedAnalysis.empty() && m.pairedAnalysis.size() == m.pairedBare.size()) {
      const double a = median(m.pairedAnalysis), b = median(m.pairedBare);
      std::printf("%s, paired medians of %zu: %.3f s vs %.3f s bare, %.1f vs %.1f scenarios/s,"
                  " overhead %.1f %%\n",
                  m.name, m.pairedAnalysis.size(), a, b, m.scenarios / a, m.scenarios / b,
                  100.0 * (a / b - 1.0));
      const double aMin = *std::min_element(m.pairedAnalysis.begin(), m.pairedAnalysis.end());
      const double bMin = *std::min_element(m.pairedBare.begin(), m.pairedBare.end());
      std::printf("%s, paired minima: %.3f s vs %.3f s bare, overhead %.1f %%\n", m.name, aMin,
                  bMin, 100.0 * (aMin / bMin - 1.0));
      if (!m.pairedStressed.empty()) {
        const double c = median(m.pairedStressed);
        const double cMin = *std::min_element(m.pairedStressed.begin(), m.pairedStressed.end());
        std::printf("%s, bare runs with the same pipe closed: median %.3f s (overhead %.1f %%),"
                    " minimum %.3f s (overhead %.1f %%)\n",
                    m.name, c, 100.0 * (a / c - 1.0), cMin, 100.0 * (aMin / cMin - 1.0));
      }
    }
  }
  return 0;
}
