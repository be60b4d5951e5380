// Failed links held for their window, on our engine, with the stress
// fixtures: a pump with a speed pattern, a pipe that two controls open, a
// pipe that a rule opens. The failure shows in the metrics for the whole
// window, the window's end gives back the unstressed network, and the
// held-closed values are those of the reference simulator (epanet-js gives
// J1 3.221 m at hour 7 with the pump held closed, 7.469 m with the pipe
// held closed against its controls or its rule;
// tests/reference/failure_hold_check.mjs).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "interface/velmocode.h"
#include "preparation/network_inventory.h"
#include "simulation/scenario_simulation.h"
#include "simulation/scenario_trace.h"
#include "toolkit_test.h"

namespace {

constexpr int kHours = 24, kFailStart = 6, kFailDur = 12;
constexpr float kRequired = 20.0f;

std::string fixture(const char* name) { return std::string(VELMO_STRESS_FIXTURES) + "/" + name; }

class HoldOnEngine : public velmo_test::ToolkitTest {
 protected:
  HoldOnEngine() : ToolkitTest(VELMO_ENGINE_LIBRARY) {}

  // The single-failure analysis; the values of one result file, row 0 the
  // unstressed network.
  std::vector<double> analyse(const std::string& network, int stressMode, const char* file) {
    EXPECT_EQ(Velmo_RunSingle(stressMode, 1, network.c_str(), folder().c_str(),
                              reportFile().c_str(), kHours, kRequired, kFailStart, kFailDur,
                              0.1f, 50.0f, 100),
              0);
    std::istringstream in(velmo_test_read(file));
    std::vector<double> values;
    for (double v; in >> v;) values.push_back(v);
    return values;
  }
  std::string velmo_test_read(const char* name) {
    std::ifstream in(file(name));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // The scenario-run pressures of node 1 (J1) per period with the first
  // element of the mode failed (failed = false: the unstressed network).
  std::vector<float> j1Pressures(const std::string& network, int stressMode, bool failed) {
    velmo::ToolkitBinding tk;
    EXPECT_EQ(velmo::bindToolkit(tk, velmo::ToolkitSet::Analysis, true), velmo::BindResult::Bound);
    float limPressure = kRequired;
    velmo::NetworkInventory inv;
    EXPECT_TRUE(velmo::prepareNetwork(tk, network.c_str(), reportFile().c_str(), folder().c_str(),
                                      kHours, false, nullptr, limPressure, inv));
    const std::string report = reportFile();
    velmo::ScenarioInputs in;
    in.networkFile = network.c_str();
    in.reportFile = report.c_str();
    in.simDuration = kHours;
    in.stressMode = stressMode;
    in.systemFailStart = kFailStart;
    in.systemFailDur = kFailDur;
    in.inventory = &inv;
    in.controls = velmo::buildControlLists(inv);
    velmo::ScenarioTrace trace;
    velmo::allocateScenarioTrace(trace, 2 * (kHours + 1), inv.nodeCount);
    std::vector<int> flags(static_cast<std::size_t>(velmo::stressElementCount(inv, stressMode)), 0);
    flags[0] = failed ? 1 : 0;
    EXPECT_TRUE(velmo::simulateScenario(tk, in, flags.data(), trace));
    std::vector<float> j1;
    for (int k = 0; k < trace.stepCount; ++k) j1.push_back(velmo::traceRow(trace.scenarioPressure, trace, k)[0]);
    velmo::releaseScenarioTrace(trace);
    velmo::releaseToolkit(tk);
    return j1;
  }

  // Held closed at hours 7 to 18 (the change of hour 6 shows from hour 7
  // on) with J1 at the reference value, the unstressed pressures before and
  // after.
  void expectHeldForTheWindow(const std::string& network, int stressMode, float heldJ1) {
    const std::vector<float> base = j1Pressures(network, stressMode, false);
    const std::vector<float> stressed = j1Pressures(network, stressMode, true);
    ASSERT_EQ(base.size(), static_cast<std::size_t>(kHours + 1));
    ASSERT_EQ(stressed.size(), base.size());
    for (int h = 0; h <= kHours; ++h) {
      const bool held = h > kFailStart && h <= kFailStart + kFailDur;
      if (held) EXPECT_LT(stressed[h], kRequired) << "hour " << h;
      else EXPECT_NEAR(stressed[h], base[h], 1e-3f) << "hour " << h;
    }
    EXPECT_NEAR(stressed[7], heldJ1, 0.01f);
  }
};

TEST_F(HoldOnEngine, PumpWithASpeedPatternStaysFailed) {
  const std::string network = fixture("pump_speed_pattern.inp");
  const std::vector<double> duration = analyse(network, 2, "FailureDur_pressure.txt");
  ASSERT_EQ(duration.size(), 2u);
  EXPECT_EQ(duration[0], 0.0);
  EXPECT_EQ(duration[1], 3600.0 * kFailDur);
  EXPECT_TRUE(messages_.empty()) << messages_[0];
  expectHeldForTheWindow(network, 2, 3.221f);
}

TEST_F(HoldOnEngine, PipeThatControlsOpenStaysFailed) {
  const std::string network = fixture("pipe_open_controls.inp");
  const std::vector<double> duration = analyse(network, 1, "FailureDur_pressure.txt");
  ASSERT_EQ(duration.size(), 4u);
  EXPECT_EQ(duration[0], 0.0);
  EXPECT_EQ(duration[1], 3600.0 * kFailDur);  // P1
  EXPECT_TRUE(messages_.empty()) << messages_[0];
  expectHeldForTheWindow(network, 1, 7.469f);
}

// The rule that reopens the pipe at hour 8 is switched off for the window
// (ENsetruleenabled) and back on at its end, without a warning.
TEST_F(HoldOnEngine, PipeThatARuleOpensStaysFailed) {
  const std::string network = fixture("pipe_open_rule.inp");
  const std::vector<double> duration = analyse(network, 1, "FailureDur_pressure.txt");
  ASSERT_EQ(duration.size(), 4u);
  EXPECT_EQ(duration[0], 0.0);
  EXPECT_EQ(duration[1], 3600.0 * kFailDur);  // P1
  EXPECT_TRUE(messages_.empty()) << messages_[0];
  expectHeldForTheWindow(network, 1, 7.469f);
}

}  // namespace
