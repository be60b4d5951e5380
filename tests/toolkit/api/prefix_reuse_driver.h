// The driver of the prefix-reuse tests: a sequence of runs in one project
// as an analysis makes them, everything each run shows kept as bytes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "report_text.h"
#include "toolkit/api/api_common.h"
#include "toolkit/hydraulics/prefix_reuse.h"
#include "toolkit/include/toolkit_api.h"
#include "tests/scratch_folder.h"

namespace prefix_test {

namespace fs = std::filesystem;

// Everything a run showed, as bytes.
struct Trace {
  std::string bytes;
  void add(const void* p, size_t n) { bytes.append(static_cast<const char*>(p), n); }
  void add(int v) { add(&v, sizeof v); }
  void add(long v) { add(&v, sizeof v); }
  void add(double v) { add(&v, sizeof v); }
};

// What is changed, and when, in a run.
enum class Change { None, LinkStatus, LinkSetting, BaseDemand, PumpPattern, ControlSetting, RuleEnable };

struct RunPlan {
  Change change = Change::None;
  int period = 0;            // index of the period whose ENrunH precedes the change
  bool afterNext = false;    // the change follows that period's ENnextH instead
  int initFlag = EN_NOSAVE;
  bool quality = false;      // a quality run over the saved hydraulics follows
};

struct Network {
  std::string path;
  long durationSec = -1;  // as the file says when negative
};

// The first element of a kind (1-based index), 0 when the network has none.
inline int firstLink(EN_Project ph, int type) {
  int n = 0;
  EN_getcount(ph, EN_LINKCOUNT, &n);
  for (int i = 1; i <= n; ++i) {
    int t = -1;
    EN_getlinktype(ph, i, &t);
    if (t == type || (type == EN_PIPE && t == EN_CVPIPE)) return i;
  }
  return 0;
}

inline int firstDemandNode(EN_Project ph) {
  int n = 0;
  EN_getcount(ph, EN_NODECOUNT, &n);
  for (int i = 1; i <= n; ++i) {
    double d = 0.0;
    if (EN_getnodevalue(ph, i, EN_BASEDEMAND, &d) == 0 && d > 0.0) return i;
  }
  return n > 0 ? 1 : 0;
}

// Applies the plan's change; its code goes into the trace.
inline void applyChange(EN_Project ph, Change change, Trace& t) {
  int code = -1;
  switch (change) {
    case Change::None: return;
    case Change::LinkStatus: {
      const int link = firstLink(ph, EN_PIPE) ? firstLink(ph, EN_PIPE) : 1;
      code = EN_setlinkvalue(ph, link, EN_STATUS, EN_CLOSED);
      break;
    }
    case Change::LinkSetting: {
      const int pump = firstLink(ph, EN_PUMP);
      code = pump ? EN_setlinkvalue(ph, pump, EN_SETTING, 0.8) : EN_setlinkvalue(ph, 1, EN_SETTING, 40.0);
      break;
    }
    case Change::BaseDemand: {
      const int node = firstDemandNode(ph);
      double d = 0.0;
      EN_getnodevalue(ph, node, EN_BASEDEMAND, &d);
      code = EN_setnodevalue(ph, node, EN_BASEDEMAND, 3.0 * d + 1.0);
      break;
    }
    case Change::PumpPattern: {
      const int pump = firstLink(ph, EN_PUMP);
      int patterns = 0;
      EN_getcount(ph, EN_PATCOUNT, &patterns);
      code = EN_setlinkvalue(ph, pump ? pump : 1, EN_LINKPATTERN, patterns > 0 ? 1.0 : 0.0);
      break;
    }
    case Change::ControlSetting: {
      int type = 0, link = 0, node = 0;
      double setting = 0.0, level = 0.0;
      code = EN_getcontrol(ph, 1, &type, &link, &setting, &node, &level);
      if (code == 0) code = EN_setcontrol(ph, 1, type, link, setting > 0.0 ? 0.0 : 1.0, node, level);
      break;
    }
    case Change::RuleEnable: code = EN_setruleenabled(ph, 1, 0); break;
  }
  t.add(code);
}

// The values the getters give now: every node and link property, every
// time parameter.
inline void readValues(EN_Project ph, Trace& t) {
  int nodes = 0, links = 0;
  EN_getcount(ph, EN_NODECOUNT, &nodes);
  EN_getcount(ph, EN_LINKCOUNT, &links);
  for (int i = 1; i <= nodes; ++i)
    for (int prop = EN_ELEVATION; prop <= EN_FULLDEMAND; ++prop) {
      double v = 0.0;
      t.add(EN_getnodevalue(ph, i, prop, &v));
      t.add(v);
    }
  for (int k = 1; k <= links; ++k)
    for (int prop = EN_DIAMETER; prop <= EN_VALVE_TYPE; ++prop) {
      double v = 0.0;
      t.add(EN_getlinkvalue(ph, k, prop, &v));
      t.add(v);
    }
  for (int param = EN_DURATION; param <= EN_NEXTEVENTTANK; ++param) {
    long v = 0;
    t.add(EN_gettimeparam(ph, param, &v));
    t.add(v);
  }
}

// One run of the plan in `ph`, its report file `rpt`.
inline void drive(EN_Project ph, const Network& net, const RunPlan& plan, const std::string& rpt, Trace& t) {
  t.add(EN_open(ph, net.path.c_str(), rpt.c_str(), ""));
  if (net.durationSec >= 0) t.add(EN_settimeparam(ph, EN_DURATION, net.durationSec));
  t.add(EN_openH(ph));
  t.add(EN_initH(ph, plan.initFlag));
  long step = 0;
  int k = 0;
  do {
    long time = -1;
    t.add(EN_runH(ph, &time));
    t.add(time);
    readValues(ph, t);
    if (k == plan.period && !plan.afterNext) applyChange(ph, plan.change, t);
    step = -1;
    t.add(EN_nextH(ph, &step));
    t.add(step);
    if (k == plan.period && plan.afterNext) applyChange(ph, plan.change, t);
    ++k;
  } while (step > 0 && k < 2000);
  t.add(EN_closeH(ph));
  if (plan.quality) {
    t.add(EN_openQ(ph));
    t.add(EN_initQ(ph, 0));
    long qstep = 0;
    int q = 0;
    do {
      long time = -1;
      t.add(EN_runQ(ph, &time));
      t.add(time);
      int nodes = 0, links = 0;
      EN_getcount(ph, EN_NODECOUNT, &nodes);
      EN_getcount(ph, EN_LINKCOUNT, &links);
      for (int i = 1; i <= nodes; ++i) {
        double v = 0.0;
        t.add(EN_getnodevalue(ph, i, EN_QUALITY, &v));
        t.add(v);
      }
      for (int i = 1; i <= links; ++i) {
        double v = 0.0;
        t.add(EN_getlinkvalue(ph, i, EN_LINKQUAL, &v));
        t.add(v);
      }
      qstep = -1;
      t.add(EN_nextQ(ph, &qstep));
      t.add(qstep);
    } while (qstep > 0 && ++q < 20000);
    t.add(EN_closeQ(ph));
  }
  t.add(EN_close(ph));
  t.bytes += reportWithoutDates(rpt);
}

// The periods of the baseline run (to place the changes).
inline int periodCount(const Network& net, const std::string& rpt) {
  EN_Project ph = nullptr;
  EN_createproject(&ph);
  int n = 0;
  if (EN_open(ph, net.path.c_str(), rpt.c_str(), "") == 0) {
    if (net.durationSec >= 0) EN_settimeparam(ph, EN_DURATION, net.durationSec);
    if (EN_openH(ph) == 0 && EN_initH(ph, 0) == 0) {
      long step = 0, time = 0;
      do {
        EN_runH(ph, &time);
        EN_nextH(ph, &step);
        ++n;
      } while (step > 0 && n < 2000);
    }
  }
  EN_deleteproject(ph);
  return n;
}

inline std::vector<RunPlan> plansFor(int periods) {
  std::vector<RunPlan> plans;
  plans.push_back({});  // the baseline
  const int last = std::max(0, periods - 1);
  std::vector<int> at = {0, 1, periods / 2, last};
  at.erase(std::unique(at.begin(), at.end()), at.end());
  for (Change c : {Change::LinkStatus, Change::LinkSetting, Change::BaseDemand, Change::PumpPattern,
                   Change::ControlSetting, Change::RuleEnable})
    for (int k : at) plans.push_back({c, k, false, EN_NOSAVE, false});
  plans.push_back({Change::LinkStatus, periods / 2, true, EN_NOSAVE, false});  // after ENnextH
  // A changed run made again follows its record through the change; one
  // with another change at the same place (the same setter with other
  // arguments included) takes the record over from there.
  for (Change c : {Change::LinkStatus, Change::BaseDemand, Change::ControlSetting}) {
    plans.push_back({c, periods / 2, false, EN_NOSAVE, false});
    plans.push_back({c, periods / 2, false, EN_NOSAVE, false});
  }
  plans.push_back({Change::LinkStatus, periods / 2, false, EN_NOSAVE, false});
  plans.push_back({Change::PumpPattern, periods / 2, false, EN_NOSAVE, false});
  plans.push_back({Change::LinkStatus, periods / 2, false, EN_NOSAVE, false});
  plans.push_back({});  // the baseline again, all of it followed
  plans.push_back({Change::None, 0, false, EN_SAVE, true});
  plans.push_back({Change::None, 0, false, EN_SAVE, true});
  plans.push_back({Change::BaseDemand, periods / 2, false, EN_SAVE, true});
  plans.push_back({Change::None, 0, false, EN_SAVE_AND_INIT, false});
  plans.push_back({Change::None, 0, false, EN_SAVE_AND_INIT, false});
  return plans;
}

// All plans in one project; one trace per plan. The count of steps taken
// from records goes to *followed. `tag` names the report files.
inline std::vector<std::string> driveSequence(const Network& net, const std::vector<RunPlan>& plans,
                                              const std::string& tag, long* followed) {
  EN_Project ph = nullptr;
  EXPECT_EQ(EN_createproject(&ph), 0);
  std::vector<std::string> traces;
  const std::string stem = fs::path(net.path).stem().string();
  for (size_t i = 0; i < plans.size(); ++i) {
    Trace t;
    const std::string rpt =
        (fs::path(velmo_test::scratchDir()) / ("prefix_" + stem + "_" + tag + std::to_string(i) + ".rpt")).string();
    drive(ph, net, plans[i], rpt, t);
    traces.push_back(t.bytes);
  }
  *followed = engine::followedSteps(*ph->project);
  EN_deleteproject(ph);
  return traces;
}

// The same with reuse as `reuse` says (1 on, 0 off).
inline std::vector<std::string> driveAll(const Network& net, const std::vector<RunPlan>& plans, int reuse,
                                         const std::string& tag, long* followed) {
  engine::overridePrefixReuse(reuse);
  std::vector<std::string> traces = driveSequence(net, plans, tag, followed);
  engine::overridePrefixReuse(-1);
  return traces;
}

inline void expectIdentical(const Network& net) {
  const std::string stem = fs::path(net.path).stem().string();
  const int periods = periodCount(net, (fs::path(velmo_test::scratchDir()) / ("prefix_" + stem + "_count.rpt")).string());
  const std::vector<RunPlan> plans = plansFor(periods);
  long followedOn = 0, followedOff = 0;
  const std::vector<std::string> on = driveAll(net, plans, 1, "on", &followedOn);
  const std::vector<std::string> off = driveAll(net, plans, 0, "off", &followedOff);
  ASSERT_EQ(on.size(), off.size());
  for (size_t i = 0; i < on.size(); ++i)
    EXPECT_TRUE(on[i] == off[i]) << net.path << ": run " << i << " differs with reuse on (change "
                                 << static_cast<int>(plans[i].change) << " at period " << plans[i].period << ")";
  EXPECT_EQ(followedOff, 0);
  // A network that opens and runs has its baseline taken from the record
  // at least in the repeated baseline run.
  if (periods > 0 && on[0].size() > 64) {
    EXPECT_GE(followedOn, 2L * periods) << net.path;
  }
}

}  // namespace prefix_test
