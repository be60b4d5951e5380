// The hydraulic status log written to the report when [REPORT] STATUS asks
// for it: control and rule actions, the trials of each period, and the
// changes of tank and link states, worded as EPANET's status report.
#include <cmath>
#include <cstdio>
#include <string>

#include "toolkit/hydraulics/solver_workspace.h"
#include "toolkit/report/report.h"

namespace engine {
namespace hydraulics {
namespace {

std::string clock10(long t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%10s", formatClock(t).c_str());
  return buf;
}

const char* nodeTypeWord(NodeType t) {
  switch (t) {
    case NodeType::Junction: return "Junction";
    case NodeType::Reservoir: return "Reservoir";
    case NodeType::Tank: return "Tank";
  }
  return "Node";
}

// A pump that cannot deliver its head is reported as temporarily closed.
const char* logWord(SolverLinkStatus s) {
  return s == SolverLinkStatus::XHead ? statusWord(SolverLinkStatus::TempClosed) : statusWord(s);
}

SolverLinkStatus tankState(const Context& c, const Tank& tank) {
  const double q = c.st.demand[tank.node];
  if (std::fabs(q) < 0.001) return SolverLinkStatus::Closed;
  return q > 0.0 ? SolverLinkStatus::Filling : SolverLinkStatus::Emptying;
}

}  // namespace

void writeStatusHeader(Context& c) {
  auto& ws = c.ws;
  ws.loggedLinkStatus = c.st.status;
  ws.loggedTankStatus.assign(c.net.tanks.size(), SolverLinkStatus::TempClosed);
  if (!c.net.options.statusReport) return;
  writeStatusLine(c, " ");
  writeStatusLine(c, "Hydraulic Status:");
  writeStatusLine(c, std::string(71, '-'));
}

void logControlAction(Context& c, const Control& control) {
  if (!c.net.options.statusReport) return;
  const Link& link = c.net.links[control.link];
  std::string text = clock10(c.st.time) + ": " + linkTypeWord(link.type) + " " + link.id + " changed by ";
  if (control.type == ControlType::LowLevel || control.type == ControlType::HighLevel) {
    const Node& node = c.net.nodes[control.node];
    text += std::string(nodeTypeWord(node.type)) + " " + node.id + " control";
  } else {
    text += "timer control";
  }
  writeStatusLine(c, text);
}

void logRuleAction(Context& c, int k, const std::string& ruleId) {
  if (!c.net.options.statusReport) return;
  const Link& link = c.net.links[k];
  writeStatusLine(c, clock10(c.st.time) + ": " + linkTypeWord(link.type) + " " + link.id + " changed by rule " + ruleId);
}

void logPeriodStatus(Context& c, int trials, double relativeError) {
  if (!c.net.options.statusReport) return;
  auto& ws = c.ws;
  const std::string when = clock10(c.st.time);
  char buf[160];
  if (relativeError <= c.net.options.accuracy) {
    std::snprintf(buf, sizeof buf, ": Balanced after %d trials", trials);
  } else {
    std::snprintf(buf, sizeof buf, ": Unbalanced after %d trials (flow change = %.6f)", trials, relativeError);
  }
  writeStatusLine(c, when + buf);
  if (ws.loggedTankStatus.size() != c.net.tanks.size()) ws.loggedTankStatus.assign(c.net.tanks.size(), SolverLinkStatus::TempClosed);
  for (size_t t = 0; t < c.net.tanks.size(); ++t) {
    const Tank& tank = c.net.tanks[t];
    const SolverLinkStatus s = tankState(c, tank);
    if (s == ws.loggedTankStatus[t]) continue;
    ws.loggedTankStatus[t] = s;
    const Node& node = c.net.nodes[tank.node];
    if (tank.isReservoir) {
      writeStatusLine(c, when + ": Reservoir " + node.id + " is " + statusWord(s));
    } else {
      std::snprintf(buf, sizeof buf, " at %.2f %s", (c.st.head[tank.node] - node.elevationFt) * ws.units.length,
                    ws.units.si ? "m" : "ft");
      writeStatusLine(c, when + ": Tank " + node.id + " is " + statusWord(s) + buf);
    }
  }
  if (ws.loggedLinkStatus.size() != c.st.status.size()) ws.loggedLinkStatus = c.st.status;
  for (size_t k = 0; k < c.st.status.size(); ++k) {
    const SolverLinkStatus s = c.st.status[k];
    if (s == ws.loggedLinkStatus[k]) continue;
    const Link& link = c.net.links[k];
    std::string text = when + ": " + linkTypeWord(link.type) + " " + link.id + " ";
    if (c.st.time == 0) text += logWord(s);
    else text += std::string("changed from ") + logWord(ws.loggedLinkStatus[k]) + " to " + logWord(s);
    writeStatusLine(c, text);
    ws.loggedLinkStatus[k] = s;
  }
  writeStatusLine(c, " ");
}

}  // namespace hydraulics
}  // namespace engine
