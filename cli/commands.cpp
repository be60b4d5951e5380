// Each command calls the library's exported functions exactly as a front
// end does, in the order: installation test, run parameters, inventory and
// estimate, analysis, summary.
#include "cli/commands.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "cli/plot.h"
#include "cli/response_curves.h"
#include "interface/velmocode.h"

namespace velmo::cli {
namespace {

namespace fs = std::filesystem;

bool ensureFolder(const std::string& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (!fs::is_directory(folder)) {
    std::fprintf(stderr, "Error: cannot create the results folder %s\n", folder.c_str());
    return false;
  }
  return true;
}

// Outcome of a library step: the session's error count rose, or not.
int stepExit(const Session& session, int errorsBefore) {
  return session.errorCount > errorsBefore ? kExitError : kExitOk;
}

bool anySimulationFailed(const std::string& folder) {
  std::ifstream in(folder + "/FailedSims.txt");
  int flag = 0;
  while (in >> flag)
    if (flag != 0) return true;
  return false;
}

int readCount(const std::string& path) {
  std::ifstream in(path);
  int value = -1;
  in >> value;
  return in ? value : -1;
}

int elementCount(const AnalysisParameters& p) {
  static const char* files[] = {"", "NumPipes.txt", "NumPumps.txt", "NumDemandNodes.txt",
                                "NumNodes.txt"};
  int mode = stressModeCode(p.stress);
  return mode >= 1 && mode <= 4 ? readCount(p.out + "/" + files[mode]) : -1;
}

// Upper estimate of the scenarios, parsed from the initialisation report
// ("Number of simulations required = L" or "= L - U").
int estimatedScenarios(const std::string& report) {
  const char* key = "Number of simulations required = ";
  const char* at = std::strstr(report.c_str(), key);
  if (at == nullptr) return 0;
  int low = 0, high = 0;
  int n = std::sscanf(at + std::strlen(key), "%d - %d", &low, &high);
  return n == 2 ? high : n == 1 ? low : 0;
}

int analysisOutcome(const AnalysisParameters& p, const Session& session, int errorsBefore) {
  if (session.errorCount > errorsBefore) return kExitError;
  if (!fs::exists(p.out + "/FailedSims.txt")) return kExitError;
  return anySimulationFailed(p.out) ? kExitFailedSimulations : kExitOk;
}

int runAnalysisStep(AnalysisParameters& p, Session& session, int estimate) {
  Progress progress;
  if (!startProgress(progress, p.out + "/progress.log", p.verbose, estimate)) {
    std::fprintf(stderr, "Error: cannot create %s/progress.log\n", p.out.c_str());
    return kExitError;
  }
  int before = session.errorCount;
  int stress = stressModeCode(p.stress), type = analysisTypeCode(p.analysis);
  if (type == 1) {
    Velmo_RunSingle(stress, type, p.network.c_str(), p.out.c_str(), p.report.c_str(), p.duration,
                    p.requiredPressure, p.failStart, p.failDuration, p.contaminationLimit,
                    p.demandIncrease, p.contaminantStrength);
  } else {
    Velmo_RunMultiple(p.seedGiven ? 1 : 0, p.seed, 0, stress, type, p.network.c_str(),
                      p.out.c_str(), p.report.c_str(), p.duration, p.numRandom,
                      p.requiredPressure, p.failStart, p.failDuration, p.contaminationLimit,
                      p.demandIncrease, p.contaminantStrength, p.maxMag);
  }
  finishProgress(progress);
  return analysisOutcome(p, session, before);
}

}  // namespace

int runTestRun(AnalysisParameters& p, Session& session) {
  completeParameters(p);
  if (!ensureFolder(fs::path(p.report).parent_path().empty() ? "."
                                                             : fs::path(p.report).parent_path().string()))
    return kExitError;
  int result = Velmo_TestRun(p.network.c_str(), nullptr, p.report.c_str());
  (void)session;
  if (result == 0) std::printf("Installation test passed: %s opens and runs.\n", p.network.c_str());
  return result == 0 ? kExitOk : kExitError;
}

int runSaveInputs(AnalysisParameters& p, Session& session) {
  completeParameters(p);
  if (!ensureFolder(p.out)) return kExitError;
  int before = session.errorCount;
  int result = Velmo_SaveInputs(p.seedGiven ? 2 : 1, p.seed, p.numRandom, p.contaminationLimit,
                                p.requiredPressure, p.contaminantStrength, p.demandIncrease,
                                p.failDuration, p.failStart, stressModeCode(p.stress),
                                analysisTypeCode(p.analysis), 0, p.out.c_str(), 0, p.duration,
                                p.systemName.c_str(), p.title.c_str(), p.maxMag);
  return result == 0 ? stepExit(session, before) : kExitError;
}

int runInitialise(AnalysisParameters& p, Session& session, int writeInventory) {
  completeParameters(p);
  if (!ensureFolder(p.out)) return kExitError;
  int before = session.errorCount;
  int result = Velmo_Initialise(writeInventory, stressModeCode(p.stress),
                                analysisTypeCode(p.analysis), p.network.c_str(), p.out.c_str(),
                                p.report.c_str(), p.duration, p.numRandom, p.requiredPressure,
                                p.maxMag, p.nodeLimit, p.linkLimit);
  return result == 1 ? stepExit(session, before) : kExitError;
}

int runSingle(AnalysisParameters& p, Session& session) {
  completeParameters(p);
  if (!ensureFolder(p.out)) return kExitError;
  p.analysis = "single";
  return runAnalysisStep(p, session, 0);
}

int runMultiple(AnalysisParameters& p, Session& session) {
  completeParameters(p);
  if (!ensureFolder(p.out)) return kExitError;
  return runAnalysisStep(p, session, 0);
}

int runSummary(AnalysisParameters& p, Session& session) {
  completeParameters(p);
  int before = session.errorCount;
  int result = Velmo_ExtractSummary(p.title.c_str(), p.out.c_str(), stressModeCode(p.stress),
                                    p.numRandom);
  if (result != 0 || session.errorCount > before) return kExitError;
  return showResponseCurves(p, !p.noPlots);
}

int runAnalyse(AnalysisParameters& p, Session& session) {
  completeParameters(p);
  if (!ensureFolder(p.out)) return kExitError;

  std::printf("Velmocode analysis of %s: %s failure, %s analysis\n", p.network.c_str(),
              p.stress.c_str(), p.analysis.c_str());
  if (int code = runTestRun(p, session); code != kExitOk) return code;
  if (int code = runSaveInputs(p, session); code != kExitOk) return code;
  if (int code = runInitialise(p, session, 1); code != kExitOk) return code;

  std::printf("\nEstimate\n--------\n");
  if (int code = runInitialise(p, session, 0); code != kExitOk) return code;
  int estimate = estimatedScenarios(session.lastReport);
  if (analysisTypeCode(p.analysis) == 1) {
    int n = elementCount(p);
    if (n >= 0) estimate = n + 1;
  }

  std::printf("\nRunning the analysis (progress log: %s/progress.log)\n", p.out.c_str());
  int analysis = runAnalysisStep(p, session, estimate);
  if (analysis == kExitError) return analysis;

  if (int shown = runSummary(p, session); shown != kExitOk) return shown;
  if (analysis == kExitFailedSimulations)
    std::printf("\nNote: some simulations failed (see FailedSims.txt); they are left out of "
                "the minimum, mean and maximum.\n");
  std::printf("\nResults are in %s\n", p.out.c_str());
  return analysis;
}

int showResponseCurves(const AnalysisParameters& p, bool drawPlots) {
  int stress = stressModeCode(p.stress);
  for (const std::string& aspect : responseAspects()) {
    ResponseCurve curve;
    std::string error;
    if (!readResponseCurve(p.out + "/" + responseFileName(aspect), aspect, curve, error)) {
      std::fprintf(stderr, "Error: %s\n", error.c_str());
      return kExitError;
    }
    std::printf("\n%s (%s)\n", curve.effectLine.c_str(), p.title.c_str());
    std::printf("%9s | %12s %12s %12s | %8s %8s %8s | %8s %8s %8s\n", "failed", "min vol L",
                "mean vol L", "max vol L", "min frac", "mean", "max", "min h", "mean h", "max h");
    for (const ResponseRow& r : curve.rows)
      std::printf("%9d | %12.1f %12.1f %12.1f | %8.4f %8.4f %8.4f | %8.2f %8.2f %8.2f\n",
                  r.magnitude, r.volume[0], r.volume[1], r.volume[2], r.fraction[0],
                  r.fraction[1], r.fraction[2], r.durationSec[0] / 3600, r.durationSec[1] / 3600,
                  r.durationSec[2] / 3600);
    if (drawPlots) {
      std::string base = p.out + "/ResponseCurve_" + aspect;
      if (!drawResponseCurve(curve, {p.title, elementWord(stress)}, base, error)) {
        std::fprintf(stderr, "Error: %s\n", error.c_str());
        return kExitError;
      }
      std::printf("Plots: %s.png, %s.svg\n", base.c_str(), base.c_str());
    }
  }
  return kExitOk;
}

}  // namespace velmo::cli
