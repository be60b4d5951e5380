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

namespace fs = std::filesystem;

namespace {

struct Outcome {
  int code;
  std::string out, err;
};

Outcome velmo(std::vector<std::string> args) {
  args.insert(args.begin(), "velmo");
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int code = velmo::cli::runVelmo(static_cast<int>(argv.size()), argv.data());
  Outcome o{code, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
  return o;
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

int lineCount(const fs::path& p) {
  std::string text = slurp(p);
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

class CliTest : public testing::Test {
 protected:
  void SetUp() override {
    FakeToolkit_reset();
    folder = fs::temp_directory_path() /
             ("velmo_cli_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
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

TEST_F(CliTest, BadArgumentsGiveUsageExitCode) {
  const std::vector<std::vector<std::string>> cases = {
      {},                                                         // no command
      {"analyse", network, "--stress", "valve"},                  // unknown stress mode
      {"analyse", network, "--random", "-3"},                     // negative count
      {"analyse", "/nonexistent/net.inp"},                        // missing network file
      {"analyse", network, "--analysis", "some"},                 // unknown analysis type
      {"analyse", network, "--required-pressure", "0"},           // not positive
      {"run-single", network, "--jobs", "0"},                     // no thread
      {"--toolkit", "/nonexistent/libepanet2.so", "test-run", network, "--report", "r.rpt"},
  };
  for (const auto& args : cases) {
    Outcome o = velmo(args);
    EXPECT_EQ(o.code, 2) << (args.empty() ? "(none)" : args.back());
    EXPECT_FALSE(o.err.empty());
  }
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

  for (const char* aspect : {"Pressure", "Supply", "Contamination"}) {
    fs::path base = folder / (std::string("ResponseCurve_") + aspect);
    std::string png = slurp(base.string() + ".png");
    ASSERT_GE(png.size(), 8u) << aspect;
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << aspect;
    std::string svg = slurp(base.string() + ".svg");
    EXPECT_NE(svg.find("<svg"), std::string::npos) << aspect;
    // One stroked path per curve in each of the three panels, one more in the legend.
    for (const char* colour : {"stroke:rgb(0%,45%,70%)", "stroke:rgb(10%,10%,10%)",
                               "stroke:rgb(84%,37%,0%)"}) {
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
    fs::remove_all(folder);
    Outcome o = velmo(onFake({"run-multiple", network, "--out", folder.string(), "--analysis",
                              "all", "--random", "2", "--seed", "3", "--jobs", jobs}));
    ASSERT_EQ(o.code, 0) << o.err;
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& e : fs::directory_iterator(folder))
      files.emplace_back(e.path().filename().string(), slurp(e.path()));
    std::sort(files.begin(), files.end());
    folders.push_back(files);
  }
  EXPECT_GT(FakeToolkit_projectsCreated(), 0);
  EXPECT_EQ(folders[0], folders[1]);
}

TEST_F(CliTest, EachSubcommandRunsItsStep) {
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
  int pipes = std::stoi(slurp(folder / "NumPipes.txt"));
  EXPECT_EQ(lineCount(folder / "StressMags.txt"), pipes + 1);

  Outcome summary = velmo(onFake({"summary", "--out", out, "--title", "Single run"}));
  EXPECT_EQ(summary.code, 0) << summary.err;
  EXPECT_NE(slurp(folder / "RESPONSECURVEDATA_Supply.txt").find("Results for Single run"),
            std::string::npos);

  EXPECT_EQ(velmo(onFake({"run-multiple", network, "--out", out, "--analysis", "all"})).code, 0);
  EXPECT_EQ(slurp(folder / "MaxMag.txt"), std::to_string(pipes) + "\n");
}

TEST_F(CliTest, LibraryErrorsGiveErrorExitCode) {
  // Every ENopen fails: the installation test reports it and the analysis stops there.
  FakeToolkit_failCall("ENopen", 1, 302, 1);
  Outcome o = velmo(onFake({"analyse", network, "--out", folder.string()}));
  EXPECT_EQ(o.code, 3);
  EXPECT_NE(o.err.find("Error: Error 302 in ENopen."), std::string::npos) << o.err;
  EXPECT_FALSE(fs::exists(folder / "StressMags.txt"));

  // A toolkit without an entry point: the installation message.
  char missing[512];
  std::snprintf(missing, sizeof missing, FAKE_TOOLKIT_OMITTING, "ENopenQ");
  Outcome m = velmo({"--toolkit", missing, "test-run", network, "--report",
                     (fs::temp_directory_path() / "velmo_cli_missing.rpt").string()});
  EXPECT_EQ(m.code, 3);
  EXPECT_NE(m.err.find("epanet2.dll load failed: Please check programme installation."),
            std::string::npos)
      << m.err;
}

TEST_F(CliTest, FailedSimulationsGiveTheirOwnExitCode) {
  // "Error" in the report of every run marks every simulation failed.
  for (int open = 1; open <= 64; ++open) FakeToolkit_setReportText(open, "Error 110: forced\n");
  Outcome o = velmo(onFake({"analyse", network, "--out", folder.string(), "--no-plots"}));
  EXPECT_EQ(o.code, 4) << o.err;
  EXPECT_EQ(slurp(folder / "Complete.txt"), "1");
  EXPECT_NE(slurp(folder / "FailedSims.txt").find('1'), std::string::npos);
}

#ifdef VELMO_ENGINE_PATH
TEST_F(CliTest, ExampleNetworksRunOnTheEngine) {
  for (const char* example : {"hillside_si.inp", "lakeview_us.inp"}) {
    fs::remove_all(folder);
    Outcome o = velmo({"--toolkit", VELMO_ENGINE_PATH, "analyse",
                       std::string(VELMO_EXAMPLES_DIR) + "/" + example, "--out", folder.string(),
                       "--analysis", "up-to", "--max-mag", "2", "--random", "2", "--seed", "1"});
    EXPECT_EQ(o.code, 0) << example << "\n" << o.err;
    EXPECT_EQ(slurp(folder / "Complete.txt"), "1") << example;
    EXPECT_EQ(lineCount(folder / "FailureStatus_RunsSaved.txt"),
              lineCount(folder / "FailureStatus_pipes.txt"))
        << example;
  }
}
#endif

}  // namespace
