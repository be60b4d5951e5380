// A quality run reads the same saved hydraulics whatever part of them went
// to the project's scratch file: node and link results, and what the
// getters show during the run, are identical with every period in the
// file, a few in memory and the default bound; two projects spilling on two
// threads match a serial run; a scratch file that cannot be made gives the
// save error; many runs leave no file open.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/shared_networks.h"
#include "tests/toolkit/api/report_text.h"
#include "toolkit/hydraulics/saved_periods.h"
#include "toolkit/include/toolkit_api.h"
#include "tests/scratch_folder.h"

namespace {

std::string fixture(const std::string& name) { return std::string(TOOLKIT_FIXTURES_DIR) + "/" + name; }

// Taken once: a test below points the temporary folder elsewhere.
const std::string& reportFolder() {
  static const std::string folder = velmo_test::scratchDir();
  return folder;
}

std::string reportPath(const std::string& tag) { return reportFolder() + "saved_hydraulics_" + tag + ".rpt"; }

struct Trace {
  int code = 0;                // first error of the run, or 0
  std::vector<double> values;  // per quality period: time, node and link values
};

// A saving hydraulic run, closed, then a quality run (a trace from the
// first node where the file has no quality) with every node's and link's
// values read at each period.
Trace traceRun(const std::string& inp, const std::string& tag) {
  Trace trace;
  EN_Project ph = nullptr;
  const auto check = [&trace](int code) {
    if (code > 100 && trace.code == 0) trace.code = code;
    return trace.code == 0;
  };
  if (!check(EN_createproject(&ph) ? 199 : 0)) return trace;
  if (check(EN_open(ph, inp.c_str(), reportPath(tag).c_str(), ""))) {
    int qualityType = 0, traceNode = 0;
    check(EN_getqualtype(ph, &qualityType, &traceNode));
    char id[TK_MAX_ID + 1] = "";
    if (qualityType == EN_NONE && check(EN_getnodeid(ph, 1, id))) check(EN_setqualtype(ph, EN_TRACE, "", "", id));
    int nodes = 0, links = 0;
    check(EN_getcount(ph, EN_NODECOUNT, &nodes));
    check(EN_getcount(ph, EN_LINKCOUNT, &links));
    long t = 0, step = 0;
    if (check(EN_openH(ph)) && check(EN_initH(ph, EN_SAVE))) {
      do {
        if (!check(EN_runH(ph, &t)) || !check(EN_nextH(ph, &step))) break;
      } while (step > 0);
    }
    check(EN_closeH(ph));
    if (check(EN_openQ(ph)) && check(EN_initQ(ph, 0))) {
      do {
        if (!check(EN_runQ(ph, &t))) break;
        trace.values.push_back(static_cast<double>(t));
        double v = 0.0;
        for (int i = 1; i <= nodes; ++i)
          for (int code : {EN_QUALITY, EN_DEMAND, EN_HEAD, EN_PRESSURE}) {
            check(EN_getnodevalue(ph, i, code, &v));
            trace.values.push_back(v);
          }
        for (int k = 1; k <= links; ++k)
          for (int code : {EN_FLOW, EN_VELOCITY, EN_HEADLOSS, EN_STATUS, EN_SETTING, EN_ENERGY, EN_LINKQUAL, EN_PUMP_STATE}) {
            check(EN_getlinkvalue(ph, k, code, &v));
            trace.values.push_back(v);
          }
        if (!check(EN_nextQ(ph, &step))) break;
      } while (step > 0);
    }
    EN_closeQ(ph);
  }
  EN_close(ph);
  EN_deleteproject(ph);
  return trace;
}

// Restores the default bound when a test ends.
struct BoundGuard {
  ~BoundGuard() { engine::setSavedHydraulicsBoundBytes(engine::kDefaultSavedHydraulicsBytes); }
};

void expectSameTraceAtEveryBound(const std::string& inp, std::size_t smallBytes) {
  BoundGuard guard;
  engine::setSavedHydraulicsBoundBytes(engine::kDefaultSavedHydraulicsBytes);
  const Trace reference = traceRun(inp, "default");
  ASSERT_EQ(reference.code, 0) << inp;
  ASSERT_FALSE(reference.values.empty());
  for (std::size_t bound : {std::size_t{0}, smallBytes}) {
    engine::setSavedHydraulicsBoundBytes(bound);
    const Trace spilled = traceRun(inp, "bound" + std::to_string(bound));
    EXPECT_EQ(spilled.code, 0) << inp << " bound " << bound;
    // Bit for bit: the same floats, read back from memory or the file.
    EXPECT_TRUE(spilled.values == reference.values) << inp << " bound " << bound;
  }
}

class SavedHydraulicsFixture : public ::testing::TestWithParam<const char*> {};

TEST_P(SavedHydraulicsFixture, SameQualityRunAtEveryBound) { expectSameTraceAtEveryBound(fixture(GetParam()), 600); }

INSTANTIATE_TEST_SUITE_P(Fixtures, SavedHydraulicsFixture,
                         ::testing::Values("hydraulics/prv_setting.inp", "hydraulics/pump_3point.inp",
                                           "hydraulics/rules.inp", "hydraulics/tank_fill.inp",
                                           "hydraulics/timer_control.inp", "hydraulics/check_valve.inp",
                                           "quality/tank_models.inp", "quality/contaminant_chain.inp"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = std::filesystem::path(info.param).stem().string();
                           for (char& c : name)
                             if (c == '_') c = 'X';
                           return name;
                         });

TEST(SavedHydraulics, Net3SameQualityRunAtEveryBound) {
  VELMO_SKIP_WITHOUT_SHARED_NETWORKS();
  expectSameTraceAtEveryBound(velmo_test::sharedNetwork("Net3.inp"), 16 << 10);  // 8 of its 27 periods
}

// Two projects whose periods all go to their files at once, on two
// threads, read back what a serial run reads.
TEST(SavedHydraulics, ProjectsSpillingOnTwoThreadsMatchASerialRun) {
  BoundGuard guard;
  engine::setSavedHydraulicsBoundBytes(0);
  std::vector<std::string> inputs = {fixture("quality/tank_models.inp"), fixture("hydraulics/rules.inp")};
  if (velmo_test::sharedNetworksPresent()) inputs = {velmo_test::sharedNetwork("Net3.inp"), fixture("quality/tank_models.inp")};
  std::vector<Trace> serial, parallel(inputs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i) serial.push_back(traceRun(inputs[i], "serial" + std::to_string(i)));
  for (int round = 0; round < 2; ++round) {
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < inputs.size(); ++i)
      threads.emplace_back([&, i] { parallel[i] = traceRun(inputs[i], "thread" + std::to_string(i)); });
    for (std::thread& t : threads) t.join();
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      EXPECT_EQ(serial[i].code, 0);
      EXPECT_EQ(parallel[i].code, 0);
      EXPECT_TRUE(parallel[i].values == serial[i].values) << inputs[i] << " round " << round;
    }
  }
}

void setVariable(const char* name, const char* value) {
#if defined(_WIN32)
  _putenv_s(name, value ? value : "");
#else
  if (value) setenv(name, value, 1);
  else unsetenv(name);
#endif
}

// Points the temporary folder (TMPDIR on POSIX, TMP and TEMP on Windows)
// at another path while it lives.
class TemporaryFolderSetTo {
 public:
  explicit TemporaryFolderSetTo(const std::string& path) {
    for (const char* name : kNames) {
      const char* v = std::getenv(name);
      kept_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
      setVariable(name, path.c_str());
    }
  }
  ~TemporaryFolderSetTo() {
    for (std::size_t i = 0; i < kept_.size(); ++i) setVariable(kNames[i], kept_[i] ? kept_[i]->c_str() : nullptr);
  }

 private:
  static constexpr const char* kNames[] = {"TMPDIR", "TMP", "TEMP"};
  std::vector<std::optional<std::string>> kept_;
};

// Without a folder to make the scratch file in, the first period that
// should go there fails the run as EPANET's failed hydraulics file does.
TEST(SavedHydraulics, ScratchFileThatCannotBeMadeGivesSaveError) {
  BoundGuard guard;
  engine::setSavedHydraulicsBoundBytes(0);
  const std::string missing = reportFolder() + "saved_hydraulics_no_such_folder";
  std::filesystem::remove_all(missing);
  const TemporaryFolderSetTo elsewhere(missing);
  const std::string report = reportPath("no_scratch_folder");
  EN_Project ph = nullptr;
  ASSERT_EQ(EN_createproject(&ph), 0);
  ASSERT_EQ(EN_open(ph, fixture("hydraulics/timer_control.inp").c_str(), report.c_str(), ""), 0);
  ASSERT_EQ(EN_openH(ph), 0);
  ASSERT_EQ(EN_initH(ph, EN_SAVE), 0);
  long t = 0, step = 0;
  EXPECT_EQ(EN_runH(ph, &t), 0);
  EXPECT_EQ(EN_nextH(ph, &step), 308);
  EXPECT_GT(step, 0);  // the run itself goes on
  EXPECT_EQ(EN_closeH(ph), 0);
  EXPECT_EQ(EN_openQ(ph), 104);  // no complete saved run
  EN_close(ph);
  EN_deleteproject(ph);
  EXPECT_NE(readBytes(report).find("Error 308"), std::string::npos);
}

// Each run's scratch file is closed with its run: new runs, ENclose and
// runs left open at ENdeleteproject hold no descriptor afterwards.
TEST(SavedHydraulics, ManyRunsLeaveNoFileOpen) {
  if (!std::filesystem::is_directory("/proc/self/fd")) GTEST_SKIP() << "no /proc/self/fd to count open files";
  BoundGuard guard;
  engine::setSavedHydraulicsBoundBytes(0);
  const auto openFiles = [] {
    std::size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) n += entry.exists() ? 1 : 0;
    return n;
  };
  traceRun(fixture("hydraulics/rules.inp"), "warm");
  const std::size_t before = openFiles();
  for (int i = 0; i < 40; ++i) {
    EN_Project ph = nullptr;
    ASSERT_EQ(EN_createproject(&ph), 0);
    ASSERT_EQ(EN_open(ph, fixture("hydraulics/rules.inp").c_str(), reportPath("many").c_str(), ""), 0);
    const std::size_t opened = openFiles();  // with the report
    for (int run = 0; run < 3; ++run) ASSERT_LE(EN_solveH(ph), 100);  // each a new saving run
    EXPECT_EQ(openFiles(), opened + 1) << "the last run's file, kept for the quality run";
    ASSERT_EQ(EN_solveQ(ph), 0);
    if (i % 2 == 0) EN_close(ph);  // the others are deleted with their file open
    EN_deleteproject(ph);
  }
  EXPECT_EQ(openFiles(), before);
}

}  // namespace
