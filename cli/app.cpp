// The velmo command line: its commands and options, parsed with CLI11.
// `velmo analyse net.inp --out results` runs a whole analysis; one
// subcommand per library function serves scripts that want one step.
#include "cli/app.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "cli/commands.h"
#include "cli/distributed/mpi_analysis.h"
#include "cli/network_facts.h"
#include "cli/option_checks.h"
#include "cli/toolkit_causes.h"
#include "interface/platform/platform.h"

#ifndef VELMO_VERSION
// Fallback for a build that passes no version of its own; --version prints it after the word
// velmo.
#define VELMO_VERSION "0.0.0"
#endif

namespace velmo::cli {
namespace {

// --jobs N: the threads the library's analyses use (VELMO_THREADS); 1 runs
// the scenarios one at a time.
void addJobsOption(CLI::App& command, int& jobs) {
  // The range is checked only on a value that was typed, so the 0 that runCommand starts with
  // survives as "not given", although -j 0 itself is refused.
  command.add_option("-j,--jobs", jobs,
                     "Threads that simulate scenarios side by side (default: all hardware "
                     "threads; 1: one at a time)")
      ->check(CLI::Range(1, 4096));
}

// Zero means that -j was not given: the environment is then left alone, and a VELMO_THREADS set by
// the user stays in force.
void useJobs(int jobs) {
  if (jobs <= 0) return;
  const std::string value = std::to_string(jobs);
#ifdef _WIN32
  _putenv_s("VELMO_THREADS", value.c_str());
#else
  // The last argument overwrites an existing value, so the option wins: with VELMO_THREADS=8 in
  // the environment, -j 4 leaves 4.
  setenv("VELMO_THREADS", value.c_str(), 1);
#endif
}

// After a failed command: what lies behind the library's one-line message.
void explainFailure(const Session& session, const AnalysisParameters& p,
                    const std::string& toolkit) {
  // A toolkit that did not load is explained from its path. Otherwise the last toolkit code is
  // explained from the report file, which needs both a nonzero code and a report name.
  if (session.toolkitLoadFailed) {
    std::string problem = toolkitLoadProblem(toolkit);
    if (!problem.empty()) std::fprintf(stderr, "  The toolkit library: %s\n", problem.c_str());
  } else if (session.lastToolkitCode != 0 && !p.report.empty()) {
    printToolkitCauses(stderr, p.report, session.lastToolkitCode);
  }
}

// Declared ahead because runVelmo, which stands outside the unnamed namespace, calls runGuarded
// before the namespace is reopened with the definitions.
int runCommand(int argc, const char* const* argv);
int runGuarded(int argc, const char* const* argv);

// --mpi: the analysis is shared among the ranks of an MPI job. Seen before
// the options are parsed: ranks other than 0 do not parse them (the network
// need not be on their machines).
bool asksForMpi(int argc, const char* const* argv) {
  // Starts at 1 to skip the program name. The argument must match in full, wherever it stands on
  // the command line.
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--mpi") return true;
  return false;
}

}  // namespace

int runVelmo(int argc, const char* const* argv) {
  if (!asksForMpi(argc, argv)) return runGuarded(argc, argv);
  // Tested before anything is started, so that asking for MPI in a build without it is a usage
  // error and not a run on one process.
  if (!velmo::distributed::mpiBuilt()) {
    std::fprintf(stderr, "Error: --mpi: this velmo was built without MPI support\n");
    return kExitUsage;
  }
  // The command is handed over as a callback, so the MPI layer decides on which ranks it runs. The
  // lambda refers to this function's own arguments and is valid only while this call lasts.
  return velmo::distributed::runUnderMpi(argc, const_cast<char**>(argv),
                                         [&] { return runGuarded(argc, argv); });
}

namespace {

// On a normal return the code of runCommand passes through untouched, because runCommand has then
// undone its own global settings. The resets after the handlers serve the exception path alone.
int runGuarded(int argc, const char* const* argv) {
  // Nothing may end the program with an uncaught exception: whatever
  // escapes a command is one error line and the error exit code.
  try {
    return runCommand(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Error: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "Error: unexpected failure\n");
  }
  // The exception skipped the same calls at the end of runCommand, and unwinding has already
  // destroyed its Session and its toolkit string. Nothing global may go on referring to them, as a
  // caller may run another command in this process. The progress redirect is reset too, since an
  // exception during an analysis step skips finishProgress.
  detachMessages();
  velmo::setProgressRedirect(nullptr);
  velmo::setToolkitPathOverride(nullptr);
  return kExitError;
}

// Binds the options to local variables, parses, checks the rules that span several options, and
// only then touches the library's global state. The usage errors therefore return early with
// nothing to undo, while everything after attachMessages must reach the detaching at the end.
int runCommand(int argc, const char* const* argv) {
  CLI::App app{"velmo: stress-test the resilience of a water distribution network"};
  app.set_version_flag("--version", std::string("velmo ") + VELMO_VERSION);
  // Exactly one subcommand is accepted, which is what lets the chain of tests at the end pick a
  // single command.
  app.require_subcommand(1);
  // Options of the whole program (--toolkit) are taken after the subcommand too.
  app.fallthrough(true);
  std::string toolkit;
  app.add_option("--toolkit", toolkit,
                 "EPANET 2 toolkit library to run on instead of the bundled engine "
                 "(e.g. a real libepanet2.so)")
      ->check(CLI::ExistingFile);

  // The subcommands share this object and several bind the same field. That works because one
  // subcommand runs per call: fields it has no option for keep their defaults.
  AnalysisParameters p;
  // An int and not a bool because it goes straight to the library as its mode argument: 0 shows
  // the estimate, 1 writes the files.
  int writeInventory = 0;
  int jobs = 0;

  CLI::App* analyse = app.add_subcommand(
      "analyse", "Run a whole analysis: installation test, inputs, inventory, estimate, "
                 "analysis, summary, tables and plots");
  addNetworkOptions(*analyse, p);
  addStressOptions(*analyse, p);
  addWindowOptions(*analyse, p);
  addSearchOptions(*analyse, p);
  addLimitOptions(*analyse, p);
  analyse->add_flag("-v,--verbose", p.verbose, "Show the library's progress lines as they come");
  analyse->add_flag("--no-plots", p.noPlots, "Do not draw the response-curve plots");
  addJobsOption(*analyse, jobs);
  // Not read below: runVelmo has already acted on the argument. The flag is declared so that the
  // parser accepts it and the help lists it.
  bool mpi = false;
  analyse->add_flag("--mpi", mpi,
                    "Share the analysis among the ranks of an MPI job (start velmo with "
                    "mpirun or srun)");
  analyse->add_flag("-y,--yes", p.yes,
                    "Start a huge analysis (over a million simulations or an hour) without asking");
  std::string resumeFolder;
  AnalyseStart analyseStart;
  // The network comes from the folder when resuming, so the parser must not insist on it; the
  // check after parsing asks for it in the other case. The option is looked up by name and must
  // have been added before this line.
  analyse->get_option("network")->required(false);
  analyse->add_option("--resume", resumeFolder,
                      "Continue the stopped or killed analysis of this results folder (its "
                      "network and parameters are read from it)")
      ->check(CLI::ExistingDirectory);
  analyse->add_flag("--force", analyseStart.force,
                    "Remove the results of another analysis from the results folder first");

  CLI::App* testRun = app.add_subcommand("test-run", "Check that the toolkit loads and the network runs");
  testRun->add_option("network", p.network, "Network model (.inp)")->required()->check(CLI::ExistingFile);
  testRun->add_option("--report", p.report, "Report file of the toolkit")->required();

  CLI::App* saveInputs = app.add_subcommand("save-inputs", "Write the run-parameter files");
  saveInputs->add_option("-o,--out", p.out, "Results folder")->required();
  // Declared here by itself because this command does not take the shared network options, yet the
  // failure window is checked against the duration.
  saveInputs->add_option("--duration", p.duration, "Simulation duration, hours")->capture_default_str();
  addStressOptions(*saveInputs, p);
  addWindowOptions(*saveInputs, p);
  addSearchOptions(*saveInputs, p);

  CLI::App* initialise = app.add_subcommand(
      "initialise", "Write the inventory files, or show the estimate of the work");
  addNetworkOptions(*initialise, p);
  addStressOptions(*initialise, p);
  addSearchOptions(*initialise, p);
  addLimitOptions(*initialise, p);
  initialise->add_flag("--write-inventory", writeInventory,
                       "Write the inventory files instead of showing the estimate");
  addJobsOption(*initialise, jobs);

  CLI::App* single = app.add_subcommand("run-single", "Run every single-element failure");
  addNetworkOptions(*single, p);
  addStressOptions(*single, p);
  addWindowOptions(*single, p);
  single->add_flag("-v,--verbose", p.verbose, "Show the library's progress lines as they come");
  addJobsOption(*single, jobs);

  CLI::App* multiple = app.add_subcommand("run-multiple", "Run the multiple-failure analysis");
  addNetworkOptions(*multiple, p);
  addStressOptions(*multiple, p);
  addWindowOptions(*multiple, p);
  addSearchOptions(*multiple, p);
  multiple->add_flag("-v,--verbose", p.verbose, "Show the library's progress lines as they come");
  addJobsOption(*multiple, jobs);

  CLI::App* summary = app.add_subcommand(
      "summary", "Write the response curves and status files of a results folder");
  summary->add_option("-o,--out", p.out, "Results folder")->required()->check(CLI::ExistingDirectory);
  summary->add_option("-s,--stress", p.stress, "Stress mode of the analysis")
      ->capture_default_str()
      ->check(CLI::IsMember({"pipe", "pump", "demand", "contaminant"}));
  // The option is kept so that its count can tell "not given" from a typed value that equals the
  // default.
  CLI::Option* summaryRandom = summary->add_option(
      "-r,--random", p.numRandom,
      "Random combinations per magnitude of the analysis (default: the folder's NumRandom.txt)")
      ->check(wholeIn(1, kMostCombinations, ""));
  summary->add_option("-t,--title", p.title, "Run title")->required();
  summary->add_flag("--no-plots", p.noPlots, "Do not draw the response-curve plots");

  std::string reportFolder, reportNetwork;
  bool reportNoMaps = false;
  CLI::App* reportCommand = app.add_subcommand(
      "report", "Rebuild the criticality ranking (Criticality.csv), the network maps and "
                "report.html of a results folder");
  reportCommand->add_option("folder", reportFolder, "Results folder")
      ->required()
      ->check(CLI::ExistingDirectory);
  reportCommand->add_option("--network", reportNetwork,
                            "Network model (.inp) for the maps (default: the one the analysis ran)")
      ->check(CLI::ExistingFile);
  reportCommand->add_flag("--no-plots", reportNoMaps, "Do not draw the network maps");

  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    // Help and version requests arrive as CLI::Success, which derives from ParseError, so this
    // handler must come first. exit prints the text and returns 0.
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // One line that names the option at fault.
    std::fprintf(stderr, "Error: %s\n", e.what());
    // CLI11 has exit codes of its own for each parse error; this one code replaces them.
    return kExitUsage;
  }

  // A subcommand tests true once it has been parsed. This restores the demand for a network that
  // was lifted above for --resume.
  if (*analyse && resumeFolder.empty() && p.network.empty()) {
    std::fprintf(stderr, "Error: network is required (or --resume DIR)\n");
    return kExitUsage;
  }
  if (*analyse && !resumeFolder.empty() && analyseStart.force) {
    std::fprintf(stderr, "Error: --force removes what --resume continues: give one of them\n");
    return kExitUsage;
  }

  // These are the commands that take the failure window options; the others have no window to
  // check. An empty string from the check means that the window is accepted.
  if (*analyse || *saveInputs || *single || *multiple) {
    // Without a network, as with --resume alone, there is no file to read the hydraulic step from,
    // and one hour is assumed.
    double step = p.network.empty() ? 3600 : scanNetwork(p.network).hydraulicStepSec;
    std::string window = checkFailureWindow(p.duration, p.failStart, p.failDuration, step);
    if (!window.empty()) {
      std::fprintf(stderr, "Error: %s\n", window.c_str());
      return kExitUsage;
    }
  }

  if (*summary && summaryRandom->count() == 0) {
    // The analysis wrote its number of draws: the means are taken over that many.
    std::FILE* saved = std::fopen((p.out + "/NumRandom.txt").c_str(), "r");
    int value = 0;
    // A missing file, text that is no number, or a value below 1 leaves the default in place. A
    // file holding 500 makes the summary use 500 draws.
    if (saved != nullptr && std::fscanf(saved, "%d", &value) == 1 && value > 0) p.numRandom = value;
    if (saved != nullptr) std::fclose(saved);
  }

  // Both settings must be in place before the first library call of the command. The toolkit
  // string lives until the override is cleared at the end.
  if (!toolkit.empty()) velmo::setToolkitPathOverride(toolkit.c_str());
  useJobs(jobs);

  // Must outlive the time it is attached, hence the detaching before the return.
  Session session;
  attachMessages(session);
  int code = kExitUsage;
  // Resuming is tested before the plain analysis, because the analyse subcommand is true in both
  // cases.
  if (*analyse && !resumeFolder.empty()) code = runResume(resumeFolder, p, session);
  else if (*analyse) code = runAnalyse(p, session, analyseStart);
  else if (*testRun) code = runTestRun(p, session);
  else if (*saveInputs) code = runSaveInputs(p, session);
  else if (*initialise) code = runInitialise(p, session, writeInventory);
  else if (*single) code = runSingle(p, session);
  else if (*multiple) code = runMultiple(p, session);
  else if (*summary) code = runSummary(p, session);
  else if (*reportCommand) code = runReport(reportFolder, reportNetwork, !reportNoMaps);
  // Only toolkit and file errors have a deeper cause to show; usage errors and failed simulations
  // have printed their own message.
  if (code == kExitError) explainFailure(session, p, toolkit);
  detachMessages();
  velmo::setToolkitPathOverride(nullptr);
  return code;
}

}  // namespace
}  // namespace velmo::cli
