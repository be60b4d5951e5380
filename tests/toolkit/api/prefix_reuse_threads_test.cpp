// Prefix reuse in projects on several threads at once (each its own
// project, as the parallel analysis runs them) gives every thread the
// traces of a serial run without reuse. Label threads: also run under
// ThreadSanitizer (scripts/tsan.sh).
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "prefix_reuse_driver.h"
#include "tests/scratch_folder.h"

namespace {

using namespace prefix_test;

TEST(PrefixReuseThreads, EachThreadGetsTheTracesOfASerialRunWithoutReuse) {
  const Network net{std::string(VELMO_EXAMPLES_DIR) + "/hillside_si.inp", 12 * 3600};
  const std::vector<RunPlan> plans = plansFor(periodCount(net, (fs::path(velmo_test::scratchDir()) / "prefix_threads_count.rpt").string()));
  long followed = 0;
  const std::vector<std::string> serial = driveAll(net, plans, 0, "threads_serial", &followed);
  constexpr int kThreads = 4;
  std::vector<std::vector<std::string>> traces(kThreads);
  std::vector<long> followedBy(kThreads, 0);
  engine::overridePrefixReuse(1);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] { traces[i] = driveSequence(net, plans, "threads_" + std::to_string(i) + "_", &followedBy[i]); });
  for (std::thread& t : threads) t.join();
  engine::overridePrefixReuse(-1);
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_GT(followedBy[i], 0) << "thread " << i;
    ASSERT_EQ(traces[i].size(), serial.size());
    for (size_t k = 0; k < serial.size(); ++k) EXPECT_TRUE(traces[i][k] == serial[k]) << "thread " << i << ", run " << k;
  }
}

}  // namespace
