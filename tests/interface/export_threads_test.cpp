// The exports called from several threads at once: one lock at the C
// boundary runs them one at a time, so every call gives what it gives
// alone. Run under ThreadSanitizer too (label "threads").
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "interface/velmocode.h"
#include "velmo_test_support.h"

namespace velmo_test {
namespace {

// Runs one analysis, summary and network test alone for reference files, then the same work from
// four threads at once, and compares the files named here with the reference. Each run has a
// folder and a result slot of its own, so the threads meet only inside the exports and the fake
// library behind them.
const char* const kCompared[] = {"StressMags.txt", "FailureDur_pressure.txt", "AffectedVolP.txt",
                                 "AffectedFracS.txt", "FailedSims.txt", "FailureStatus_pipes.txt",
                                 "FailureStatus_RunsSaved.txt", "RESPONSECURVEDATA_Pressure.txt",
                                 "Statuses_P_Mag1Max.txt"};

// One analysis and its summary into folder; 0 when both succeeded.
int analyseAndSummarise(const std::string& folder) {
  const std::string report = pathIn(folder, "report.txt");
  int result = Velmo_RunMultiple(1, 11, 0, 1, 3, FAKE_TOOLKIT_NETWORK, folder.c_str(), report.c_str(), 6, 3, 20.0f,
                                 2, 2, 1.0f, 0.0f, 0, 2);
  // The results are combined with OR, so later calls still run after a failure and 0 means that
  // all three returned 0.
  result |= Velmo_ExtractSummary("Threads", folder.c_str(), 1, 3);
  result |= Velmo_TestRun(FAKE_TOOLKIT_NETWORK, nullptr, report.c_str());
  return result;
}

TEST(ExportsFromThreads, ConcurrentCallsGiveTheSerialResults) {
  // Built before any thread starts, since it changes the environment and the library path for the
  // whole process.
  FakeToolkitScope fake;
  MessageCapture capture;
  std::FILE* progress = std::tmpfile();
  velmo::setProgressRedirect(progress);

  const std::string serial = makeTempFolder();
  ASSERT_EQ(analyseAndSummarise(serial), 0);
  ASSERT_TRUE(capture.messages().empty());

  constexpr int kThreads = 4;
  constexpr int kRounds = 5;
  std::vector<std::string> folders;
  for (int i = 0; i < kThreads * kRounds; ++i) folders.push_back(makeTempFolder());
  // A slot still at -99 belongs to a run that never finished.
  std::vector<int> results(folders.size(), -99);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRounds; ++r) {
        // Thread 2 in round 3 writes slot 2 * 5 + 3 = 13. No two threads share a slot and the
        // vector keeps its size, so no lock is needed.
        const std::size_t i = static_cast<std::size_t>(t * kRounds + r);
        results[i] = analyseAndSummarise(folders[i]);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  EXPECT_TRUE(capture.messages().empty());
  EXPECT_EQ(FakeToolkit_isOpen(), 0);
  for (std::size_t i = 0; i < folders.size(); ++i) {
    EXPECT_EQ(results[i], 0) << folders[i];
    // readFile fails the test on a missing file, so two absent files cannot pass as equal.
    for (const char* name : kCompared)
      EXPECT_EQ(readFile(pathIn(folders[i], name)), readFile(pathIn(serial, name))) << name << " in " << folders[i];
    std::filesystem::remove_all(folders[i]);
  }
  std::filesystem::remove_all(serial);
  // The redirect goes before the stream is closed, or it would point at a closed file.
  velmo::setProgressRedirect(nullptr);
  std::fclose(progress);
}

}  // namespace
}  // namespace velmo_test
