// Graceful stop and resume of `velmo analyse`: a child velmo on the engine is
// stopped (SIGINT, SIGTERM, twice, or SIGKILL) after some scenarios and then
// resumed; its folder must equal that of a run never stopped. In process on
// the fake toolkit: a folder of another analysis is refused, --force clears
// it, and a multiple analysis without a seed cannot be resumed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "cli/app.h"
#include "fake_toolkit_control.h"
#include "tests/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

int lineCount(const fs::path& p) {
  const std::string text = slurp(p);
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

fs::path testFolder() {
  return velmo_test::scratchPath("velmo_resume_" +
                               std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
}

// Every file of a folder by name. The logs are left out: the progress log
// and the toolkit report (dated, and without the messages of the scenarios
// a resumed run does not simulate again); the estimate's time, measured, is
// cut from the files that quote it.
std::map<std::string, std::string> folderContents(const fs::path& folder) {
  std::map<std::string, std::string> files;
  const std::regex measured("Estimated time to complete analysis[^\n<]*");
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (name == "progress.log" || name == "toolkit-report.txt") continue;
    files[name] = std::regex_replace(slurp(e.path()), measured, "");
  }
  return files;
}

struct Outcome {
  int code;
  std::string out, err;
};

Outcome velmoInProcess(std::vector<std::string> args) {
  args.insert(args.begin(), {"velmo", "--toolkit", FAKE_TOOLKIT_PATH});
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int code = velmo::cli::runVelmo(static_cast<int>(argv.size()), argv.data());
  return {code, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
}

class FolderTest : public testing::Test {
 protected:
  void SetUp() override {
    FakeToolkit_reset();
    fs::remove_all(folder);
  }
  void TearDown() override { fs::remove_all(folder); }
  const fs::path folder = testFolder();
  const std::string network = FAKE_TOOLKIT_NETWORK;
};

// Results of another analysis are refused; --force removes them first (a
// seeded multiple analysis's Seed.txt does not outlive it); the same
// analysis again is not another's.
TEST_F(FolderTest, AnotherAnalysisIsRefusedUnlessForced) {
  const std::vector<std::string> multiple = {"analyse", network, "--out", folder.string(),
                                             "--analysis", "up-to", "--max-mag", "2",
                                             "--random", "2", "--seed", "5", "--no-plots"};
  ASSERT_EQ(velmoInProcess(multiple).code, 0);
  EXPECT_EQ(velmoInProcess(multiple).code, 0) << "the same analysis again";

  const std::vector<std::string> single = {"analyse", network, "--out", folder.string(),
                                           "--stress", "demand", "--no-plots"};
  Outcome refused = velmoInProcess(single);
  EXPECT_EQ(refused.code, 2);
  EXPECT_NE(refused.err.find("holds the results of another analysis"), std::string::npos)
      << refused.err;
  EXPECT_EQ(slurp(folder / "Seed.txt"), "5\n") << "a refused analysis writes nothing";

  std::vector<std::string> forced = single;
  forced.push_back("--force");
  Outcome o = velmoInProcess(forced);
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(slurp(folder / "SystemFailMode.txt"), "3\n");
  EXPECT_EQ(slurp(folder / "Complete.txt"), "1");
  // Nothing of the first analysis is left: the files are a fresh folder's.
  const fs::path fresh = folder.string() + "_fresh";
  fs::remove_all(fresh);
  std::vector<std::string> inFresh = single;
  inFresh[3] = fresh.string();
  ASSERT_EQ(velmoInProcess(inFresh).code, 0);
  std::vector<std::string> names, freshNames;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  for (const auto& e : fs::directory_iterator(fresh)) freshNames.push_back(e.path().filename());
  fs::remove_all(fresh);
  std::sort(names.begin(), names.end());
  std::sort(freshNames.begin(), freshNames.end());
  EXPECT_EQ(names, freshNames);
}

// Without a seed the random draws of a multiple analysis cannot be repeated.
TEST_F(FolderTest, UnseededMultipleAnalysisIsNotResumed) {
  ASSERT_EQ(velmoInProcess({"analyse", network, "--out", folder.string(), "--analysis", "all",
                            "--random", "2", "--no-plots"})
                .code,
            0);
  Outcome o = velmoInProcess({"analyse", "--resume", folder.string()});
  EXPECT_EQ(o.code, 2);
  EXPECT_NE(o.err.find("has no seed"), std::string::npos) << o.err;
  Outcome none = velmoInProcess({"analyse", "--out", folder.string()});
  EXPECT_EQ(none.code, 2);
  EXPECT_NE(none.err.find("network is required"), std::string::npos) << none.err;
}

// A folder cut back to its first scenarios, as a kill leaves it: the resumed
// analysis simulates only the scenarios after them (one at a time: the
// simulations it saves grow with the scenarios kept; on threads the
// workers' projects keep their own counts) and leaves the folder of the
// whole run.
TEST_F(FolderTest, ResumeSimulatesOnlyTheScenariosNotOnDisk) {
  struct Row {
    const char* jobs;
    int kept;
  };
  std::map<int, int> savedByKept;  // one at a time
  for (const Row row : {Row{"1", 2}, Row{"1", 4}, Row{"3", 3}}) {
    fs::remove_all(folder);
    const std::vector<std::string> args = {"analyse", network, "--out", folder.string(),
                                           "--analysis", "up-to", "--max-mag", "2", "--random",
                                           "2", "--seed", "9", "--no-plots", "--jobs", row.jobs};
    FakeToolkit_reset();
    ASSERT_EQ(velmoInProcess(args).code, 0);
    const int whole = FakeToolkit_callCount("ENopenH");
    const auto uninterrupted = folderContents(folder);
    ASSERT_GT(lineCount(folder / "FailedSims.txt"), row.kept);
    for (const char* file : {"StressMags.txt", "FailedSims.txt", "EndTime.txt", "TotalDemand.txt",
                             "AffectedVolP.txt", "AffectedFracQ.txt"}) {
      std::string text = slurp(folder / file);
      std::size_t end = 0;
      for (int i = 0; i < row.kept; ++i) end = text.find('\n', end) + 1;
      std::ofstream(folder / file, std::ios::binary) << text.substr(0, end);
    }
    fs::remove(folder / "Complete.txt");

    FakeToolkit_reset();
    Outcome o = velmoInProcess({"analyse", "--resume", folder.string(), "--no-plots", "--jobs",
                                row.jobs});
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_NE(o.out.find("Resuming after scenario " + std::to_string(row.kept)), std::string::npos);
    if (std::string(row.jobs) == "1") savedByKept[row.kept] = whole - FakeToolkit_callCount("ENopenH");
    EXPECT_TRUE(folderContents(folder) == uninterrupted) << row.jobs;
  }
  EXPECT_GT(savedByKept[2], 0);
  EXPECT_EQ(savedByKept[4], 2 * savedByKept[2]);
}

#if defined(VELMO_ENGINE_PATH) && defined(VELMO_CLI_PATH)

// Starts velmo with its output in `log`.out and `log`.err.
pid_t startVelmo(const std::vector<std::string>& args, const fs::path& log) {
  std::vector<std::string> all = {VELMO_CLI_PATH, "--toolkit", VELMO_ENGINE_PATH};
  all.insert(all.end(), args.begin(), args.end());
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open((log.string() + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open((log.string() + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

int waitFor(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

struct StopCase {
  const char* name;
  int signal;
  int signals;    // how many are sent
  int stopAfter;  // scenarios on disk when they are sent
  const char* jobs;
  std::vector<std::string> analysis;
};

class StopResumeTest : public testing::TestWithParam<StopCase> {
 protected:
  void SetUp() override { fs::remove_all(folder), fs::remove_all(reference); }
  void TearDown() override {
    fs::remove_all(folder), fs::remove_all(reference);
    for (const char* log : {".out", ".err"}) fs::remove(folder.string() + log);
  }
  const fs::path folder = testFolder();
  const fs::path reference = folder.string() + "_reference";
};

// Six weeks of hours make each scenario long enough to be stopped part way.
TEST_P(StopResumeTest, ResumedFolderEqualsAnUninterruptedOne) {
  const StopCase& c = GetParam();
  std::vector<std::string> args = {"analyse", std::string(VELMO_EXAMPLES_DIR) + "/hillside_si.inp",
                                   "--out", folder.string(), "--no-plots", "--duration", "1000",
                                   "--jobs", c.jobs};
  args.insert(args.end(), c.analysis.begin(), c.analysis.end());

  // The reference ran in the same folder, which names itself in its files.
  int status = waitFor(startVelmo(args, folder));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << slurp(folder.string() + ".err");
  const int total = lineCount(folder / "FailedSims.txt");
  fs::rename(folder, reference);

  const pid_t pid = startVelmo(args, folder);
  const fs::path perRun = folder / "FailedSims.txt";
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (lineCount(perRun) < c.stopAfter && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  for (int i = 0; i < c.signals; ++i) kill(pid, c.signal);
  status = waitFor(pid);
  const std::string out = slurp(folder.string() + ".out");
  const int stoppedAt = lineCount(perRun);
  ASSERT_LT(stoppedAt, total) << "the analysis ended before it was stopped";
  EXPECT_FALSE(fs::exists(folder / "Complete.txt"));
  if (c.signal == SIGKILL) {
    EXPECT_TRUE(WIFSIGNALED(status));
    // A kill in the middle of a scenario's commit leaves per-run files one
    // line apart and a line half written: both are cut back.
    std::ofstream(folder / "AffectedVolP.txt", std::ios::app) << "12.3";
  } else {
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    if (c.signals == 1) {
      EXPECT_NE(out.find("Stopped after scenario " + std::to_string(stoppedAt) + " of "),
                std::string::npos)
          << out;
    }
    EXPECT_NE(out.find("resume with: velmo analyse --resume " + folder.string()),
              std::string::npos)
        << out;
  }

  status = waitFor(startVelmo({"analyse", "--resume", folder.string(), "--no-plots", "--jobs",
                               c.jobs},
                              folder));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << slurp(folder.string() + ".err");
  EXPECT_NE(slurp(folder.string() + ".out").find("Resuming after scenario"), std::string::npos);
  const auto resumed = folderContents(folder), uninterrupted = folderContents(reference);
  EXPECT_EQ(resumed.size(), uninterrupted.size());
  for (const auto& [name, text] : uninterrupted) {
    auto it = resumed.find(name);
    ASSERT_NE(it, resumed.end()) << name;
    EXPECT_TRUE(it->second == text) << name << " differs";
  }
}

const std::vector<std::string> kSingle = {"--analysis", "single"};
const std::vector<std::string> kSeededMultiple = {"--analysis", "up-to", "--max-mag", "2",
                                                  "--random",   "5",     "--seed",    "7"};

INSTANTIATE_TEST_SUITE_P(
    Stops, StopResumeTest,
    testing::Values(StopCase{"SingleInterrupted", SIGINT, 1, 4, "1", kSingle},
                    StopCase{"SingleKilledOnThreads", SIGKILL, 1, 4, "4", kSingle},
                    StopCase{"MultipleInterruptedOnThreads", SIGINT, 1, 4, "4", kSeededMultiple},
                    StopCase{"MultipleTerminated", SIGTERM, 1, 4, "1", kSeededMultiple},
                    StopCase{"MultipleInterruptedTwice", SIGINT, 2, 4, "4", kSeededMultiple},
                    // In magnitude 2, among the carried and the drawn combinations.
                    StopCase{"MultipleKilledInMagnitudeTwo", SIGKILL, 1, 40, "1", kSeededMultiple},
                    StopCase{"MultipleInterruptedInMagnitudeTwo", SIGINT, 1, 40, "4",
                             kSeededMultiple}),
    [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

#endif

}  // namespace
