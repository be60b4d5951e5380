// Each command calls the library's exported functions exactly as a front
// end does, in the order: installation test, run parameters, inventory and
// estimate, analysis, summary.
#include "cli/commands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/parallel_scenarios.h"
#include "analysis/resume_replay.h"
#include "cli/curve_table.h"
#include "cli/interrupt_handler.h"
#include "cli/network_facts.h"
#include "cli/plot.h"
#include "cli/report/report_builder.h"
#include "cli/response_curves.h"
#include "cli/resume_folder.h"
#include "cli/run_review.h"
#include "interface/platform/stream_tools.h"
#include "interface/velmocode.h"

namespace velmo::cli {
namespace {

namespace fs = std::filesystem;

// Every filesystem call takes an error_code: a path the system refuses (a
// name longer than the file system allows, a folder without permission) is
// a message, never an exception.
bool ensureFolder(const std::string& folder) {
  // The result is not looked at, because it is also false for a folder that already exists. The
  // is_directory test below decides.
  std::error_code ec;
  fs::create_directories(folder, ec);
  std::error_code statEc;
  if (!fs::is_directory(folder, statEc)) {
    // The error of the creation is preferred, as it names the first obstacle. If neither call
    // reports one, the message ends after the folder name.
    const std::error_code& why = ec ? ec : statEc;
    std::fprintf(stderr, "Error: cannot create the results folder %s%s%s\n", folder.c_str(),
                 why ? ": " : "", why ? why.message().c_str() : "");
    return false;
  }
  return true;
}

// A bare file name has no parent, and an empty path cannot be created, so the current folder
// stands in: run.rpt gives ".", out/run.rpt gives out.
std::string folderOf(const std::string& file) {
  std::string parent = fs::path(file).parent_path().string();
  return parent.empty() ? "." : parent;
}

// Outcome of a library step: the session's error count rose, or not.
int stepExit(const Session& session, int errorsBefore) {
  // The count adds up over the whole session, so a step is judged by the rise since it began: 2
  // before and 2 after is a success, 2 before and 3 after is an error.
  return session.errorCount > errorsBefore ? kExitError : kExitOk;
}

// Reads whitespace-separated flags up to the first nonzero one. A missing file gives false just
// like a file of zeros, so analysisOutcome tests for the file first.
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
  // The stream decides, not the value: a failed read of text that is no number stores 0, which
  // would pass for a real count. Missing and empty files give -1 as well.
  return in ? value : -1;
}

int elementCount(const AnalysisParameters& p) {
  // Indexed by the stress mode code: 1 pipes, 2 pumps, 3 demand nodes, 4 nodes. Slot 0 is a filler
  // that the range test below never reaches.
  static const char* files[] = {"", "NumPipes.txt", "NumPumps.txt", "NumDemandNodes.txt",
                                "NumNodes.txt"};
  int mode = stressModeCode(p.stress);
  return mode >= 1 && mode <= 4 ? readCount(p.out + "/" + files[mode]) : -1;
}

// Ranks the outcomes from worst to mildest: a reported error, then an absent FailedSims.txt, which
// counts as an error because the success of the simulations cannot be shown, then single failed
// simulations. The error_code overload keeps an unreadable path from throwing; it also counts as
// absent.
int analysisOutcome(const AnalysisParameters& p, const Session& session, int errorsBefore) {
  if (session.errorCount > errorsBefore) return kExitError;
  std::error_code ec;
  if (!fs::exists(p.out + "/FailedSims.txt", ec)) return kExitError;
  return anySimulationFailed(p.out) ? kExitFailedSimulations : kExitOk;
}

// The runs per magnitude, their failures, and what follows from them.
std::vector<MagnitudeRuns> reviewRuns(const AnalysisParameters& p) {
  // No runs found means nothing is printed, and the callers get the empty list.
  std::vector<MagnitudeRuns> runs = countRuns(p.out, stressModeCode(p.stress));
  if (runs.empty()) return runs;
  printRunCounts(stdout, runs);
  int failed = 0, ran = 0;
  // Sums over the magnitudes: 1 run without failure and 10 runs with 2 failures are reported as 2
  // of 11.
  for (const MagnitudeRuns& r : runs) failed += r.failed, ran += r.ran;
  if (failed > 0)
    std::printf("%d of %d simulations failed (FailedSims.txt): they are left out of the "
                "minimum, mean and maximum, and as they are often the worst cases the curves "
                "may understate the failure.\n",
                failed, ran);
  return runs;
}

// Runs the simulations for run-single, run-multiple and analyse. The estimate is for the progress
// display; 0 is passed when the number of simulations is not known or too large for an int.
int runAnalysisStep(AnalysisParameters& p, Session& session, int estimate) {
  Progress progress;
  if (!startProgress(progress, p.out + "/progress.log", p.verbose, estimate)) {
    std::fprintf(stderr, "Error: cannot create %s/progress.log\n", p.out.c_str());
    return kExitError;
  }
  int before = session.errorCount;
  int stress = stressModeCode(p.stress), type = analysisTypeCode(p.analysis);
  // The type code chooses the library call. The single analysis takes no seed, number of draws or
  // largest magnitude, as it has nothing to draw.
  if (type == 1) {
    Velmo_RunSingle(stress, type, p.network.c_str(), p.out.c_str(), p.report.c_str(), p.duration,
                    p.requiredPressure, p.failStart, p.failDuration, p.contaminationLimit,
                    p.demandIncrease, p.contaminantStrength);
  } else {
    // The first argument says whether the seed counts: 1 with a given seed, 0 without.
    // Velmo_SaveInputs expresses the same choice as 2 and 1, so the two must not be mixed up.
    Velmo_RunMultiple(p.seedGiven ? 1 : 0, p.seed, 0, stress, type, p.network.c_str(),
                      p.out.c_str(), p.report.c_str(), p.duration, p.numRandom,
                      p.requiredPressure, p.failStart, p.failDuration, p.contaminationLimit,
                      p.demandIncrease, p.contaminantStrength, p.maxMag);
  }
  finishProgress(progress);
  return analysisOutcome(p, session, before);
}

// A folder with another analysis's results is refused unless forced; a
// forced one is cleared first.
int claimFolder(const AnalysisParameters& p, AnalyseStart start) {
  // When resuming, the results in the folder are the very ones to continue, so they are neither
  // compared nor removed.
  if (start.resume) return kExitOk;
  if (start.force) {
    std::string error;
    // With --force the folder is cleared without asking whose results it holds. If the removal
    // fails the run ends here, so old and new results do not mix.
    if (removeResultFiles(p.out, error)) return kExitOk;
    std::fprintf(stderr, "Error: %s\n", error.c_str());
    return kExitError;
  }
  if (!holdsOtherAnalysis(p.out, p)) return kExitOk;
  std::fprintf(stderr,
               "Error: %s holds the results of another analysis: use --force to replace them, "
               "or --resume %s to continue that analysis\n",
               p.out.c_str(), p.out.c_str());
  return kExitUsage;
}

// Hands the scenarios already in the folder to the analysis, which writes
// them again in their place instead of simulating them; the marker of an
// earlier end goes, so that the folder looks complete only once it is.
int replayRecordedScenarios(const std::string& folder, std::string& error) {
  std::vector<velmo::ScenarioOutcome> outcomes;
  if (!velmo::readRecordedOutcomes(folder, outcomes, error)) {
    std::fprintf(stderr, "Error: cannot resume %s: %s\n", folder.c_str(), error.c_str());
    return kExitError;
  }
  // The size is printed before the list is moved away, after which its content may no longer be
  // relied on.
  std::printf("Resuming after scenario %zu\n", outcomes.size());
  velmo::setReplayedOutcomes(std::move(outcomes));
  std::error_code ec;
  // A marker that is not there is no error, and the error_code keeps any other failure from
  // throwing.
  fs::remove(fs::path(folder) / "Complete.txt", ec);
  return kExitOk;
}

}  // namespace

// Fills the parameters from the folder, checks that the run can be repeated, and then takes the
// normal path through runAnalyse with the resume flag set. What fails here is a usage error, and
// nothing has been written yet.
int runResume(const std::string& folder, AnalysisParameters& p, Session& session) {
  std::string error;
  if (!readFolderParameters(folder, p, error)) {
    std::fprintf(stderr, "Error: cannot resume %s: %s\n", folder.c_str(), error.c_str());
    return kExitUsage;
  }
  // The scenarios still to be simulated must be those the first run would have drawn, which takes
  // the same seed. A single analysis draws nothing and needs none.
  if (analysisTypeCode(p.analysis) != 1 && !p.seedGiven) {
    std::fprintf(stderr,
                 "Error: cannot resume %s: its multiple analysis has no seed (Seed.txt), so "
                 "its random draws cannot be repeated; run it again with --seed\n",
                 folder.c_str());
    return kExitUsage;
  }
  std::error_code ec;
  // The path was read from the folder, so the parser's file check has not seen it, and the network
  // may have been moved since.
  if (!fs::is_regular_file(p.network, ec)) {
    std::fprintf(stderr, "Error: cannot resume %s: the network %s is not there\n",
                 folder.c_str(), p.network.c_str());
    return kExitUsage;
  }
  AnalyseStart start;
  start.resume = true;
  return runAnalyse(p, session, start);
}

int runTestRun(AnalysisParameters& p, Session& session) {
  // runAnalyse completes the parameters and then calls steps that complete them again, so
  // completeParameters must tolerate repeated calls on the same object.
  completeParameters(p);
  // The report file may be meant for a folder other than the results folder, so its own parent is
  // created.
  if (!ensureFolder(folderOf(p.report))) return kExitError;
  int result = Velmo_TestRun(p.network.c_str(), nullptr, p.report.c_str());
  (void)session;
  if (result == 0) std::printf("Installation test passed: %s opens and runs.\n", p.network.c_str());
  return result == 0 ? kExitOk : kExitError;
}

int runReport(const std::string& folder, const std::string& network, bool drawMaps) {
  report::ReportRequest request;
  request.folder = folder;
  request.network = network;
  request.drawMaps = drawMaps;
  std::string error;
  if (!report::buildReport(request, stdout, error)) {
    std::fprintf(stderr, "Error: %s\n", error.c_str());
    return kExitError;
  }
  return kExitOk;
}

int runSaveInputs(AnalysisParameters& p, Session& session) {
  completeParameters(p);
  if (!ensureFolder(p.out)) return kExitError;
  int before = session.errorCount;
  // The first argument is 2 with a given seed and 1 without.
  int result = Velmo_SaveInputs(p.seedGiven ? 2 : 1, p.seed, p.numRandom, p.contaminationLimit,
                                p.requiredPressure, p.contaminantStrength, p.demandIncrease,
                                p.failDuration, p.failStart, stressModeCode(p.stress),
                                analysisTypeCode(p.analysis), 0, p.out.c_str(), 0, p.duration,
                                p.systemName.c_str(), p.title.c_str(), p.maxMag);
  // Success needs both a zero result and no new error message in the session.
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
  // Unlike the other library calls here, this one reports success with 1, not 0.
  return result == 1 ? stepExit(session, before) : kExitError;
}

int runSingle(AnalysisParameters& p, Session& session) {
  completeParameters(p);
  if (!ensureFolder(p.out)) return kExitError;
  // runAnalysisStep picks the library call by this field, so it is set here whatever the
  // parameters held before.
  p.analysis = "single";
  // The element count comes from the inventory files in the results folder; without them it is -1.
  warnBeforeRun(p, scanNetwork(p.network), elementCount(p), session);
  return runAnalysisStep(p, session, 0);
}

int runMultiple(AnalysisParameters& p, Session& session) {
  completeParameters(p);
  if (!ensureFolder(p.out)) return kExitError;
  warnBeforeRun(p, scanNetwork(p.network), elementCount(p), session);
  return runAnalysisStep(p, session, 0);
}

int runSummary(AnalysisParameters& p, Session& session) {
  completeParameters(p);
  int before = session.errorCount;
  int result = Velmo_ExtractSummary(p.title.c_str(), p.out.c_str(), stressModeCode(p.stress),
                                    p.numRandom);
  if (result != 0 || session.errorCount > before) return kExitError;
  // The review is an argument of this call, so the run counts are printed before the curve tables.
  return showResponseCurves(p, !p.noPlots, reviewRuns(p));
}

// Chains the single steps in one process and stops at the first that fails. The order matters: the
// folder is claimed before anything is written to it, the inventory comes before the estimate that
// reads it, and the summary comes after the simulations. Failed simulations do not stop the chain;
// their code is returned at the end.
int runAnalyse(AnalysisParameters& p, Session& session, AnalyseStart start) {
  // A single analysis has magnitudes 0 and 1 only: its files say so too.
  if (analysisTypeCode(p.analysis) == 1) p.maxMag = 1;
  completeParameters(p);
  if (!ensureFolder(p.out)) return kExitError;
  if (int code = claimFolder(p, start); code != kExitOk) return code;

  std::printf("Velmocode analysis of %s: %s failure, %s analysis\n", p.network.c_str(),
              p.stress.c_str(), p.analysis.c_str());
  if (int code = runTestRun(p, session); code != kExitOk) return code;
  // A resumed analysis keeps the notes and run-parameter files of its start.
  if (!start.resume) {
    report::recordNote(p.out, report::kInstallationTestFile,
                       "Installation test passed: " + p.network + " opens and runs.\n");
    // Stored as an absolute path, so that it still names the network when a later command starts
    // from another working folder.
    report::recordNote(p.out, report::kNetworkPathFile,
                       fs::absolute(p.network).lexically_normal().string() + "\n");
    if (int code = runSaveInputs(p, session); code != kExitOk) return code;
  }
  // Writes the inventory files first, because elementCount reads them below.
  if (int code = runInitialise(p, session, 1); code != kExitOk) return code;

  std::printf("\nEstimate\n--------\n");
  if (int code = runInitialise(p, session, 0); code != kExitOk) return code;
  // The estimate call just made left its text in lastReport, and estimateWork reads it too. A step
  // that reports something else must not be put between them.
  report::recordNote(p.out, report::kEstimateFile, session.lastReport);
  int elements = elementCount(p);
  const NetworkFacts facts = scanNetwork(p.network);
  warnBeforeRun(p, facts, elements, session);
  // An unreadable element count is -1 and enters the estimate as 0.
  WorkEstimate work = estimateWork(std::max(elements, 0), analysisTypeCode(p.analysis),
                                   p.numRandom, p.maxMag, session.lastReport);
  if (work.reported >= 0 && work.reported != work.simulations)
    std::printf("(Counted without the report's 32-bit overflow: up to %.0f simulations.)\n",
                work.simulations);
  std::string refusal;
  // A question can be put only if both input and output are terminals. A refusal ends the command
  // before any simulation, with the input and inventory files already written.
  if (!confirmHugeRun(work, p.yes, isTerminal(stdin) && isTerminal(stdout), stdin, stdout,
                      refusal)) {
    std::fprintf(stderr, "Error: %s\n", refusal.c_str());
    return kExitUsage;
  }
  // Converting a double beyond the int range is undefined, so large counts become 0, the value for
  // "no estimate": 1500 stays 1500, 3e9 gives 0.
  int estimate = work.simulations < 2e9 ? static_cast<int>(work.simulations) : 0;

  std::printf("\nRunning the analysis (progress log: %s/progress.log)\n", p.out.c_str());
  if (start.resume) {
    std::string error;
    if (int code = replayRecordedScenarios(p.out, error); code != kExitOk) return code;
  }
  std::fflush(stdout);  // what a second signal prints comes after it
  // Under an MPI job the distribution layer owns the signals: the launcher
  // sends them when a rank has died, and the job then ends, not pauses.
  const bool gracefulStop = velmo::scenarioDistributor() == nullptr;
  // The condition was stored once, so that starting and stopping the handling stay paired even if
  // the distributor changes during the run.
  if (gracefulStop) startInterruptHandling(p.out);
  int analysis = runAnalysisStep(p, session, estimate);
  if (gracefulStop) stopInterruptHandling();
  // The recorded scenarios belong to this run only; left in place, they would be there for a later
  // analysis in the same process.
  velmo::clearReplayedOutcomes();
  // Tested before the outcome of the analysis, because a stopped run may look like an error but is
  // to be reported as resumable. The stop request is cleared so that it does not reach a later
  // analysis in this process.
  if (interruptRequested()) {
    velmo::clearAnalysisStop();
    std::printf("\nStopped after scenario %d of %.0f; resume with: velmo analyse --resume %s\n",
                committedScenarios(p.out), work.simulations, p.out.c_str());
    return kExitInterrupted;
  }
  // Failed simulations go on from here: the curves and the report are still produced from the runs
  // that succeeded.
  if (analysis == kExitError) return analysis;

  int before = session.errorCount;
  int result = Velmo_ExtractSummary(p.title.c_str(), p.out.c_str(), stressModeCode(p.stress),
                                    p.numRandom);
  if (result != 0 || session.errorCount > before) return kExitError;
  std::vector<MagnitudeRuns> runs = reviewRuns(p);
  warnAfterRun(p, facts, runs, session);
  if (int shown = showResponseCurves(p, !p.noPlots, runs); shown != kExitOk) return shown;
  std::printf("\n");
  if (int reported = runReport(p.out, p.network, !p.noPlots); reported != kExitOk) return reported;
  std::printf("\nResults are in %s\n", p.out.c_str());
  // Either success or failed simulations at this point, as errors have returned above.
  return analysis;
}

// Prints one table per response aspect and, if asked, draws its plots. It stops at the first curve
// that cannot be read or drawn; what earlier aspects printed or drew stays.
int showResponseCurves(const AnalysisParameters& p, bool drawPlots,
                       const std::vector<MagnitudeRuns>& runs) {
  int stress = stressModeCode(p.stress);
  for (const std::string& aspect : responseAspects()) {
    ResponseCurve file;
    std::string error;
    if (!readResponseCurve(p.out + "/" + responseFileName(aspect), aspect, file, error)) {
      std::fprintf(stderr, "Error: %s\n", error.c_str());
      return kExitError;
    }
    // The file's rows are matched with the runs that took place, and the table and the plot both
    // use this result, so they show the same rows.
    ResponseCurve curve = analysedRows(file, runs);
    printCurveTable(stdout, curve, p.title, runs, p.numRandom);
    if (drawPlots) {
      // A path without extension, from which the .png and .svg names in the message are formed.
      std::string base = p.out + "/ResponseCurve_" + aspect;
      PlotLabels labels{p.title, stress, meanNote(curve, p.numRandom), fewRunMagnitudes(runs)};
      if (!drawResponseCurve(curve, labels, base, error)) {
        std::fprintf(stderr, "Error: %s\n", error.c_str());
        return kExitError;
      }
      std::printf("Plots: %s.png, %s.svg\n", base.c_str(), base.c_str());
    }
  }
  return kExitOk;
}

}  // namespace velmo::cli
