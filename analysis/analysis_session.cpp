// Set-up and tear-down of one analysis call (see analysis_session.h).
#include "analysis/analysis_session.h"

#include <cmath>
#include <cstdio>

#include "analysis/resume_replay.h"
#include "interface/platform/file_io.h"
#include "interface/platform/messages.h"
#include "stress/failure_hold.h"

namespace velmo {

// Carries one analysis call from its argument checks to its tear-down, with an AnalysisSession as
// the state the steps share. prepareAnalysis binds the toolkit and fills the inventory and
// scenario inputs; startAnalysis reads those to size the tables, so it must come second, and
// openProgress precedes startWorkers, which may print. The flags bound, filesOpen and consoleOpen
// record what has been acquired, which lets endAnalysis follow a set-up that stopped halfway. For
// each combination, announceCombination counts the flags the driver has set.
bool checkAnalysisArguments(int stressMode, float limPressure, std::size_t messageBufferSize) {
  if (!checkStressMode(stressMode)) return false;
  // The finite test is needed beside the comparison: positive infinity is above 0 and would
  // otherwise pass.
  if (!(std::isfinite(limPressure) && limPressure > 0.0f)) {
    showFormatted(messageBufferSize, kCaptionError,
                  "Required pressure %g is invalid: it must be a number above 0",
                  static_cast<double>(limPressure));
    return false;
  }
  return true;
}

namespace {
// A missing text reaches the toolkit and the report scan as an empty name.
const char* textOrEmpty(const char* text) { return text ? text : ""; }
}  // namespace

// The step context ends up pointing into the session itself (toolkit and inventory), so the
// session must stay at one address from here on. resultsFolder is kept as the caller's pointer and
// has to outlive its use.
bool prepareAnalysis(AnalysisSession& session, const AnalysisParameters& given,
                     std::size_t messageBufferSize) {
  AnalysisParameters p = given;
  p.networkFile = textOrEmpty(p.networkFile);
  p.reportFile = textOrEmpty(p.reportFile);
  if (bindToolkit(session.toolkit, ToolkitSet::Analysis, true) != BindResult::Bound)
    return false;
  // Set before the preparation pass, so that endAnalysis still releases the toolkit when
  // prepareNetwork fails.
  session.bound = true;
  // A separate variable because prepareNetwork converts it in place; the step below takes the
  // converted value, while p.limPressure stays in the caller's unit.
  float limPressure = p.limPressure;
  if (!prepareNetwork(session.toolkit, p.networkFile, p.reportFile, p.resultsFolder,
                      p.simDuration, true, nullptr, limPressure, session.inventory))
    return false;
  session.elementCount = stressElementCount(session.inventory, p.stressMode);
  warnUnheldReopening(session.inventory, p.stressMode);
  session.resultsFolder = p.resultsFolder;

  ScenarioStepContext& step = session.step;
  step.toolkit = &session.toolkit;
  step.limPressure = limPressure;
  step.limContam = p.limContam;
  ScenarioInputs& in = step.inputs;
  in.networkFile = p.networkFile;
  in.reportFile = p.reportFile;
  in.simDuration = p.simDuration;
  in.stressMode = p.stressMode;
  in.systemFailStart = p.systemFailStart;
  in.systemFailDur = p.systemFailDur;
  in.demIncrease = p.demIncrease;
  in.contamRate = p.contamRate;
  in.inventory = &session.inventory;
  in.controls = buildControlLists(session.inventory);
  in.messageBufferSize = messageBufferSize;
  return true;
}

bool startAnalysis(AnalysisSession& session, int capacityFactor) {
  const ScenarioInputs& in = session.step.inputs;
  int periods = 0;
  if (!countHydraulicPeriods(session.toolkit, in.networkFile, in.reportFile,
                             in.simDuration, capacityFactor, in.messageBufferSize, periods))
    return false;
  if (!openResultFileSet(session.files, session.resultsFolder)) return false;
  session.filesOpen = true;
  const NetworkInventory& inv = session.inventory;
  allocationSeam();
  // With a capacityFactor of 2 and 25 periods the trace is asked for 50 steps.
  allocateScenarioTrace(session.trace, capacityFactor * periods, inv.nodeCount);
  // All four vectors are sized whatever the stress mode, since countStress goes through all four;
  // a vector that no driver fills stays at 0.
  session.pipeFlags.assign(static_cast<std::size_t>(inv.pipeCount), 0);
  session.pumpFlags.assign(static_cast<std::size_t>(inv.pumpCount), 0);
  session.demandFlags.assign(static_cast<std::size_t>(inv.demandNodeCount), 0);
  session.contamFlags.assign(static_cast<std::size_t>(inv.nodeCount), 0);
  return true;
}

void openProgress(AnalysisSession& session) {
  session.console = openConsole();
  session.consoleOpen = true;
  std::fprintf(progressStream(), "Starting analysis...\n");
}

AnalysisWorkers startWorkers(AnalysisSession& session) {
  const int threads = analysisThreadCount();
  AnalysisWorkers none(nullptr, nullptr);
  // A distributor simulates elsewhere too, however many threads are here.
  if (threads <= 1 && !scenarioDistributor()) return none;
  if (!session.toolkit.projectApi) {
    std::fputs(kSerialToolkitLine, progressStream());
    return none;
  }
  const std::size_t flagCount =
      session.step.inputs.stressMode == 1   ? session.pipeFlags.size()
      : session.step.inputs.stressMode == 2 ? session.pumpFlags.size()
      : session.step.inputs.stressMode == 3 ? session.demandFlags.size()
                                            : session.contamFlags.size();
  // Reads trace.stepCapacity, so the session's trace may be released only after this call.
  AnalysisWorkers workers = startParallelScenarios(
      session.toolkit, session.step, session.trace.stepCapacity, session.inventory.nodeCount,
      static_cast<int>(flagCount), threads);
  // The session's trace is still allocated here, so the caller can fall back on the one-at-a-time
  // loop.
  if (!workers) return none;
  // Each worker has its own tables; the session's are not used.
  releaseScenarioTrace(session.trace);
  return workers;
}

// Each flag is cleared once its resource is released, so a second call skips it. The trace has no
// flag: its release is also reached after startWorkers has released it or when startAnalysis never
// allocated it, and releaseScenarioTrace has to accept that.
void endAnalysis(AnalysisSession& session) {
  if (session.consoleOpen) {
    // Flushed while the console is still open, so that buffered progress lines are written before
    // it goes.
    std::fflush(progressStream());
    closeConsole(session.console);
    session.consoleOpen = false;
  }
  if (session.filesOpen) {
    closeResultFileSet(session.files);
    session.filesOpen = false;
  }
  releaseScenarioTrace(session.trace);
  if (session.bound) {
    releaseToolkit(session.toolkit);
    session.bound = false;
  }
}

// Returns a reference into the session, which the multiple-failure driver fills in place and
// countStress then reads. Mode 4 falls under default.
std::vector<int>& stressFlags(AnalysisSession& session) {
  switch (session.step.inputs.stressMode) {
    case 1: return session.pipeFlags;
    case 2: return session.pumpFlags;
    case 3: return session.demandFlags;
    default: return session.contamFlags;
  }
}

namespace {

// Counts entries equal to 1 instead of summing: {1, 0, 1} gives 2, and another nonzero value would
// add nothing.
int countOnes(const std::vector<int>& flags) {
  int ones = 0;
  for (int f : flags) ones += f == 1 ? 1 : 0;
  return ones;
}

// The ones in each of the four failure-flag vectors.
StressCounts countStress(const AnalysisSession& session) {
  StressCounts counts;
  counts.pipes = countOnes(session.pipeFlags);
  counts.pumps = countOnes(session.pumpFlags);
  counts.demandNodes = countOnes(session.demandFlags);
  counts.contamNodes = countOnes(session.contamFlags);
  return counts;
}

// The stress mode's column of the counts.
int stressModeCount(const StressCounts& counts, int stressMode) {
  switch (stressMode) {
    case 1: return counts.pipes;
    case 2: return counts.pumps;
    case 3: return counts.demandNodes;
    default: return counts.contamNodes;
  }
}

// "%i pipes failed, combination no. %i of %i \n" and its kin, with
// (magnitude, combination + 1, combinationCount).
void printCombinationLine(int stressMode, int magnitude, int combination,
                          int combinationCount) {
  const char* format = "%i nodes contaminated, combination no. %i of %i \n";
  if (stressMode == 1) format = "%i pipes failed, combination no. %i of %i \n";
  if (stressMode == 2) format = "%i pumps failed, combination no. %i of %i \n";
  if (stressMode == 3) format = "%i demand nodes failed, combination no. %i of %i \n";
  // combination counts from 0, so index 0 of 12 is shown as no. 1 of 12.
  std::fprintf(progressStream(), format, magnitude, combination + 1, combinationCount);
}

// Prints the two check lines when the stress mode's count differs from the
// magnitude; false when that must stop the analysis (stress mode 4).
bool checkStressMagnitude(int stressMode, int magnitude, int combination,
                          int combinationCount, int count) {
  if (count == magnitude) return true;
  std::FILE* out = progressStream();
  std::fprintf(out, "Incorrect stress magnitude in combination %i of %i\n", combination,
               combinationCount);
  std::fprintf(out, "Stress magnitude should be %i, actual magnitude is %i\n", magnitude,
               count);
  return stressMode != 4;
}

}  // namespace

void printMagnitudeStart(int magnitude) {
  std::fprintf(progressStream(), "\nStarting analysis of stress magnitude %i\n\n", magnitude);
}

// False has two causes, a stop request and a failed magnitude check. On a stop request counts is
// left as it came; otherwise it is filled before the check, so a mismatch let through in modes 1
// to 3 still hands on the actual numbers.
bool announceCombination(const AnalysisSession& session, int magnitude, int combination,
                         int combinationCount, StressCounts& counts) {
  // A stop asked for by the command line ends the analysis here, between
  // two combinations, with every committed scenario on disk.
  if (analysisStopRequested()) return false;
  const int stressMode = session.step.inputs.stressMode;
  counts = countStress(session);
  printCombinationLine(stressMode, magnitude, combination, combinationCount);
  return checkStressMagnitude(stressMode, magnitude, combination, combinationCount,
                              stressModeCount(counts, stressMode));
}

}  // namespace velmo
