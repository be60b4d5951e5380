// Nothing lost, nothing mixed, nothing passed off as done: an analysis and
// a summary on the fake toolkit with every file operation and allocation
// seam made to fail in turn, a full disk, a run killed half way, and two
// processes writing into one results folder.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "interface/platform/file_io.h"
#include "interface/platform/stream_tools.h"
#include "interface/velmocode.h"
#include "per_run_files.h"
#include "velmo_test_support.h"

namespace velmo_test {
namespace {

// A file that a fault kept from being created holds no lines.
int lineCount(const std::string& path) {
  int lines = 0;
  bool exists = false;
  for (char c : readFile(path, &exists)) lines += c == '\n' ? 1 : 0;
  return lines;
}

// The line counts of the per-run files; every one must be the same.
std::vector<int> perRunLineCounts(const std::string& folder) {
  std::vector<int> counts;
  for (const char* name : kPerRunFiles) counts.push_back(lineCount(pathIn(folder, name)));
  return counts;
}

void expectConsistentFiles(const std::string& folder, const std::string& context) {
  const std::vector<int> counts = perRunLineCounts(folder);
  for (std::size_t i = 1; i < counts.size(); ++i)
    EXPECT_EQ(counts[i], counts[0]) << kPerRunFiles[i] << " " << context;
  // A status row and its run number land together.
  EXPECT_EQ(lineCount(pathIn(folder, "FailureStatus_pipes.txt")),
            lineCount(pathIn(folder, "FailureStatus_RunsSaved.txt")))
      << context;
}

// A multiple-failure pipe analysis: three pipes of the standard network up
// to magnitude 2 (or ten pipes and every magnitude with many random draws,
// for a run that lasts).
int runAnalysis(const std::string& folder, int analysisType = 3, int numRandom = 2) {
  const std::string report = pathIn(folder, "report.txt");
  return Velmo_RunMultiple(1, 7, 0, 1, analysisType, FAKE_TOOLKIT_NETWORK, folder.c_str(), report.c_str(), 6,
                           numRandom, 20.0f, 2, 2, 1.0f, 0.0f, 0, 2);
}

int runSummary(const std::string& folder) { return Velmo_ExtractSummary("Faults", folder.c_str(), 1, 2); }

// ---- Every file operation and allocation seam, failing in turn -------------

enum class Call { Analysis, Summary };
enum class Seam { Open, Write, Flush, Close, Allocation };

struct FaultCase {
  const char* name;
  Call call;
  Seam seam;
};

void arm(Seam seam, int nth) {
  switch (seam) {
    case Seam::Open: velmo::injectFileFault(velmo::FileOperation::Open, nth, EACCES); break;
    case Seam::Write: velmo::injectFileFault(velmo::FileOperation::Write, nth, ENOSPC); break;
    case Seam::Flush: velmo::injectFileFault(velmo::FileOperation::Flush, nth, EIO); break;
    case Seam::Close: velmo::injectFileFault(velmo::FileOperation::Close, nth, EDQUOT); break;
    case Seam::Allocation: velmo::injectAllocationFault(nth); break;
  }
}

class FaultInjection : public testing::TestWithParam<FaultCase> {
 protected:
  void TearDown() override { velmo::clearInjectedFaults(); }
  FakeToolkitScope fake;
  MessageCapture capture;
};

// The nth operation fails, for n = 1, 2, ... until the call no longer meets
// the fault: each time one message, a non-zero result, and per-run files
// of one length.
TEST_P(FaultInjection, OneMessageConsistentFilesAndAFailedResult) {
  const FaultCase& c = GetParam();
  std::FILE* progress = std::tmpfile();
  velmo::setProgressRedirect(progress);
  int fired = 0;
  for (int nth = 1; nth < 2000; ++nth) {
    const std::string folder = makeTempFolder();
    ASSERT_FALSE(folder.empty());
    FakeToolkit_reset();
    capture.clear();
    if (c.call == Call::Summary) {
      ASSERT_EQ(runAnalysis(folder), 0);
      ASSERT_TRUE(capture.messages().empty());
    }
    const std::vector<int> before = perRunLineCounts(folder);
    capture.clear();
    arm(c.seam, nth);
    const int result = c.call == Call::Analysis ? runAnalysis(folder) : runSummary(folder);
    velmo::clearInjectedFaults();
    const std::string context = std::string(c.name) + " with operation " + std::to_string(nth) + " failing";
    if (capture.messages().empty()) {
      // Past the last operation of its kind: a clean call.
      EXPECT_EQ(result, 0) << context;
      std::filesystem::remove_all(folder);
      break;
    }
    ++fired;
    ASSERT_EQ(capture.messages().size(), 1u) << context << ": " << capture.messages()[1].text;
    EXPECT_EQ(capture.messages()[0].caption, "Error") << context;
    EXPECT_NE(result, 0) << context << ": " << capture.messages()[0].text;
    expectConsistentFiles(folder, context);
    if (c.call == Call::Summary) {
      EXPECT_EQ(perRunLineCounts(folder), before) << context;
    }
    // The marker still says that the call has returned, unless it is the
    // file that failed.
    if (c.call == Call::Analysis && capture.messages()[0].text.find("Complete.txt") == std::string::npos) {
      EXPECT_EQ(readFile(pathIn(folder, "Complete.txt")), "1") << context;
    }
    if (c.seam == Seam::Allocation) {
      EXPECT_EQ(capture.messages()[0].text,
                c.call == Call::Analysis ? "Out of memory in Velmo_RunMultiple" : "Out of memory in Velmo_ExtractSummary");
    }
    if (c.seam == Seam::Write && c.call == Call::Analysis) {
      EXPECT_NE(capture.messages()[0].text.find(": No space left on device"), std::string::npos)
          << capture.messages()[0].text;
    }
    std::filesystem::remove_all(folder);
  }
  EXPECT_GT(fired, 0) << "the fault never met the call";
  velmo::setProgressRedirect(nullptr);
  std::fclose(progress);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FaultInjection,
    testing::Values(FaultCase{"AnalysisOpen", Call::Analysis, Seam::Open},
                    FaultCase{"AnalysisWrite", Call::Analysis, Seam::Write},
                    FaultCase{"AnalysisFlush", Call::Analysis, Seam::Flush},
                    FaultCase{"AnalysisClose", Call::Analysis, Seam::Close},
                    FaultCase{"AnalysisAllocation", Call::Analysis, Seam::Allocation},
                    FaultCase{"SummaryOpen", Call::Summary, Seam::Open},
                    FaultCase{"SummaryWrite", Call::Summary, Seam::Write},
                    FaultCase{"SummaryClose", Call::Summary, Seam::Close},
                    FaultCase{"SummaryAllocation", Call::Summary, Seam::Allocation}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// ---- A full disk -------------------------------------------------------------

TEST(FullDisk, SmallTmpfsStopsTheAnalysisWithTheSystemsReason) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  const std::string mountPoint = makeTempFolder();
  ASSERT_FALSE(mountPoint.empty());
  if (mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=256k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  // Unmounted however the test ends.
  struct Unmount {
    std::string path;
    ~Unmount() {
      umount(path.c_str());
      std::filesystem::remove_all(path);
    }
  } unmount{mountPoint};
  {
    FakeToolkitScope fake;
    FakeToolkit_setVariant(FAKE_TOOLKIT_TEN_PIPES);
    MessageCapture capture;
    std::FILE* progress = std::tmpfile();
    velmo::setProgressRedirect(progress);
    // Thousands of runs: far more lines than 256 KiB hold.
    const int result = runAnalysis(mountPoint, 2, 400);
    velmo::setProgressRedirect(nullptr);
    std::fclose(progress);
    ASSERT_FALSE(capture.messages().empty()) << "the disk never filled";
    const std::string& first = capture.messages()[0].text;
    EXPECT_EQ(first.rfind("Error writing " + mountPoint + "/", 0), 0u) << first;
    EXPECT_NE(first.find(": No space left on device"), std::string::npos) << first;
    // The marker may find the disk full too; nothing else is said.
    for (std::size_t i = 1; i < capture.messages().size(); ++i)
      EXPECT_NE(capture.messages()[i].text.find("Complete.txt"), std::string::npos) << capture.messages()[i].text;
    EXPECT_NE(result, 0);
    expectConsistentFiles(mountPoint, "full disk");
    EXPECT_GT(lineCount(pathIn(mountPoint, "FailedSims.txt")), 0);
  }
}

// ---- A run killed half way, and a second process into the same folder -------

// Random draws per magnitude of the long analysis: some seconds of runs.
constexpr int kLongRandom = 600;

// In the child: kills the process itself when the progress text announces
// combination number `kKillAtCombination` of the analysis, that is between
// two scenarios, the previous one finished and the next not begun.
constexpr int kKillAtCombination = 40;
void killAtCombination(void*, const char* line) {
  static int combinations = 0;
  if (std::strstr(line, "combination no.") && ++combinations == kKillAtCombination) raise(SIGKILL);
}

// Starts a long analysis into folder in a child process; returns its pid
// once the child has finished some scenarios (or has killed itself).
pid_t startLongAnalysis(const std::string& folder, bool killItself = false) {
  const pid_t child = fork();
  if (child == 0) {
    FakeToolkit_reset();
    velmo::setToolkitPathOverride(FAKE_TOOLKIT_PATH);
    FakeToolkit_setVariant(FAKE_TOOLKIT_TEN_PIPES);
    std::FILE* progress = killItself ? velmo::openLineObserverStream(killAtCombination, nullptr)
                                     : std::fopen("/dev/null", "w");
    velmo::setProgressRedirect(progress);
    const int result = runAnalysis(folder, 2, kLongRandom);
    _exit(result == 0 ? 0 : 1);
  }
  const std::string failedSims = pathIn(folder, "FailedSims.txt");
  for (int wait = 0; wait < 2000 && lineCount(failedSims) < 20; ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return child;
}

struct KillCase {
  const char* name;
  bool betweenScenarios;  // killed at a known point, or from outside at any moment
};

class KilledRun : public testing::TestWithParam<KillCase> {};

// Every scenario finished before the kill is on disk, whole; no
// "Complete.txt" claims the run returned; and the summary reads the folder
// as it is. Killed from outside, the kill may land while a scenario's lines
// are being written: then some per-run files hold that scenario already,
// never "StressMags.txt", which the summary counts the runs by.
TEST_P(KilledRun, KeepsEveryFinishedScenarioAndClaimsNothing) {
  const KillCase& c = GetParam();
  const std::string folder = makeTempFolder();
  ASSERT_FALSE(folder.empty());
  const pid_t child = startLongAnalysis(folder, c.betweenScenarios);
  ASSERT_GT(child, 0);
  if (!c.betweenScenarios) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(kill(child, SIGKILL), 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the analysis ended before it was killed";
  EXPECT_FALSE(fileExists(pathIn(folder, "Complete.txt")));

  const int runs = lineCount(pathIn(folder, "StressMags.txt"));
  if (c.betweenScenarios) {
    EXPECT_EQ(runs, kKillAtCombination - 1);
    expectConsistentFiles(folder, "killed between scenarios");
  } else {
    EXPECT_GE(runs, 20);
    for (const char* name : kPerRunFiles) {
      EXPECT_GE(lineCount(pathIn(folder, name)), runs) << name;
      EXPECT_LE(lineCount(pathIn(folder, name)), runs + 1) << name;
    }
  }
  MessageCapture capture;
  EXPECT_EQ(runSummary(folder), 0);
  EXPECT_TRUE(capture.messages().empty()) << capture.messages()[0].text;
  std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Table, KilledRun,
                         testing::Values(KillCase{"BetweenScenarios", true}, KillCase{"FromOutside", false}),
                         [](const testing::TestParamInfo<KillCase>& info) { return std::string(info.param.name); });

TEST(TwoProcesses, SecondAnalysisIntoTheFolderIsRefusedAndTheFirstIsIntact) {
  const std::string folder = makeTempFolder();
  ASSERT_FALSE(folder.empty());
  const pid_t child = startLongAnalysis(folder);
  ASSERT_GT(child, 0);
  {
    FakeToolkitScope fake;
    MessageCapture capture;
    EXPECT_NE(runAnalysis(folder), 0);
    ASSERT_EQ(capture.messages().size(), 1u);
    EXPECT_EQ(capture.messages()[0],
              (Message{"Error", "Results folder " + folder + " is in use by another analysis"}));
    EXPECT_EQ(FakeToolkit_callCount("ENopen"), 0);
    EXPECT_NE(runSummary(folder), 0);
    ASSERT_EQ(capture.messages().size(), 2u);
    EXPECT_EQ(capture.messages()[1], capture.messages()[0]);
    EXPECT_FALSE(fileExists(pathIn(folder, "RESPONSECURVEDATA_Pressure.txt")));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The first analysis ran to its end undisturbed: ten pipes, every
  // magnitude, kLongRandom random draws at each of magnitudes 2 to 9.
  expectConsistentFiles(folder, "first analysis");
  EXPECT_GT(lineCount(pathIn(folder, "FailedSims.txt")), 8 * kLongRandom);
  EXPECT_EQ(readFile(pathIn(folder, "Complete.txt")), "1");
  // Released with the process: the folder is free again.
  FakeToolkitScope fake;
  MessageCapture capture;
  EXPECT_EQ(runSummary(folder), 0);
  EXPECT_TRUE(capture.messages().empty());
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace velmo_test
