// The project-handle functions: the EN_ form gives what the 2.0-style form
// gives, in double precision; projects on many threads give what they give
// one after another; null, deleted and empty projects return error codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "report_text.h"
#include "toolkit/include/toolkit_api.h"
#include "tests/scratch_folder.h"

namespace {

// Converting the macro to std::string first makes + join text; the folder and "/" may be literals,
// which + cannot join.
std::string fixture(const std::string& name) { return std::string(TOOLKIT_FIXTURES_DIR) + "/" + name; }
// No separator is added here, so the file lands inside the scratch folder only if scratchDir()
// ends in one.
std::string tempPath(const std::string& name) { return velmo_test::scratchDir() + "toolkit_projects_" + name; }

// These four numbers are loop bounds over codes that start at 0, so 33 means codes 0 to 32 are
// tried. A code added to the API stays uncompared until its bound is raised.
constexpr int kNodeProperties = 33;  // EN_ELEVATION .. EN_FULLDEMAND
constexpr int kLinkProperties = 30;  // EN_DIAMETER .. EN_VALVE_TYPE
constexpr int kOptions = 27;         // EN_TRIALS .. EN_STATUS_REPORT
constexpr int kTimeParameters = 16;  // EN_DURATION .. EN_NEXTEVENTTANK

// A project made for one test and deleted at its end.
struct ProjectHandle {
  // ASSERT macros cannot be used in a constructor, so the result is kept in code for the test to
  // check.
  ProjectHandle() { code = EN_createproject(&ph); }
  // Runs as well when a failed ASSERT leaves the test early. Pass ph to helpers rather than this
  // struct: a copy's destructor would delete the same handle again.
  ~ProjectHandle() { EN_deleteproject(ph); }
  EN_Project ph = nullptr;
  int code = 0;
};

// ---- The EN_ form against the 2.0-style form -----------------------------

// Same code, and the single-precision value is the double one rounded.
void expectSame(const char* what, int item, int property, int legacyCode, float legacy, int code, double value) {
  // Values are still compared when both forms return the same error. Callers start both outputs at
  // -1, which float holds exactly, so two outputs left untouched agree, while one written by a
  // single form shows up.
  EXPECT_EQ(legacyCode, code) << what << " " << item << " property " << property;
  // With different codes the values mean different things, and comparing them would only add a
  // second, misleading failure.
  if (legacyCode != code) return;
  // Rounding the double is what makes an exact comparison possible: 0.1 as a double differs from
  // 0.1f, but cast to float it is equal to it. No tolerance is used.
  const float rounded = static_cast<float>(value);
  // NaN is unequal to itself, so EXPECT_EQ would fail even where both forms give NaN.
  if (std::isnan(legacy)) {
    EXPECT_TRUE(std::isnan(rounded)) << what << " " << item << " property " << property;
  } else {
    EXPECT_EQ(legacy, rounded) << what << " " << item << " property " << property;
  }
}

// Every node and link property of both projects, at one point of a run.
void compareValues(EN_Project ph) {
  // The counts come from the default project and bound the loops for both. An ASSERT that fails
  // here returns from this helper alone; the calling test carries on.
  int nodes = 0, links = 0;
  ASSERT_EQ(ENgetcount(EN_NODECOUNT, &nodes), 0);
  ASSERT_EQ(ENgetcount(EN_LINKCOUNT, &links), 0);
  for (int i = 1; i <= nodes; ++i)
    for (int property = 0; property < kNodeProperties; ++property) {
      // Set afresh for each property, so that a value left from the previous call cannot hide an
      // output that was not written.
      float legacy = -1.0f;
      double value = -1.0;
      const int legacyCode = ENgetnodevalue(i, property, &legacy);
      const int code = EN_getnodevalue(ph, i, property, &value);
      expectSame("node", i, property, legacyCode, legacy, code, value);
    }
  for (int i = 1; i <= links; ++i)
    for (int property = 0; property < kLinkProperties; ++property) {
      float legacy = -1.0f;
      double value = -1.0;
      const int legacyCode = ENgetlinkvalue(i, property, &legacy);
      const int code = EN_getlinkvalue(ph, i, property, &value);
      expectSame("link", i, property, legacyCode, legacy, code, value);
    }
}

// Every rule of both projects (and one past the last): counts and priority,
// ID, enabled flag, premises and actions, each with one past its last.
void compareRules(EN_Project ph) {
  // With no rules the loop still runs once, for r = 1, so the error path is compared for networks
  // without rules too.
  int rules = 0;
  ASSERT_EQ(ENgetcount(EN_RULECOUNT, &rules), 0);
  for (int r = 1; r <= rules + 1; ++r) {
    // The integer outputs start at -1 on one side and -2 on the other. They can agree only if both
    // forms write them, and that is demanded even for the rule past the last. The priorities both
    // start at -1 and need only agree.
    int lp = -1, lt = -1, le = -1, np = -2, nt = -2, ne = -2;
    float lpriority = -1.0f;
    double priority = -1.0;
    const int legacyCode = ENgetrule(r, &lp, &lt, &le, &lpriority);
    const int code = EN_getrule(ph, r, &np, &nt, &ne, &priority);
    expectSame("rule priority", r, 0, legacyCode, lpriority, code, priority);
    EXPECT_EQ(lp, np);
    EXPECT_EQ(lt, nt);
    EXPECT_EQ(le, ne);
    // Different starting texts serve the same purpose as -1 and -2: the IDs match only if both
    // calls write the buffer, also when the index is out of range.
    char legacyId[TK_MAX_ID + 1] = "x", id[TK_MAX_ID + 1] = "y";
    EXPECT_EQ(ENgetruleID(r, legacyId), EN_getruleID(ph, r, id));
    EXPECT_STREQ(legacyId, id);
    int legacyEnabled = -1, enabled = -2;
    EXPECT_EQ(ENgetruleenabled(r, &legacyEnabled), EN_getruleenabled(ph, r, &enabled));
    EXPECT_EQ(legacyEnabled, enabled) << "rule " << r;
    // With np = 2 this tries k = 1, 2 and 3, the last of them out of range. The check of lp
    // against np above reports a difference but does not stop, so the bound is the handle form's
    // count.
    for (int k = 1; k <= np + 1; ++k) {
      // All six integer outputs must be written by both forms for std::equal to hold, since the
      // arrays start with different fill values.
      int a[6] = {-1, -1, -1, -1, -1, -1}, b[6] = {-2, -2, -2, -2, -2, -2};
      float lvalue = -1.0f;
      double value = -1.0;
      const int lc = ENgetpremise(r, k, &a[0], &a[1], &a[2], &a[3], &a[4], &a[5], &lvalue);
      const int c = EN_getpremise(ph, r, k, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &value);
      expectSame("premise", r, k, lc, lvalue, c, value);
      EXPECT_TRUE(std::equal(a, a + 6, b)) << "rule " << r << " premise " << k;
    }
    // Branch 0 reads the THEN actions up to nt + 1, branch 1 the ELSE actions up to ne + 1. Both
    // kinds share one signature, so one body serves them.
    for (int branch = 0; branch < 2; ++branch)
      for (int k = 1; k <= (branch ? ne : nt) + 1; ++k) {
        int ll = -1, ls = -1, l = -2, st = -2;
        float lsetting = -1.0f;
        double setting = -1.0;
        const int lc = branch ? ENgetelseaction(r, k, &ll, &ls, &lsetting) : ENgetthenaction(r, k, &ll, &ls, &lsetting);
        const int c = branch ? EN_getelseaction(ph, r, k, &l, &st, &setting) : EN_getthenaction(ph, r, k, &l, &st, &setting);
        expectSame(branch ? "else action" : "then action", r, k, lc, lsetting, c, setting);
        EXPECT_EQ(ll, l);
        EXPECT_EQ(ls, st);
      }
  }
}

// Options, time parameters, patterns, curves, controls and rules of both
// projects.
void compareSettings(EN_Project ph) {
  for (int option = 0; option < kOptions; ++option) {
    float legacy = -1.0f;
    double value = -1.0;
    const int legacyCode = ENgetoption(option, &legacy);
    const int code = EN_getoption(ph, option, &value);
    expectSame("option", option, 0, legacyCode, legacy, code, value);
  }
  for (int param = 0; param < kTimeParameters; ++param) {
    // Both forms use long here, so the values are compared directly without rounding. The unequal
    // starting values require both to write an output for each code tried.
    long legacy = -1, value = -2;
    const int legacyCode = ENgettimeparam(param, &legacy);
    EXPECT_EQ(legacyCode, EN_gettimeparam(ph, param, &value)) << "time parameter " << param;
    EXPECT_EQ(legacy, value) << "time parameter " << param;
  }
  int patterns = 0, curves = 0, controls = 0;
  ASSERT_EQ(ENgetcount(EN_PATCOUNT, &patterns), 0);
  ASSERT_EQ(ENgetcount(EN_CURVECOUNT, &curves), 0);
  ASSERT_EQ(ENgetcount(EN_CONTROLCOUNT, &controls), 0);
  for (int i = 1; i <= patterns; ++i) {
    // The length is read through the handle alone. With len = 3 the periods tried are 0 to 4, so a
    // pattern of another length in the default project shows up as differing codes.
    int len = 0;
    ASSERT_EQ(EN_getpatternlen(ph, i, &len), 0);
    for (int period = 0; period <= len + 1; ++period) {  // the ends are out of range
      float legacy = -1.0f;
      double value = -1.0;
      const int legacyCode = ENgetpatternvalue(i, period, &legacy);
      const int code = EN_getpatternvalue(ph, i, period, &value);
      expectSame("pattern", i, period, legacyCode, legacy, code, value);
    }
    float legacy = -1.0f;
    double value = -1.0;
    const int legacyCode = ENgetaveragepatternvalue(i, &legacy);
    const int code = EN_getaveragepatternvalue(ph, i, &value);
    expectSame("average pattern", i, 0, legacyCode, legacy, code, value);
  }
  for (int i = 1; i <= curves; ++i) {
    int len = 0;
    ASSERT_EQ(EN_getcurvelen(ph, i, &len), 0);
    for (int point = 1; point <= len; ++point) {
      // One call returns both coordinates, so its pair of codes is passed to expectSame twice and
      // a difference in codes is reported for x and for y.
      float lx = -1.0f, ly = -1.0f;
      double x = -1.0, y = -1.0;
      const int legacyCode = ENgetcurvevalue(i, point, &lx, &ly);
      const int code = EN_getcurvevalue(ph, i, point, &x, &y);
      expectSame("curve x", i, point, legacyCode, lx, code, x);
      expectSame("curve y", i, point, legacyCode, ly, code, y);
    }
  }
  for (int i = 1; i <= controls; ++i) {
    // As with rules, the integers start unequal and must be written by both forms, while the
    // setting and level start equal and go through expectSame for rounding.
    int lt = -1, ll = -1, ln = -1, t = -2, l = -2, n = -2;
    float ls = -1.0f, llevel = -1.0f;
    double s = -1.0, level = -1.0;
    const int legacyCode = ENgetcontrol(i, &lt, &ll, &ls, &ln, &llevel);
    const int code = EN_getcontrol(ph, i, &t, &l, &s, &n, &level);
    EXPECT_EQ(lt, t);
    EXPECT_EQ(ll, l);
    EXPECT_EQ(ln, n);
    expectSame("control setting", i, 0, legacyCode, ls, code, s);
    expectSame("control level", i, 0, legacyCode, llevel, code, level);
    int legacyEnabled = -1, enabled = -2;
    EXPECT_EQ(ENgetcontrolenabled(i, &legacyEnabled), EN_getcontrolenabled(ph, i, &enabled));
    EXPECT_EQ(legacyEnabled, enabled) << "control " << i;
  }
  compareRules(ph);
}

// The parameter is a network path relative to the fixtures folder; the fixture needs no state of
// its own.
class LegacyAndHandleForms : public ::testing::TestWithParam<const char*> {};

// The same network in the default project and in a project of its own, run
// side by side in one thread: at every period every value agrees.
TEST_P(LegacyAndHandleForms, GiveTheSameValues) {
  const std::string path = fixture(GetParam());
  ProjectHandle project;
  ASSERT_EQ(project.code, 0);
  EN_Project ph = project.ph;
  // Each project gets its own report file, because both are open at the same time.
  ASSERT_EQ(ENopen(path.c_str(), tempPath("legacy.rpt").c_str(), ""), 0);
  ASSERT_EQ(EN_open(ph, path.c_str(), tempPath("handle.rpt").c_str(), ""), 0);
  // Compared once before any solver runs, so a difference in loading the file is not mistaken for
  // one in the computation.
  compareSettings(ph);
  compareValues(ph);

  // From here on the codes need only be equal, not zero: a warning is accepted as long as both
  // forms give it.
  ASSERT_EQ(ENopenH(), EN_openH(ph));
  // EN_SAVE keeps the hydraulic results, which the quality run further down reads.
  ASSERT_EQ(ENinitH(EN_SAVE), EN_initH(ph, EN_SAVE));
  long tLegacy = 0, t = 0, stepLegacy = 0, step = 0;
  do {
    // Values are read between the run and the next call, while both projects stand at the same
    // solved time t; the next call then moves the clock on.
    ASSERT_EQ(ENrunH(&tLegacy), EN_runH(ph, &t));
    ASSERT_EQ(tLegacy, t);
    compareValues(ph);
    ASSERT_EQ(ENnextH(&stepLegacy), EN_nextH(ph, &step));
    // Since the steps are known to be equal, testing step alone ends the loop for both projects.
    ASSERT_EQ(stepLegacy, step);
  } while (step > 0);
  ASSERT_EQ(ENcloseH(), EN_closeH(ph));

  int qualityType = 0, traceNode = 0;
  ASSERT_EQ(EN_getqualtype(ph, &qualityType, &traceNode), 0);
  // Without an analysis type the quality loop would have nothing to compute, so water age is
  // chosen. Both projects must be switched, and before the quality solver is opened, or they would
  // run different analyses.
  if (qualityType == EN_NONE) {
    ASSERT_EQ(ENsetqualtype(EN_AGE, "", "", ""), 0);
    ASSERT_EQ(EN_setqualtype(ph, EN_AGE, "", "", ""), 0);
  }
  ASSERT_EQ(ENopenQ(), EN_openQ(ph));
  // EN_NOSAVE is enough because the values are read from the project during the run, not from
  // saved results afterwards.
  ASSERT_EQ(ENinitQ(EN_NOSAVE), EN_initQ(ph, EN_NOSAVE));
  do {
    ASSERT_EQ(ENrunQ(&tLegacy), EN_runQ(ph, &t));
    ASSERT_EQ(tLegacy, t);
    compareValues(ph);
    ASSERT_EQ(ENnextQ(&stepLegacy), EN_nextQ(ph, &step));
    ASSERT_EQ(stepLegacy, step);
  } while (step > 0);
  ASSERT_EQ(ENcloseQ(), EN_closeQ(ph));
  // A second pass catches a setting that the runs changed in one project but not in the other.
  compareSettings(ph);
  EXPECT_EQ(ENclose(), 0);
  EXPECT_EQ(EN_close(ph), 0);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, LegacyAndHandleForms,
                         ::testing::Values("reference/pump_speed_pattern.inp", "reference/control_level.inp",
                                           "reference/valve_prv.inp", "reference/headloss_dw_si.inp",
                                           "reference/quality_bulk_first_order.inp", "reference/emitters.inp",
                                           "reference/rules_priority.inp", "calls/rules_read.inp"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           // Test names may hold only letters, digits and underscores, so folder
                           // and extension are dropped: "reference/pump_speed_pattern.inp" becomes
                           // "pump_speed_pattern". Two fixtures with the same stem in different
                           // folders would clash.
                           std::string name = std::filesystem::path(info.param).stem().string();
                           // stem() removes just the last extension, so a name like "a.b.inp"
                           // still has a dot and becomes "a_b". Other characters, such as a
                           // hyphen, are not replaced.
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

// Values set and read through the EN_ form keep double precision; the
// 2.0-style form of the same project is not involved.
TEST(HandleForm, KeepsDoublePrecision) {
  ProjectHandle project;
  ASSERT_EQ(EN_open(project.ph, fixture("api/static_us.inp").c_str(), "", ""), 0);
  const double quality = 12.345678901234;  // kept as given: no unit conversion
  // Guards the test itself: a number that survives the trip through float would pass even if the
  // library stored single precision.
  ASSERT_NE(quality, static_cast<double>(static_cast<float>(quality)));
  ASSERT_EQ(EN_setnodevalue(project.ph, 1, EN_INITQUAL, quality), 0);
  double value = 0.0;
  ASSERT_EQ(EN_getnodevalue(project.ph, 1, EN_INITQUAL, &value), 0);
  EXPECT_EQ(value, quality);
  // 0.1 and 1/3 lose digits in float and so reveal a narrowing; 2.0 is exact in both types.
  const double factors[] = {0.1, 1.0 / 3.0, 2.0};
  ASSERT_EQ(EN_addpattern(project.ph, "P"), 0);
  int pattern = 0;
  ASSERT_EQ(EN_getpatternindex(project.ph, "P", &pattern), 0);
  // The parameter is a pointer to non-const, hence the cast. The array itself is const, so the
  // callee must not write to it.
  ASSERT_EQ(EN_setpattern(project.ph, pattern, const_cast<double*>(factors), 3), 0);
  // Periods count from 1 and the array from 0: period 3 is checked against factors[2].
  for (int period = 1; period <= 3; ++period) {
    ASSERT_EQ(EN_getpatternvalue(project.ph, pattern, period, &value), 0);
    EXPECT_EQ(value, factors[period - 1]);
  }
}

// ---- Many projects on many threads ---------------------------------------

// Everything a run of one network gives: codes, times, values of every
// period and the report without its dates.
struct RunResult {
  // Codes, times and values share one flat list, so an entry's meaning depends on its position.
  // Two runs are comparable because runNetwork appends in the same order for the same network.
  std::vector<double> values;
  std::string report;
  // The comparison is exact, with no tolerance. A NaN in values would make a result unequal even
  // to an identical run.
  bool operator==(const RunResult& o) const { return values == o.values && report == o.report; }
};

// Appends each return code in front of the value it belongs to. For 2 nodes and 1 link a hydraulic
// period adds 2 + 2*3*2 + 1*3*2 = 20 entries, a quality period 2 + 2*2 = 6.
void recordPeriod(EN_Project ph, std::vector<double>& out, bool quality) {
  int nodes = 0, links = 0;
  out.push_back(EN_getcount(ph, EN_NODECOUNT, &nodes));
  out.push_back(EN_getcount(ph, EN_LINKCOUNT, &links));
  const int nodeProperties[] = {EN_DEMAND, EN_HEAD, EN_PRESSURE};
  const int linkProperties[] = {EN_FLOW, EN_STATUS, EN_SETTING};
  // Not reset between calls: if a call fails without writing, the previous value is recorded again
  // beside the error code.
  double v = 0.0;
  for (int i = 1; i <= nodes; ++i) {
    if (quality) {
      out.push_back(EN_getnodevalue(ph, i, EN_QUALITY, &v));
      out.push_back(v);
      continue;
    }
    for (int property : nodeProperties) {
      out.push_back(EN_getnodevalue(ph, i, property, &v));
      out.push_back(v);
    }
  }
  for (int i = 1; i <= links && !quality; ++i)
    for (int property : linkProperties) {
      out.push_back(EN_getlinkvalue(ph, i, property, &v));
      out.push_back(v);
    }
}

// One network in a project of its own: hydraulics saved, then quality
// (water age where the network asks for none).
RunResult runNetwork(const std::string& network, const std::string& reportPath) {
  // Codes are recorded instead of asserted, so the function can run on worker threads and a
  // failing network is still a result to compare.
  RunResult r;
  std::vector<double>& out = r.values;
  EN_Project ph = nullptr;
  out.push_back(EN_createproject(&ph));
  int code = EN_open(ph, network.c_str(), reportPath.c_str(), "");
  // This must stay the second entry, because the thread test reads values[1] as the code of
  // EN_open.
  out.push_back(code);
  // Codes below 100 are warnings and let the run go on. From 100 up the network did not open, and
  // the result is just four codes: create, open, close and delete.
  if (code < 100) {
    long t = 0, step = 0;
    out.push_back(EN_openH(ph));
    out.push_back(EN_initH(ph, EN_SAVE));
    do {
      // An error leaves the loop before anything is appended for this period; code keeps it for
      // the push after the loop.
      if ((code = EN_runH(ph, &t)) >= 100) break;
      out.push_back(code);
      out.push_back(static_cast<double>(t));
      recordPeriod(ph, out, false);
      if ((code = EN_nextH(ph, &step)) >= 100) break;
    } while (step > 0);
    // Holds either the error that broke the loop or the code of the last EN_nextH, so both endings
    // fill the same slot.
    out.push_back(code);
    out.push_back(EN_closeH(ph));
    int qualityType = 0, traceNode = 0;
    out.push_back(EN_getqualtype(ph, &qualityType, &traceNode));
    // Adds an entry for some networks and not for others, which is harmless because results are
    // compared only between runs of the same network.
    if (qualityType == EN_NONE) out.push_back(EN_setqualtype(ph, EN_AGE, "", "", ""));
    out.push_back(EN_openQ(ph));
    out.push_back(EN_initQ(ph, EN_NOSAVE));
    do {
      if ((code = EN_runQ(ph, &t)) >= 100) break;
      out.push_back(static_cast<double>(t));
      recordPeriod(ph, out, true);
      if ((code = EN_nextQ(ph, &step)) >= 100) break;
    } while (step > 0);
    out.push_back(code);
    out.push_back(EN_closeQ(ph));
  }
  out.push_back(EN_close(ph));
  out.push_back(EN_deleteproject(ph));
  // Read after the close and the delete, when the project has no more to write to the file. The
  // dates must go because the runs compared happen at different times.
  r.report = reportWithoutDates(reportPath);
  return r;
}

std::vector<std::string> networksIn(const std::string& folder) {
  std::vector<std::string> found;
  // With the error_code overload a missing folder gives an empty list instead of an exception,
  // which is how absent shared networks are tolerated.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    if (entry.path().extension() == ".inp") found.push_back(entry.path().string());
  // Directory order is unspecified; sorting gives each network a stable index, which the report
  // names and job numbers rely on.
  std::sort(found.begin(), found.end());
  return found;
}

// Our reference fixtures, and the shared networks when they are there.
std::vector<std::string> threadNetworks() {
  std::vector<std::string> networks = networksIn(fixture("reference"));
  for (const std::string& n : networksIn(TOOLKIT_NETWORKS_DIR)) networks.push_back(n);
  return networks;
}

TEST(ProjectsOnThreads, GiveTheResultsOfASerialRun) {
  const std::vector<std::string> networks = threadNetworks();
  // Stops a wrong or nearly empty fixtures folder from letting the test pass with little or no
  // work done.
  ASSERT_GT(networks.size(), 10u);
  if (networks.size() == networksIn(fixture("reference")).size())
    std::printf("shared networks not found at %s: our fixtures only\n", TOOLKIT_NETWORKS_DIR);
  // The reference results are finished before the first thread starts, so no two projects run at
  // once while they are made.
  std::vector<RunResult> serial;
  for (size_t i = 0; i < networks.size(); ++i)
    serial.push_back(runNetwork(networks[i], tempPath("serial_" + std::to_string(i) + ".rpt")));

  // Every network twice, so that the same network also runs in two
  // projects at once; the threads take jobs in no fixed order.
  const size_t jobs = 2 * networks.size();
  // Sized in advance so that each job writes to its own element. No lock is needed, and the vector
  // must not grow while the threads run.
  std::vector<RunResult> parallel(jobs);
  // Each next++ hands out a different index, so no job runs twice. Every one of the 8 threads
  // stops on its first index past the end, which leaves the counter at jobs + 8.
  std::atomic<size_t> next{0};
  std::vector<std::thread> threads;
  for (int k = 0; k < 8; ++k)
    threads.emplace_back([&] {
      // With 12 networks there are 24 jobs, and jobs 3 and 15 both run network 3. The report is
      // named after the job, not the network, so those two do not write to one file.
      for (size_t job = next++; job < jobs; job = next++)
        parallel[job] =
            runNetwork(networks[job % networks.size()], tempPath("parallel_" + std::to_string(job) + ".rpt"));
    });
  // The lambdas hold references to locals of this test, and the results are read next, so all
  // threads must have ended here.
  for (std::thread& t : threads) t.join();
  for (size_t job = 0; job < jobs; ++job) {
    const RunResult& expected = serial[job % networks.size()];
    if (expected.values[1] < 100) {  // a network that opened ran periods
      EXPECT_GT(expected.values.size(), 12u) << networks[job % networks.size()];
    }
    // Comparing with == inside EXPECT_TRUE keeps a failure message down to the network and the
    // job, rather than a dump of the whole result.
    EXPECT_TRUE(parallel[job] == expected) << networks[job % networks.size()] << " (job " << job << ")";
  }
}

// ---- Error codes -----------------------------------------------------------

// Every function that takes a project, with harmless arguments.
struct HandleCall {
  // Printed when a check fails, and compared by text in CallsBeforeOpenReturn102 to leave out two
  // entries, so it must match the function called.
  const char* name;
  std::function<int(EN_Project)> call;
};

std::vector<HandleCall> handleCalls() {
  // Static storage lets the lambdas use these without a capture and keeps them alive after the
  // function returns. All entries share them as scratch outputs, so the calls must not run on
  // several threads at once.
  static int i;
  static long l;
  static double d, x[2] = {1.0, 1.0}, y[2] = {1.0, 1.0};
  static char s[TK_MAX_ID + 1];
  return {
      {"EN_close", [](EN_Project p) { return EN_close(p); }},
      {"EN_writeline", [](EN_Project p) { return EN_writeline(p, "line"); }},
      {"EN_report", [](EN_Project p) { return EN_report(p); }},
      {"EN_getcount", [](EN_Project p) { return EN_getcount(p, EN_NODECOUNT, &i); }},
      {"EN_getflowunits", [](EN_Project p) { return EN_getflowunits(p, &i); }},
      {"EN_getqualtype", [](EN_Project p) { return EN_getqualtype(p, &i, &i); }},
      {"EN_setqualtype", [](EN_Project p) { return EN_setqualtype(p, EN_AGE, "", "", ""); }},
      {"EN_getnodeindex", [](EN_Project p) { return EN_getnodeindex(p, "J1", &i); }},
      {"EN_getnodeid", [](EN_Project p) { return EN_getnodeid(p, 1, s); }},
      {"EN_getnodetype", [](EN_Project p) { return EN_getnodetype(p, 1, &i); }},
      {"EN_getnodevalue", [](EN_Project p) { return EN_getnodevalue(p, 1, EN_PRESSURE, &d); }},
      {"EN_setnodevalue", [](EN_Project p) { return EN_setnodevalue(p, 1, EN_ELEVATION, 1.0); }},
      {"EN_getnumdemands", [](EN_Project p) { return EN_getnumdemands(p, 1, &i); }},
      {"EN_getbasedemand", [](EN_Project p) { return EN_getbasedemand(p, 1, 1, &d); }},
      {"EN_setbasedemand", [](EN_Project p) { return EN_setbasedemand(p, 1, 1, 1.0); }},
      {"EN_getdemandpattern", [](EN_Project p) { return EN_getdemandpattern(p, 1, 1, &i); }},
      {"EN_getlinkindex", [](EN_Project p) { return EN_getlinkindex(p, "P1", &i); }},
      {"EN_getlinkid", [](EN_Project p) { return EN_getlinkid(p, 1, s); }},
      {"EN_getlinktype", [](EN_Project p) { return EN_getlinktype(p, 1, &i); }},
      {"EN_getlinknodes", [](EN_Project p) { return EN_getlinknodes(p, 1, &i, &i); }},
      {"EN_getlinkvalue", [](EN_Project p) { return EN_getlinkvalue(p, 1, EN_FLOW, &d); }},
      {"EN_setlinkvalue", [](EN_Project p) { return EN_setlinkvalue(p, 1, EN_ROUGHNESS, 100.0); }},
      {"EN_getpumptype", [](EN_Project p) { return EN_getpumptype(p, 1, &i); }},
      {"EN_getheadcurveindex", [](EN_Project p) { return EN_getheadcurveindex(p, 1, &i); }},
      {"EN_gettimeparam", [](EN_Project p) { return EN_gettimeparam(p, EN_DURATION, &l); }},
      {"EN_settimeparam", [](EN_Project p) { return EN_settimeparam(p, EN_DURATION, 3600); }},
      {"EN_getoption", [](EN_Project p) { return EN_getoption(p, EN_TRIALS, &d); }},
      {"EN_setoption", [](EN_Project p) { return EN_setoption(p, EN_TRIALS, 40.0); }},
      {"EN_addpattern", [](EN_Project p) { return EN_addpattern(p, "New"); }},
      {"EN_getpatternindex", [](EN_Project p) { return EN_getpatternindex(p, "New", &i); }},
      {"EN_getpatternid", [](EN_Project p) { return EN_getpatternid(p, 1, s); }},
      {"EN_getpatternlen", [](EN_Project p) { return EN_getpatternlen(p, 1, &i); }},
      {"EN_getpatternvalue", [](EN_Project p) { return EN_getpatternvalue(p, 1, 1, &d); }},
      {"EN_setpatternvalue", [](EN_Project p) { return EN_setpatternvalue(p, 1, 1, 1.0); }},
      {"EN_setpattern", [](EN_Project p) { return EN_setpattern(p, 1, x, 2); }},
      {"EN_getaveragepatternvalue", [](EN_Project p) { return EN_getaveragepatternvalue(p, 1, &d); }},
      {"EN_addcurve", [](EN_Project p) { return EN_addcurve(p, "New"); }},
      {"EN_getcurveindex", [](EN_Project p) { return EN_getcurveindex(p, "New", &i); }},
      {"EN_getcurveid", [](EN_Project p) { return EN_getcurveid(p, 1, s); }},
      {"EN_getcurvelen", [](EN_Project p) { return EN_getcurvelen(p, 1, &i); }},
      {"EN_getcurvevalue", [](EN_Project p) { return EN_getcurvevalue(p, 1, 1, &d, &d); }},
      {"EN_setcurvevalue", [](EN_Project p) { return EN_setcurvevalue(p, 1, 1, 1.0, 1.0); }},
      {"EN_setcurve", [](EN_Project p) { return EN_setcurve(p, 1, x, y, 2); }},
      {"EN_getcontrol", [](EN_Project p) { return EN_getcontrol(p, 1, &i, &i, &d, &i, &d); }},
      {"EN_setcontrol", [](EN_Project p) { return EN_setcontrol(p, 1, EN_TIMER, 1, 0.0, 0, 3600.0); }},
      {"EN_getcontrolenabled", [](EN_Project p) { return EN_getcontrolenabled(p, 1, &i); }},
      {"EN_setcontrolenabled", [](EN_Project p) { return EN_setcontrolenabled(p, 1, 0); }},
      {"EN_getrule", [](EN_Project p) { return EN_getrule(p, 1, &i, &i, &i, &d); }},
      {"EN_getruleID", [](EN_Project p) { return EN_getruleID(p, 1, s); }},
      {"EN_getpremise", [](EN_Project p) { return EN_getpremise(p, 1, 1, &i, &i, &i, &i, &i, &i, &d); }},
      {"EN_getthenaction", [](EN_Project p) { return EN_getthenaction(p, 1, 1, &i, &i, &d); }},
      {"EN_getelseaction", [](EN_Project p) { return EN_getelseaction(p, 1, 1, &i, &i, &d); }},
      {"EN_getruleenabled", [](EN_Project p) { return EN_getruleenabled(p, 1, &i); }},
      {"EN_setruleenabled", [](EN_Project p) { return EN_setruleenabled(p, 1, 0); }},
      {"EN_solveH", [](EN_Project p) { return EN_solveH(p); }},
      {"EN_saveH", [](EN_Project p) { return EN_saveH(p); }},
      {"EN_openH", [](EN_Project p) { return EN_openH(p); }},
      {"EN_initH", [](EN_Project p) { return EN_initH(p, EN_NOSAVE); }},
      {"EN_runH", [](EN_Project p) { return EN_runH(p, &l); }},
      {"EN_nextH", [](EN_Project p) { return EN_nextH(p, &l); }},
      {"EN_closeH", [](EN_Project p) { return EN_closeH(p); }},
      {"EN_solveQ", [](EN_Project p) { return EN_solveQ(p); }},
      {"EN_openQ", [](EN_Project p) { return EN_openQ(p); }},
      {"EN_initQ", [](EN_Project p) { return EN_initQ(p, EN_NOSAVE); }},
      {"EN_runQ", [](EN_Project p) { return EN_runQ(p, &l); }},
      {"EN_nextQ", [](EN_Project p) { return EN_nextQ(p, &l); }},
      {"EN_stepQ", [](EN_Project p) { return EN_stepQ(p, &l); }},
      {"EN_closeQ", [](EN_Project p) { return EN_closeQ(p); }},
      {"EN_open", [](EN_Project p) { return EN_open(p, fixture("api/static_us.inp").c_str(), "", ""); }},
  };
}

TEST(ProjectErrors, NullAndDeletedHandlesReturnCodes) {
  EN_Project deleted = nullptr;
  ASSERT_EQ(EN_createproject(&deleted), 0);
  // A network is loaded before the delete, so the 102 expected below comes from the deletion and
  // not from a project that was still empty.
  ASSERT_EQ(EN_open(deleted, fixture("api/static_us.inp").c_str(), "", ""), 0);
  ASSERT_EQ(EN_deleteproject(deleted), 0);
  // The cast gives both list elements the type EN_Project, which the braced list needs to deduce
  // its own type.
  for (EN_Project ph : {static_cast<EN_Project>(nullptr), deleted})
    for (const HandleCall& c : handleCalls())
      EXPECT_EQ(c.call(ph), 102) << c.name << (ph ? " (deleted project)" : " (null handle)");
  // Creating and deleting report a bad argument with -1, unlike the 102 of the calls in the table.
  // A second delete of the same handle is also answered this way.
  EXPECT_EQ(EN_deleteproject(nullptr), -1);
  EXPECT_EQ(EN_deleteproject(deleted), -1);
  EXPECT_EQ(EN_createproject(nullptr), -1);
  // The functions without a project work without one.
  int version = 0;
  EXPECT_EQ(EN_getversion(&version), 0);
  EXPECT_EQ(version, 20305);
  char text[256];
  // The buffer size is passed along with the buffer. Just the presence of a message is checked,
  // not its wording.
  EXPECT_EQ(EN_geterror(102, text, sizeof text), 0);
  EXPECT_NE(std::strlen(text), 0u);
}

// A deleted project's handle stays an error while many projects are made
// and deleted after it (their records are not its record).
TEST(ProjectErrors, DeletedHandleOutlivesLaterProjects) {
  EN_Project deleted = nullptr;
  ASSERT_EQ(EN_createproject(&deleted), 0);
  ASSERT_EQ(EN_deleteproject(deleted), 0);
  for (int k = 0; k < 1000; ++k) {
    EN_Project ph = nullptr;
    ASSERT_EQ(EN_createproject(&ph), 0);
    // Handle values must not be reused: if a new project got the old value, the stale handle would
    // silently reach that project.
    ASSERT_NE(ph, deleted);
    // The new project needs a network for the next check to mean anything. An empty project also
    // answers 102, whereas a stale handle that reached this one would return 0 and a node count.
    ASSERT_EQ(EN_open(ph, fixture("api/static_us.inp").c_str(), "", ""), 0);
    int nodes = 0;
    ASSERT_EQ(EN_getcount(deleted, EN_NODECOUNT, &nodes), 102);
    ASSERT_EQ(EN_deleteproject(ph), 0);
  }
}

// A new project holds no network: every call but EN_close (which closes
// nothing) and EN_open returns 102 until EN_open succeeds; after EN_close,
// again. The default project is not touched.
TEST(ProjectErrors, CallsBeforeOpenReturn102) {
  ProjectHandle project;
  ASSERT_EQ(project.code, 0);
  ASSERT_NE(project.ph, nullptr);
  // With a network open in the default project, a handle call that wrongly fell through to it
  // could succeed instead of returning 102.
  ASSERT_EQ(ENopen(fixture("api/static_us.inp").c_str(), "", ""), 0);
  // Round 0 tests a project that has never held a network, round 1 the same project after it was
  // opened and closed.
  for (int round = 0; round < 2; ++round) {
    for (const HandleCall& c : handleCalls()) {
      const std::string name = c.name;
      // EN_close succeeds on an empty project, and EN_open would load a network and change what
      // the remaining calls return. Both are checked after the loop.
      if (name == "EN_close" || name == "EN_open") continue;
      EXPECT_EQ(c.call(project.ph), 102) << name << " (round " << round << ")";
    }
    EXPECT_EQ(EN_close(project.ph), 0);
    // Opening now also shows that the long series of refused calls left the project usable.
    ASSERT_EQ(EN_open(project.ph, fixture("api/static_us.inp").c_str(), "", ""), 0);
    int nodes = 0;
    EXPECT_EQ(EN_getcount(project.ph, EN_NODECOUNT, &nodes), 0);
    EXPECT_GT(nodes, 0);
    EXPECT_EQ(EN_close(project.ph), 0);
  }
  int nodes = 0;
  EXPECT_EQ(ENgetcount(EN_NODECOUNT, &nodes), 0);  // the default project stayed open
  EXPECT_GT(nodes, 0);
  // The default project is shared by the whole test program, so it is closed again for whichever
  // test opens it next.
  ENclose();
}

}  // namespace
