// The initialisation report (see initialisation_report.h).
#include "preparation/initialisation_report.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <vector>

#include "interface/platform/analysis_threads.h"
#include "interface/platform/messages.h"
#include "interface/platform/platform.h"
#include "interface/platform/solver_steps.h"
#include "interface/platform/toolkit_binding.h"
#include "preparation/network_inventory.h"

namespace velmo {
namespace {

// The routine's one message buffer, for its errors, warnings and the report.
constexpr std::size_t kMessageSize = kReportBufferSize;

int clampToInt(long long value) {
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

const char* elementWords(int stressMode) {
  switch (stressMode) {
    case 1: return "pipes";
    case 2: return "pumps";
    case 3: return "nodes with demand";
    case 4: return "nodes";
    default: return nullptr;
  }
}

// Timed seconds of one hydraulic and one quality simulation.
struct Timing {
  float hydraulicSeconds = 0.0f;
  float qualitySeconds = 0.0f;
};

bool fail(const char* format, int code) {
  showFormatted(kMessageSize, kCaptionError, format, code);
  return false;
}

// A second opening of the network, run through in full and timed with the
// millisecond clock.
bool timeOneSimulation(const ToolkitBinding& tk, const char* networkFile, const char* reportFile,
                       int simDuration, Timing& timing) {
  const double t0 = elapsedMilliseconds();
  int code = tk.ENopen(networkFile, reportFile, "");
  if (code > 0) return fail("errcode %d in ENopen", code);
  // From here on every failure closes the network again, the quality steps
  // included, so that no network is left open in the toolkit.
  auto failAndClose = [&](const char* format, int failed) {
    fail(format, failed);
    tk.ENclose();
    return false;
  };
  if ((code = tk.ENsettimeparam(kDuration, static_cast<long>(simDuration) * 3600)) > 0)
    return failAndClose("Error %d in ENsettimeparam", code);
  if ((code = tk.ENopenH()) > 0) return failAndClose("Error %d in ENopenH", code);
  if ((code = tk.ENinitH(1)) > 0) return failAndClose("Error %d in ENinitH", code);
  runSolverThrough(tk, Solver::Hydraulic);
  tk.ENcloseH();
  const double t1 = elapsedMilliseconds();
  timing.hydraulicSeconds = static_cast<float>((t1 - t0) / 1000.0);

  if ((code = tk.ENopenQ()) > 0) return failAndClose("errcode %d in ENopenQ", code);
  if ((code = tk.ENinitQ(0)) > 0) return failAndClose("errcode %d in ENinitQ", code);
  runSolverThrough(tk, Solver::Quality);
  tk.ENcloseQ();
  timing.qualitySeconds = static_cast<float>((elapsedMilliseconds() - t1) / 1000.0);
  tk.ENclose();
  return true;
}

// Preparation pass, element count, warnings, simulation counts and the timed
// run; the inventory lives only for this call.
bool estimateAnalysis(const ToolkitBinding& toolkit, int writeInventory, int stressMode, int analysisType,
                      const char* networkFile, const char* resultsFolder, const char* reportFile, int simDuration,
                      int numRandom, float limPressure, int maxMag, int nodeLimit, int linkLimit, int& n,
                      SimulationCounts& counts, Timing& timing) {
  NetworkInventory inventory;
  const InventoryLimits limits{nodeLimit, linkLimit};
  if (!prepareNetwork(toolkit, networkFile, reportFile, resultsFolder, simDuration, writeInventory == 1, &limits,
                      limPressure, inventory)) {
    return false;
  }
  n = stressElementCount(inventory, stressMode);
  if (stressMode == 2 && inventory.pumpCount == 0) {
    showMessage("No pumps found in input file - please select an alternative system failure mode", kCaptionError);
  }
  if (analysisType == 3 && n < maxMag && elementWords(stressMode) != nullptr) {
    showFormatted(kMessageSize, kCaptionWarning,
                  "System only contains %i %s: Maximum system\nfailure magnitude will be reduced from %i to %i.", n,
                  elementWords(stressMode), maxMag, n);
    maxMag = n;
  }
  counts = countSimulations(analysisType, n, numRandom, maxMag);
  return timeOneSimulation(toolkit, networkFile, reportFile, simDuration, timing);
}

}  // namespace

SimulationCounts countSimulations(int analysisType, int n, int numRandom, int maxMag) {
  if (analysisType < 1 || analysisType > 3) return {0, 0};
  // Every single failure and the unstressed run: n + 1, also when n is 0.
  if (analysisType == 1) {
    const long long single = (n > 0 ? static_cast<long long>(n) : 0) + 1;
    return {clampToInt(single), clampToInt(single)};
  }
  // Magnitude by magnitude, as the drivers run them: the unstressed run; N
  // single failures; between 2 and N - 1 the extensions of two (lower) or
  // four (upper) carried-forward combinations plus numRandom drawn ones;
  // one run with all N failed. For N of 3 and more this is the closed form
  // n + S (M - 1) + 1 (M < n) or n + S (n - 2) + 2 (M = n) with its growth
  // terms; below that the intermediate magnitudes do not exist, and neither
  // do their random draws.
  const long long N = n > 0 ? n : 0;
  const long long S = numRandom > 0 ? numRandom : 0;
  long long last = N;  // the highest magnitude run
  if (analysisType == 3) last = maxMag < 0 ? 0 : (maxMag < N ? maxMag : N);
  long long lower = 1, upper = 1;
  for (long long m = 1; m <= last; ++m) {
    if (m == N) {
      lower += 1;
      upper += 1;
    } else if (m == 1) {
      lower += N;
      upper += N;
    } else {
      lower += S + 2 * (N - m + 1);
      upper += S + 4 * (N - m + 1);
    }
  }
  return {clampToInt(lower), clampToInt(upper)};
}

std::string composeReport(std::size_t bufferSize, int stressMode, int analysisType, int n,
                          const SimulationCounts& counts, float hydraulicSeconds, float qualitySeconds,
                          const char* resultsFolder) {
  std::vector<char> text(bufferSize > 0 ? bufferSize : 1, '\0');
  const char* elements = elementWords(stressMode);
  const float t = stressMode == 4 ? hydraulicSeconds + qualitySeconds : hydraulicSeconds;
  const char* folder = resultsFolder ? resultsFolder : "";
  if (elements == nullptr || analysisType < 1 || analysisType > 3) {
    std::snprintf(text.data(), text.size(), "No. simulations required = ...");
  } else if (analysisType == 1) {
    const float minutes = static_cast<float>(counts.lower) * t / 60.0f;
    std::snprintf(text.data(), text.size(),
                  "Number of %s = %d\n\nNumber of simulations required = %d\n"
                  "Estimated time to complete analysis = %.2f minutes\n\nResults will be saved in %s",
                  elements, n, counts.lower, static_cast<double>(minutes), folder);
  } else {
    const float lowerHours = static_cast<float>(4 * static_cast<long long>(counts.lower)) * t / 3600.0f;
    const float upperHours = static_cast<float>(4 * static_cast<long long>(counts.upper)) * t / 3600.0f;
    std::snprintf(text.data(), text.size(),
                  "Number of %s = %d\n\nNumber of simulations required = %d - %d\n"
                  "Estimated time to complete analysis = %.2f - %.2f hours\n\nResults will be saved in %s",
                  elements, n, counts.lower, counts.upper, static_cast<double>(lowerHours),
                  static_cast<double>(upperHours), folder);
  }
  return text.data();
}

int initialiseAnalysis(int writeInventory, int stressMode, int analysisType, const char* networkFile,
                       const char* resultsFolder, const char* reportFile, int simDuration, int numRandom,
                       float limPressure, int maxMag, int nodeLimit, int linkLimit) {
  ToolkitBinding toolkit;
  if (bindToolkit(toolkit, ToolkitSet::Analysis, true) != BindResult::Bound) return 0;
  int n = 0;
  SimulationCounts counts;
  Timing timing;
  const bool ran = estimateAnalysis(toolkit, writeInventory, stressMode, analysisType, networkFile, resultsFolder,
                                    reportFile, simDuration, numRandom, limPressure, maxMag, nodeLimit, linkLimit,
                                    n, counts, timing);
  const int analysisThreads = analysisThreadsFor(toolkit);
  // Nothing else uses this binding, and no network is left open on any path.
  releaseToolkit(toolkit);
  if (!ran) return 0;
  if (writeInventory == 0) {
    // Scenarios share the threads the analysis will use (no more threads
    // than simulations count).
    const int threads = std::max(1, std::min(analysisThreads, std::max(counts.lower, 1)));
    const float share = 1.0f / static_cast<float>(threads);
    const std::string report =
        composeReport(kReportBufferSize, stressMode, analysisType, n, counts,
                      timing.hydraulicSeconds * share, timing.qualitySeconds * share, resultsFolder);
    showMessage(report.c_str(), kCaptionReport);
  }
  return 1;
}

}  // namespace velmo
