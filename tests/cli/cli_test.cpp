// The velmo command line end to end, in process: the fake toolkit stands
// behind --toolkit, so scripted failures reach the exit codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "cli/app.h"
#include "fake_toolkit_control.h"
#include "threads_scope.h"
#include "tests/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// Runs whole velmo commands inside the test process and checks the exit code, both output streams
// and the files left behind. The CliTest fixture resets the fake toolkit and gives each test a
// folder that does not exist yet. A test that needs a scripted failure sets it up first, then
// calls velmo(), usually with arguments wrapped by onFake(), and then reads the folder. Exit codes
// keep the cases apart: 0 for success, 2 for refused arguments, 3 for toolkit or file system
// errors, 4 for a finished analysis with failed simulations. Tests under VELMO_ENGINE_PATH load an
// engine instead of the fake.
struct Outcome {
  int code;
  std::string out, err;
};

// argv holds pointers into the strings of args, so args must be complete before the loop and stay
// untouched until runVelmo returns. Element 0 is the program name, as in a real call.
Outcome velmo(std::vector<std::string> args) {
  args.insert(args.begin(), "velmo");
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  // GoogleTest allows one capture per stream at a time, so both are ended right after the run. A
  // return between start and end would make the next call to velmo() fail.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int code = velmo::cli::runVelmo(static_cast<int>(argv.size()), argv.data());
  Outcome o{code, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
  return o;
}

// Binary mode keeps every byte, which the PNG signature check needs. A file that cannot be opened
// reads as an empty string, so a missing result shows up as a failed comparison.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Counts newline characters, so a last line without one is not counted: a file holding just 1 has
// zero lines.
int lineCount(const fs::path& p) {
  std::string text = slurp(p);
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

class CliTest : public testing::Test {
 protected:
  void SetUp() override {
    // Scripted failures outlast a single command, so they are cleared before each test.
    FakeToolkit_reset();
    // The test's own name goes into the path, so the tests of this fixture do not share a folder.
    // Removing it here also lets a test check that a refused command created nothing.
    folder = velmo_test::scratchPath("velmo_cli_" +
                                    std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder);
  }
  void TearDown() override { fs::remove_all(folder); }
  std::vector<std::string> onFake(std::vector<std::string> args) {
    args.insert(args.begin(), {"--toolkit", FAKE_TOOLKIT_PATH});
    return args;
  }
  fs::path folder;
  const std::string network = FAKE_TOOLKIT_NETWORK;
};

TEST_F(CliTest, VersionAndHelp) {
  Outcome v = velmo({"--version"});
  EXPECT_EQ(v.code, 0);
  EXPECT_NE(v.out.find("velmo "), std::string::npos);
  for (const char* command : {"analyse", "test-run", "save-inputs", "initialise", "run-single",
                              "run-multiple", "summary"}) {
    Outcome h = velmo({command, "--help"});
    EXPECT_EQ(h.code, 0) << command;
    EXPECT_NE(h.out.find("Usage"), std::string::npos) << command;
  }
}

int lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

int occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  // Moves on by one character after each hit, so overlapping matches would count too. Callers use
  // it to prove that a warning appears exactly once.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::string fixture(const char* name) { return std::string(VELMO_CLI_FIXTURES_DIR) + "/" + name; }

// Each bad value stops the command before any file is written, with one line
// that names the option (and plain numbers in a range message).
TEST_F(CliTest, BadOptionsGiveOneLineNamingTheOption) {
  // args[1] serves as the label in failure messages, so each case needs at least an option and a
  // value.
  struct Case {
    std::vector<std::string> args;
    const char* option;
  };
  const std::string stepNetwork = fixture("two_hour_step.inp");
  // A demand increase of -100 is refused just like -200, and the long --random and --seed values
  // do not fit in 32 bits. Where two options conflict, as with a duration of 4 and a failure start
  // of 6, the message has to name the failure start.
  const std::vector<Case> cases = {
      {{"--stress", "valve"}, "--stress"},
      {{"--random", "-3"}, "--random"},
      {{"--random", "0"}, "--random"},
      {{"--random", "99999999999"}, "--random"},
      {{"--analysis", "some"}, "--analysis"},
      {{"--required-pressure", "0"}, "--required-pressure"},
      {{"--required-pressure", "nan"}, "--required-pressure"},
      {{"--required-pressure", "-5"}, "--required-pressure"},
      {{"--required-pressure", "1e400"}, "--required-pressure"},
      {{"--contamination-limit", "nan"}, "--contamination-limit"},
      {{"--contamination-limit", "0"}, "--contamination-limit"},
      {{"--demand-increase", "nan"}, "--demand-increase"},
      {{"--demand-increase", "-200"}, "--demand-increase"},
      {{"--demand-increase", "-100"}, "--demand-increase"},
      {{"--contaminant-strength", "-1"}, "--contaminant-strength"},
      {{"--fail-start", "100"}, "--fail-start"},
      {{"--duration", "4", "--fail-start", "6"}, "--fail-start"},
      {{"--fail-duration", "0"}, "--fail-duration"},
      {{"--duration", "1000000"}, "--duration"},
      {{"--duration", "0"}, "--duration"},
      {{"--jobs", "0"}, "--jobs"},
      {{"--max-mag", "0"}, "--max-mag"},
      {{"--seed", "12345678901"}, "--seed"},
      {{"--seed", "1.5"}, "--seed"},
      {{"--node-limit", "0"}, "--node-limit"},
      {{"--toolkit", "/nonexistent/libepanet2.so"}, "--toolkit"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"analyse", network, "--out", folder.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Outcome o = velmo(args);
    EXPECT_EQ(o.code, 2) << c.args[1];
    EXPECT_EQ(lines(o.err), 1) << o.err;
    EXPECT_NE(o.err.find(c.option), std::string::npos) << o.err;
    EXPECT_LT(o.err.size(), 200u) << o.err;
    EXPECT_FALSE(fs::exists(folder)) << c.args[1];
  }
  // The failure must last at least one hydraulic step of the network (two hours here).
  Outcome step = velmo({"analyse", stepNetwork, "--out", folder.string(), "--fail-duration", "1"});
  EXPECT_EQ(step.code, 2);
  EXPECT_NE(step.err.find("--fail-duration"), std::string::npos) << step.err;
  EXPECT_EQ(velmo({}).code, 2);
  EXPECT_EQ(velmo({"analyse", "/nonexistent/net.inp"}).code, 2);
}

TEST_F(CliTest, ToolkitIsTakenAnywhereOnTheLine) {
  fs::create_directories(folder);
  Outcome o = velmo({"test-run", network, "--report", (folder / "r.rpt").string(), "--toolkit",
                     FAKE_TOOLKIT_PATH});
  EXPECT_EQ(o.code, 0) << o.err;
  // A recorded ENopen call proves that the fake was loaded and not some other toolkit.
  EXPECT_GT(FakeToolkit_callCount("ENopen"), 0);
}

// A results folder whose name the file system refuses is an error line, not an abort.
TEST_F(CliTest, OverlongPathComponentIsAnErrorLine) {
  // A single name of 300 characters exceeds the 255 that common file systems allow, so the folder
  // cannot be created.
  std::string out = (folder / std::string(300, 'a')).string();
  Outcome o = velmo(onFake({"analyse", network, "--out", out}));
  EXPECT_EQ(o.code, 3);
  EXPECT_EQ(lines(o.err), 1) << o.err;
  EXPECT_NE(o.err.find("Error: cannot create the results folder"), std::string::npos) << o.err;
  Outcome report = velmo(onFake({"test-run", network, "--report", out + "/r.rpt"}));
  EXPECT_EQ(report.code, 3);
  EXPECT_EQ(lines(report.err), 1) << report.err;
  // The same path used for input, as a network file or as the folder to summarise, gives 2 instead
  // of 3: there is nothing to read, as opposed to a folder that cannot be made.
  EXPECT_EQ(velmo(onFake({"analyse", out + "/net.inp"})).code, 2);
  EXPECT_EQ(velmo(onFake({"summary", "--out", out, "--title", "t"})).code, 2);
}

TEST_F(CliTest, AnalyseWritesResultsSummaryAndPlots) {
  Outcome o = velmo(onFake({"analyse", network, "--out", folder.string(), "--analysis", "up-to",
                            "--max-mag", "2", "--random", "2", "--seed", "5"}));
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_NE(o.out.find("Number of simulations required"), std::string::npos);
  EXPECT_NE(o.out.find("Effect of pipe failure on pressure"), std::string::npos);
  EXPECT_EQ(slurp(folder / "Complete.txt"), "1");
  EXPECT_EQ(slurp(folder / "Seed.txt"), "5\n");
  EXPECT_GT(lineCount(folder / "progress.log"), 0);
  // The engineer's outputs; a toolkit without the map functions gets no map.
  for (const char* file : {"Criticality.csv", "WorstCombinations.csv", "report.html"})
    EXPECT_TRUE(fs::exists(folder / file)) << file;
  EXPECT_TRUE(std::regex_search(o.out, std::regex("Map skipped: the toolkit lacks [A-Za-z, ]*ENgetcoord"))) << o.out;
  EXPECT_FALSE(fs::exists(folder / "NetworkMap_Pressure.png"));

  for (const char* aspect : {"Pressure", "Supply", "Contamination"}) {
    fs::path base = folder / (std::string("ResponseCurve_") + aspect);
    std::string png = slurp(base.string() + ".png");
    ASSERT_GE(png.size(), 8u) << aspect;
    // These eight bytes open every PNG file. The escape \x89 ends before P because P is no hex
    // digit.
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << aspect;
    std::string svg = slurp(base.string() + ".svg");
    EXPECT_NE(svg.find("<svg"), std::string::npos) << aspect;
    // One stroked path per curve in each of the three panels, one more in the legend.
    for (const char* colour : {"stroke:rgb(0%,45%,70%)", "stroke:rgb(10%,10%,10%)",
                               "stroke:rgb(84%,37%,0%)"}) {
      // Unescaped parentheses would form a group and never match the colour's own, so they and the
      // percent signs get a backslash: rgb(0%,45%,70%) becomes rgb\(0\%,45\%,70\%\). In the
      // replacement, $& stands for the matched character.
      std::regex re(std::string("<path[^>]*") + std::regex_replace(colour, std::regex("[()%]"), "\\$&"));
      auto n = std::distance(std::sregex_iterator(svg.begin(), svg.end(), re), std::sregex_iterator());
      EXPECT_EQ(n, 4) << aspect << " " << colour;
    }
  }
  // The table rows are the response-curve file's rows: magnitudes 0 to 2.
  EXPECT_TRUE(std::regex_search(o.out, std::regex("\\n\\s+2 \\|")));
}

// --jobs sets the library's thread count: one at a time and three threads
// leave the same folder.
TEST_F(CliTest, JobsRunTheSameAnalysisOnMoreThreads) {
  velmo_test::ThreadsScope restore("");
  std::vector<std::vector<std::pair<std::string, std::string>>> folders;
  for (const char* jobs : {"1", "3"}) {
    // Emptied before each round, so files of the first run cannot stand in for missing ones of the
    // second.
    fs::remove_all(folder);
    Outcome o = velmo(onFake({"run-multiple", network, "--out", folder.string(), "--analysis",
                              "all", "--random", "2", "--seed", "3", "--jobs", jobs}));
    ASSERT_EQ(o.code, 0) << o.err;
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& e : fs::directory_iterator(folder))
      files.emplace_back(e.path().filename().string(), slurp(e.path()));
    // Directory iteration has no defined order; sorting by name makes the two lists comparable.
    std::sort(files.begin(), files.end());
    folders.push_back(files);
  }
  EXPECT_GT(FakeToolkit_projectsCreated(), 0);
  EXPECT_EQ(folders[0], folders[1]);
}

TEST_F(CliTest, EachSubcommandRunsItsStep) {
  // The steps share one folder and build on each other: save-inputs stores the settings,
  // initialise writes the pipe count, run-single leaves results and summary works on them. Their
  // order matters.
  const std::string out = folder.string();
  const std::string report = (folder / "tk.rpt").string();
  fs::create_directories(folder);
  EXPECT_EQ(velmo(onFake({"test-run", network, "--report", report})).code, 0);

  EXPECT_EQ(velmo(onFake({"save-inputs", "--out", out, "--seed", "9", "--max-mag", "2"})).code, 0);
  EXPECT_EQ(slurp(folder / "MaxMag.txt"), "2\n");
  EXPECT_EQ(slurp(folder / "Seed.txt"), "9\n");

  EXPECT_EQ(velmo(onFake({"initialise", network, "--out", out, "--write-inventory"})).code, 0);
  EXPECT_TRUE(fs::exists(folder / "NumPipes.txt"));
  Outcome estimate = velmo(onFake({"initialise", network, "--out", out}));
  EXPECT_EQ(estimate.code, 0);
  EXPECT_NE(estimate.out.find("Number of pipes = "), std::string::npos);

  EXPECT_EQ(velmo(onFake({"run-single", network, "--out", out})).code, 0);
  // The count comes from the inventory written above, so the test does not depend on the size of
  // the fake network. StressMags.txt then has one line per pipe and one for the undisturbed run.
  int pipes = std::stoi(slurp(folder / "NumPipes.txt"));
  EXPECT_EQ(lineCount(folder / "StressMags.txt"), pipes + 1);

  Outcome summary = velmo(onFake({"summary", "--out", out, "--title", "Single run"}));
  EXPECT_EQ(summary.code, 0) << summary.err;
  EXPECT_NE(slurp(folder / "RESPONSECURVEDATA_Supply.txt").find("Results for Single run"),
            std::string::npos);
  // The saved maximum magnitude (2) has no runs after run-single: its rows are not shown.
  EXPECT_TRUE(std::regex_search(summary.out, std::regex("\\n\\s+1 \\|")));
  EXPECT_FALSE(std::regex_search(summary.out, std::regex("\\n\\s+2 \\|"))) << summary.out;

  EXPECT_EQ(velmo(onFake({"run-multiple", network, "--out", out, "--analysis", "all"})).code, 0);
  // Analysis all replaces the saved limit of 2 with the number of pipes, since magnitudes up to
  // the whole network are run.
  EXPECT_EQ(slurp(folder / "MaxMag.txt"), std::to_string(pipes) + "\n");
}

TEST_F(CliTest, LibraryErrorsGiveErrorExitCode) {
  // Every ENopen fails: the installation test reports it and the analysis stops there.
  FakeToolkit_failCall("ENopen", 1, 302, 1);
  Outcome o = velmo(onFake({"analyse", network, "--out", folder.string()}));
  EXPECT_EQ(o.code, 3);
  EXPECT_NE(o.err.find("Error: Error 302 in ENopen."), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("Error 302 means: cannot open input file."), std::string::npos) << o.err;
  // Clears the first script, so that error 303 is the one reported.
  FakeToolkit_reset();
  FakeToolkit_failCall("ENopen", 1, 303, 1);
  Outcome r = velmo(onFake({"analyse", network, "--out", folder.string()}));
  EXPECT_EQ(r.code, 3);
  EXPECT_NE(r.err.find("Error 303 means: cannot open report file."), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(folder / "StressMags.txt"));

  // A toolkit without an entry point: the installation message.
  char missing[512];
  // FAKE_TOOLKIT_OMITTING is a printf format: filling in ENopenQ gives the path of a fake library
  // that lacks that function.
  std::snprintf(missing, sizeof missing, FAKE_TOOLKIT_OMITTING, "ENopenQ");
  Outcome m = velmo({"--toolkit", missing, "test-run", network, "--report",
                     (velmo_test::scratchPath("velmo_cli_missing") += ".rpt").string()});
  EXPECT_EQ(m.code, 3);
  EXPECT_NE(m.err.find("epanet2.dll load failed: Please check programme installation."),
            std::string::npos)
      << m.err;
  EXPECT_NE(m.err.find("lacks the toolkit functions ENopenQ"), std::string::npos) << m.err;

  // A file that is no library at all: the loader's own reason.
  Outcome n = velmo({"--toolkit", network, "test-run", network, "--report",
                     (velmo_test::scratchPath("velmo_cli_missing") += ".rpt").string()});
  EXPECT_EQ(n.code, 3);
  EXPECT_NE(n.err.find("the loader cannot load " + network), std::string::npos) << n.err;
}

TEST_F(CliTest, ToolkitReportCausesAreShownAtMostTen) {
  std::string report;
  // Builds fourteen lines numbered Error 211 to Error 224, since the code is 2 followed by 10 + i.
  for (int i = 1; i <= 14; ++i) report += "  Error 2" + std::to_string(10 + i) + ": cause " + std::to_string(i) + "\n";
  FakeToolkit_setReportText(0, report.c_str());
  // The failing ENopenH stops the analysis, and the command then shows the causes found in the
  // report.
  FakeToolkit_failCall("ENopenH", 1, 110, 1);
  Outcome o = velmo(onFake({"analyse", network, "--out", folder.string()}));
  EXPECT_EQ(o.code, 3);
  // The newline matters: without it, cause 1 would also match cause 10.
  EXPECT_NE(o.err.find("Error 211: cause 1\n"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("Error 220: cause 10\n"), std::string::npos) << o.err;
  EXPECT_EQ(o.err.find("cause 11"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("4 more lines in " + (folder / "toolkit-report.txt").string()),
            std::string::npos)
      << o.err;
}

TEST_F(CliTest, FailedSimulationsGiveTheirOwnExitCode) {
  // "Error" in the report of every run marks every simulation failed.
  for (int open = 1; open <= 64; ++open) FakeToolkit_setReportText(open, "Error 110: forced\n");
  Outcome o = velmo(onFake({"analyse", network, "--out", folder.string(), "--no-plots"}));
  // The code is 4 and not 3 because the analysis itself ran to its end: Complete.txt still holds
  // 1.
  EXPECT_EQ(o.code, 4) << o.err;
  EXPECT_EQ(slurp(folder / "Complete.txt"), "1");
  EXPECT_NE(slurp(folder / "FailedSims.txt").find('1'), std::string::npos);
  // Per magnitude: how many ran and failed; the rows without three sound runs marked.
  int pipes = std::stoi(slurp(folder / "NumPipes.txt"));
  // The columns are magnitude, runs, failed and sound. Magnitude 0 is the one undisturbed run,
  // hence 1, 1, 0; magnitude 1 has one run per pipe, all of them failed.
  EXPECT_TRUE(std::regex_search(o.out, std::regex("\\n\\s+0 \\|\\s+1\\s+1\\s+0\\n"))) << o.out;
  EXPECT_TRUE(std::regex_search(
      o.out, std::regex("\\n\\s+1 \\|\\s+" + std::to_string(pipes) + "\\s+" + std::to_string(pipes) + "\\s+0\\n")))
      << o.out;
  EXPECT_TRUE(std::regex_search(o.out, std::regex("\\n\\s+1 \\|[^\\n]*n/a[^\\n]*  \\*\\n"))) << o.out;
  EXPECT_NE(o.out.find("simulations failed (FailedSims.txt)"), std::string::npos);
  EXPECT_NE(o.err.find("(magnitude 0) failed"), std::string::npos) << o.err;
}

// A single analysis has magnitudes 0 and 1: no rows of magnitudes it never ran.
TEST_F(CliTest, SingleAnalysisShowsMagnitudesZeroAndOne) {
  Outcome o = velmo(onFake({"analyse", network, "--out", folder.string(), "--no-plots"}));
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(slurp(folder / "MaxMag.txt"), "1\n");
  EXPECT_TRUE(std::regex_search(o.out, std::regex("\\n\\s+1 \\|")));
  EXPECT_FALSE(std::regex_search(o.out, std::regex("\\n\\s+2 \\|"))) << o.out;
  // Both magnitudes shown were computed and neither was drawn at random, so the table has no n/a
  // cell and no note on draws.
  EXPECT_EQ(o.out.find("n/a"), std::string::npos) << o.out;
  EXPECT_EQ(o.out.find("random draws"), std::string::npos) << o.out;
}

// Off a terminal a huge analysis starts only with --yes; nothing is run without it.
TEST_F(CliTest, HugeAnalysisNeedsYesOffATerminal) {
  // With ten pipes, magnitudes 2 to 9 at 200000 draws each come to 1.6 million simulations, enough
  // to count as huge.
  FakeToolkit_setVariant(FAKE_TOOLKIT_TEN_PIPES);
  Outcome o = velmo(onFake({"analyse", network, "--out", folder.string(), "--analysis", "all",
                            "--random", "200000"}));
  EXPECT_EQ(o.code, 2);
  EXPECT_NE(o.err.find("simulations"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("pass --yes to start it"), std::string::npos) << o.err;
  EXPECT_FALSE(fs::exists(folder / "StressMags.txt"));
}

TEST_F(CliTest, WarningsOnTheFakeNetworkAreShownOnce) {
  // The magnitude warning comes from both initialisation steps: shown once.
  Outcome o = velmo(onFake({"analyse", network, "--out", folder.string(), "--analysis", "up-to",
                            "--max-mag", "20", "--random", "2", "--no-plots"}));
  // Asking for more pipes at once than the network has is a warning, not an error, so the exit
  // code stays 0.
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(occurrences(o.err, "System only contains"), 1) << o.err;

  // More draws than combinations: said, and the draws stay as asked.
  fs::remove_all(folder);
  FakeToolkit_reset();
  FakeToolkit_setVariant(FAKE_TOOLKIT_TEN_PIPES);
  Outcome r = velmo(onFake({"analyse", network, "--out", folder.string(), "--analysis", "up-to",
                            "--max-mag", "2", "--random", "50", "--no-plots"}));
  EXPECT_EQ(r.code, 0) << r.err;
  // Ten pipes give 10 * 9 / 2 = 45 pairs, fewer than the 50 draws asked for.
  EXPECT_EQ(occurrences(r.err, "--random 50 is more than the combinations of magnitude 2 (45) of 10 pipes"), 1)
      << r.err;
  EXPECT_EQ(slurp(folder / "NumRandom.txt"), "50\n");
}

#ifdef VELMO_ENGINE_PATH
// A network the engine rejects: the engine's own lines under the message.
TEST_F(CliTest, BadNetworksShowTheEnginesCause) {
  // message names the toolkit call that failed, cause is the line taken from the engine's report.
  // Both must reach the user.
  struct Case {
    const char* file;
    const char* message;
    const char* cause;
  };
  // The first two files fail while being read, so ENopen gives the general error 200 and the
  // report holds the specific one. empty.inp gets past ENopen and fails in ENopenH, where call and
  // report give the same code 223.
  const Case cases[] = {
      {"bad_times_start.inp", "Error 200 in ENopen", "Error 213: invalid option value Start in [TIMES] section"},
      {"bad_long_id.inp", "Error 200 in ENopen", "Error 252: invalid ID name"},
      {"empty.inp", "Error 223 in ENopenH", "Error 223: not enough nodes in network"},
  };
  for (const Case& c : cases) {
    // Removes the previous network's report, so a cause cannot come from an earlier case.
    fs::remove_all(folder);
    Outcome o = velmo({"--toolkit", VELMO_ENGINE_PATH, "analyse", fixture(c.file), "--out",
                       folder.string()});
    EXPECT_EQ(o.code, 3) << c.file;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(c.cause), std::string::npos) << o.err;
    EXPECT_NE(o.err.find((folder / "toolkit-report.txt").string()), std::string::npos) << o.err;
  }
}

// An unbalanced period halts one simulation: counted, and the hint to let it run on.
TEST_F(CliTest, UnbalancedStopIsCountedWithAHint) {
  Outcome o = velmo({"--toolkit", VELMO_ENGINE_PATH, "analyse", fixture("unbalanced_stop.inp"),
                     "--out", folder.string(), "--duration", "6", "--fail-start", "1",
                     "--fail-duration", "2", "--no-plots"});
  EXPECT_EQ(o.code, 4) << o.err;
  // Six single-pipe runs, one of them halted, leave five sound; with the undisturbed run that
  // makes the 7 simulations of the next check.
  EXPECT_TRUE(std::regex_search(o.out, std::regex("\\n\\s+1 \\|\\s+6\\s+1\\s+5\\n"))) << o.out;
  EXPECT_NE(o.out.find("1 of 7 simulations failed"), std::string::npos) << o.out;
  EXPECT_EQ(occurrences(o.err, "set UNBALANCED CONTINUE"), 1) << o.err;
}

TEST_F(CliTest, WarningsAnEngineerNeeds) {
  struct Case {
    const char* file;
    const char* stress;
    const char* warning;
  };
  const Case cases[] = {
      {"baseline_low_pressure.inp", "pipe", "(magnitude 0) already fails the pressure criterion"},
      {"no_demand.inp", "pipe", "The network has no demand"},
      {"speed_pattern_pump.inp", "pump", "Pumps driven by speed patterns (PU1)"},
  };
  for (const Case& c : cases) {
    fs::remove_all(folder);
    Outcome o = velmo({"--toolkit", VELMO_ENGINE_PATH, "analyse", fixture(c.file), "--out",
                       folder.string(), "--stress", c.stress, "--duration", "6", "--fail-start",
                       "1", "--fail-duration", "2", "--no-plots"});
    EXPECT_EQ(o.code, 0) << c.file << "\n" << o.err;
    // These warnings leave the exit code at 0, and each is given once although several simulations
    // run.
    EXPECT_EQ(occurrences(o.err, c.warning), 1) << c.file << "\n" << o.err;
    // Each fixture shows its own fault and no other.
    EXPECT_EQ(occurrences(o.err, "Warning:"), 1) << c.file << "\n" << o.err;
  }
}

TEST_F(CliTest, ExampleNetworksRunOnTheEngine) {
  for (const char* example : {"hillside_si.inp", "lakeview_us.inp"}) {
    fs::remove_all(folder);
    Outcome o = velmo({"--toolkit", VELMO_ENGINE_PATH, "analyse",
                       std::string(VELMO_EXAMPLES_DIR) + "/" + example, "--out", folder.string(),
                       "--analysis", "up-to", "--max-mag", "2", "--random", "2", "--seed", "1"});
    // Code 0 also means that no simulation failed, as a failed one would give 4.
    EXPECT_EQ(o.code, 0) << example << "\n" << o.err;
    EXPECT_EQ(slurp(folder / "Complete.txt"), "1") << example;
    // The two status files are compared with each other and not with a fixed count, so no network
    // size is built into the test.
    EXPECT_EQ(lineCount(folder / "FailureStatus_RunsSaved.txt"),
              lineCount(folder / "FailureStatus_pipes.txt"))
        << example;
  }
}
#endif

}  // namespace
