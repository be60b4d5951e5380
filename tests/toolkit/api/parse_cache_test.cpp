// The parse cache of ENopen: a file changed between two opens is parsed
// again (also at the same size and modification time), a faulty file is
// parsed and reported every time, a kept network gives each project its own
// copy, and projects on many threads opening one file get the network a
// serial open gives. Label threads: runs under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "report_text.h"
#include "toolkit/include/toolkit_api.h"
#include "tests/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

std::string tempPath(const std::string& name) { return (fs::path(velmo_test::scratchDir()) / ("parse_cache_" + name)).string(); }

void writeText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// The report without its first line, the banner's date.
std::string reportAfterBanner(const std::string& path) {
  const std::string text = readBytes(path);
  const size_t end = text.find('\n');
  return end == std::string::npos ? text : text.substr(end + 1);
}

// Two junctions fed by a reservoir; `demand` is J2's base demand, written
// with a fixed width so that networks of other demands have the same size.
std::string network(int demand, const std::string& extra = "") {
  char d[16];
  std::snprintf(d, sizeof d, "%04d", demand);
  return "[TITLE]\nParse cache\n[JUNCTIONS]\nJ1 10 5\nJ2 12 " + std::string(d) +
         "\n[RESERVOIRS]\nR1 100\n[PIPES]\nP1 R1 J1 1000 12 100\nP2 J1 J2 1000 10 100\n" + extra +
         "[REPORT]\nSUMMARY YES\n[END]\n";
}

float baseDemandOf(EN_Project ph, const char* id) {
  int index = 0;
  double v = -1.0;
  EXPECT_EQ(EN_getnodeindex(ph, id, &index), 0);
  EXPECT_EQ(EN_getnodevalue(ph, index, EN_BASEDEMAND, &v), 0);
  return static_cast<float>(v);
}

class ParseCache : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(EN_createproject(&ph_), 0); }
  void TearDown() override { EN_deleteproject(ph_); }

  // Opens `inp`, returns the code, the base demand of J2 and the report.
  int open(const std::string& inp, float* demand, std::string* report = nullptr) {
    // Each test's own report: ctest runs the tests of this file at once.
    const std::string rpt =
        tempPath(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".rpt");
    const int code = EN_open(ph_, inp.c_str(), rpt.c_str(), "");
    if (demand) *demand = code == 0 ? baseDemandOf(ph_, "J2") : -1.0f;
    EN_close(ph_);
    if (report) *report = reportAfterBanner(rpt);
    return code;
  }

  EN_Project ph_ = nullptr;
};

// Same size, same modification time, other bytes: parsed again. Then a
// new time and size, and a faulty file, which is reported each time.
TEST_F(ParseCache, AChangedFileIsParsedAgain) {
  const std::string inp = tempPath("changed.inp");
  writeText(inp, network(25));
  float demand = 0.0f;
  ASSERT_EQ(open(inp, &demand), 0);
  EXPECT_EQ(demand, 25.0f);
  ASSERT_EQ(open(inp, &demand), 0);  // from the cache
  EXPECT_EQ(demand, 25.0f);

  const fs::file_time_type time = fs::last_write_time(inp);
  const auto size = fs::file_size(inp);
  writeText(inp, network(37));
  fs::last_write_time(inp, time);
  ASSERT_EQ(fs::file_size(inp), size);
  ASSERT_EQ(open(inp, &demand), 0);
  EXPECT_EQ(demand, 37.0f);

  writeText(inp, network(37, "P3 J2 J1 500 6 100\n"));
  ASSERT_EQ(open(inp, &demand), 0);
  int links = 0;
  ASSERT_EQ(EN_open(ph_, inp.c_str(), "", ""), 0);
  EXPECT_EQ(EN_getcount(ph_, EN_LINKCOUNT, &links), 0);
  EN_close(ph_);
  EXPECT_EQ(links, 3);

  writeText(inp, network(37, "P4 J2 NOWHERE 500 6 100\n"));
  std::string first, second;
  EXPECT_EQ(open(inp, nullptr, &first), 200);
  EXPECT_EQ(open(inp, nullptr, &second), 200);
  EXPECT_NE(first.find("Error 203"), std::string::npos) << first;
  EXPECT_EQ(first, second);
}

// The report lines of a kept network are those its parse wrote (the input
// summary here, and a warning of the input); values set on one project's
// copy do not reach the next open.
TEST_F(ParseCache, AKeptNetworkGivesTheParsesReportAndAFreshCopy) {
  const std::string inp = tempPath("report.inp");
  writeText(inp, network(25, "[PATTERNS]\nUNUSED 1 2\n"));
  setCacheSwitch("0");
  std::string parsed, cached;
  float demand = 0.0f;
  ASSERT_EQ(open(inp, &demand, &parsed), 0);
  setCacheSwitch(nullptr);
  ASSERT_EQ(open(inp, &demand, nullptr), 0);  // kept
  ASSERT_EQ(open(inp, &demand, &cached), 0);  // copied
  EXPECT_NE(parsed.find("Number of Junctions"), std::string::npos) << parsed;
  EXPECT_EQ(parsed, cached);

  ASSERT_EQ(EN_open(ph_, inp.c_str(), "", ""), 0);
  int j2 = 0;
  ASSERT_EQ(EN_getnodeindex(ph_, "J2", &j2), 0);
  ASSERT_EQ(EN_setnodevalue(ph_, j2, EN_BASEDEMAND, 99.0), 0);
  EN_close(ph_);
  ASSERT_EQ(open(inp, &demand), 0);
  EXPECT_EQ(demand, 25.0f);
}

// Projects on eight threads open the same file over and over, change their
// copy, and read the same values as a serial open.
TEST(ParseCacheThreads, ProjectsOnManyThreadsGetTheirOwnCopy) {
  const std::string inp = tempPath("threads.inp");
  writeText(inp, network(25));
  constexpr int kThreads = 8, kOpens = 40;
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      EN_Project ph = nullptr;
      if (EN_createproject(&ph) != 0) {
        ++failures[t];
        return;
      }
      for (int k = 0; k < kOpens; ++k) {
        if (EN_open(ph, inp.c_str(), "", "") != 0) {
          ++failures[t];
          continue;
        }
        int j2 = 0, nodes = 0;
        double v = 0.0;
        if (EN_getnodeindex(ph, "J2", &j2) || EN_getcount(ph, EN_NODECOUNT, &nodes) ||
            EN_getnodevalue(ph, j2, EN_BASEDEMAND, &v) || nodes != 3 || v != 25.0)
          ++failures[t];
        // Each project changes its own copy; no other project may see it.
        if (EN_setnodevalue(ph, j2, EN_BASEDEMAND, 100.0 + t) ||
            EN_getnodevalue(ph, j2, EN_BASEDEMAND, &v) || v != 100.0 + t)
          ++failures[t];
        if (k % 4 == 0 && (EN_solveH(ph) != 0)) ++failures[t];
        EN_close(ph);
      }
      EN_deleteproject(ph);
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

}  // namespace
