// The hydraulic status log written to the report when [REPORT] STATUS asks
// for it: control and rule actions, the trials of each period, and the
// changes of tank and link states, worded as EPANET's status report.
#include <algorithm>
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

SolverLinkStatus tankState(const Context& c, const Tank& tank) {
  const double q = c.st.demand[tank.node];
  if (std::fabs(q) < 0.001) return SolverLinkStatus::Closed;
  if (q < 0.0) return SolverLinkStatus::Emptying;
  // A tank taking water in with its head within 0.001 ft of its top is
  // reported overflowing, as EPANET words it.
  if (!tank.isReservoir && tank.areaFt2 > 0.0 && std::fabs(c.st.head[tank.node] - tank.maxHeadFt) < 0.001)
    return SolverLinkStatus::Overflowing;
  return SolverLinkStatus::Filling;
}

}  // namespace

void writeStatusHeader(Context& c) {
  auto& ws = c.ws;
  ws.balanceSum = FlowBalance{};
  ws.balanceLast = FlowBalance{};
  ws.balanceSeconds = 0.0;
  ws.balanceWritten = false;
  ws.loggedLinkStatus = c.st.status;
  ws.loggedTankStatus.assign(c.net.tanks.size(), SolverLinkStatus::TempClosed);
  if (!c.net.options.statusReport) return;
  // Right after "Analysis begun", whose date ends its own line, this
  // follows a blank line, as in EPANET's reports.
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
  if (ws.illConditionedNode >= 0) {
    std::snprintf(buf, sizeof buf, ": System ill-conditioned at node %s", c.net.nodes[ws.illConditionedNode].id.c_str());
  } else if (relativeError <= c.net.options.accuracy) {
    std::snprintf(buf, sizeof buf, ": Balanced after %d trials", trials);
  } else {
    std::snprintf(buf, sizeof buf, ": Unbalanced after %d trials (flow change = %.6f)", trials, relativeError);
  }
  writeStatusLine(c, when + buf);
  if (c.net.options.demandModel == DemandModel::Pda) {
    // Pressure-driven demands short of their full value by more than the
    // flow tolerance, as EPANET tallies them: the nodes, and the share of
    // their full demand they did not receive.
    int deficient = 0;
    double shortfall = 0.0, full = 0.0;
    for (size_t i = 0; i < c.net.nodes.size(); ++i) {
      if (c.ws.unknown[i] < 0 || c.st.fullDemand[i] <= 0.0) continue;
      const double missing = c.st.fullDemand[i] - c.ws.consumerFlow[i];
      if (missing <= kFlowTol) continue;
      ++deficient;
      shortfall += missing;
      full += c.st.fullDemand[i];
    }
    if (deficient > 0) {
      std::snprintf(buf, sizeof buf, deficient == 1 ? "            %d node had its demand reduced by a total of %.2f%%"
                                                    : "            %d nodes had demands reduced by a total of %.2f%%",
                    deficient, 100.0 * shortfall / full);
      writeStatusLine(c, buf);
    }
  }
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
    if (c.st.time == 0) text += statusWord(s);
    else text += std::string("changed from ") + statusWord(ws.loggedLinkStatus[k]) + " to " + statusWord(s);
    writeStatusLine(c, text);
    ws.loggedLinkStatus[k] = s;
  }
  writeStatusLine(c, " ");
}

void logBalancing(Context& c) {
  writeStatusLine(c, clock10(c.st.time) + ": Balancing the network:");
  writeStatusLine(c, "");
}

void logTrial(Context& c, int trial, double relativeError) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "            Trial %2d: relative flow change = %.6f", trial, relativeError);
  writeStatusLine(c, buf);
}

void logLargestChanges(Context& c, double headError) {
  // The largest flow change (of a link, or of an emitter or demand) and
  // head-loss error of the trial, in user units.
  const auto& ws = c.ws;
  char buf[200];
  const int nl = static_cast<int>(c.net.links.size());
  std::string where;
  if (ws.maxFlowChangeNode >= 0) where = "Node " + c.net.nodes[ws.maxFlowChangeNode].id;
  else if (ws.maxFlowChangeLink >= 0 && ws.maxFlowChangeLink < nl) where = "Link " + c.net.links[ws.maxFlowChangeLink].id;
  std::snprintf(buf, sizeof buf, "                      maximum  flow change = %.4f for %s", ws.maxFlowChange * ws.units.flow,
                where.c_str());
  writeStatusLine(c, buf);
  const int hk = ws.maxHeadErrorLink;
  std::snprintf(buf, sizeof buf, "                      maximum  head error  = %.4f for Link %s", headError * ws.units.length,
                hk >= 0 && hk < nl ? c.net.links[hk].id.c_str() : "");
  writeStatusLine(c, buf);
  writeStatusLine(c, "");
}

namespace {

// A trial's status switch names only closed, open or active.
// The three states a switch is reported between.
enum class SwitchState { Closed, Active, Open };

SwitchState switchStateOf(SolverLinkStatus s) {
  if (s <= SolverLinkStatus::Closed) return SwitchState::Closed;
  if (s == SolverLinkStatus::Active) return SwitchState::Active;
  return SwitchState::Open;
}

const char* switchWord(SwitchState s) {
  switch (s) {
    case SwitchState::Closed: return "closed";
    case SwitchState::Active: return "active";
    case SwitchState::Open: break;
  }
  return "open";
}

}  // namespace

void logSwitches(Context& c, std::vector<SolverLinkStatus>& before) {
  // Held apart from the vectors: writing a line could be any write to the
  // compiler, which would otherwise reload them for every link.
  const size_t n = std::min(c.st.status.size(), before.size());
  const SolverLinkStatus* now = c.st.status.data();
  SolverLinkStatus* was = before.data();
  for (size_t k = 0; k < n; ++k) {
    if (was[k] == now[k]) continue;  // most links, most trials
    const SwitchState from = switchStateOf(was[k]);
    const SwitchState to = switchStateOf(now[k]);
    if (from == to) continue;
    was[k] = now[k];
    const Link& link = c.net.links[k];
    writeStatusLine(c, std::string("            ") + linkTypeWord(link.type) + " " + link.id + " switched from " +
                           switchWord(from) + " to " + switchWord(to));
  }
}

void addToFlowBalance(Context& c, long dt) {
  if (!c.net.options.statusReport) return;
  const auto& st = c.st;
  const bool pda = c.net.options.demandModel == DemandModel::Pda;
  FlowBalance now;
  const int nn = static_cast<int>(c.net.nodes.size());
  for (int i = 0; i < nn; ++i) {
    const Node& node = c.net.nodes[i];
    if (node.type == NodeType::Junction) {
      // Negative demands and emitters taking water in are inflows.
      const double emitter = st.emitterFlow[i];
      const double consumer = pda ? c.ws.consumerFlow[i] : st.demand[i] - emitter;
      if (consumer < 0.0) now.inflow -= consumer;
      else now.consumer += consumer;
      if (emitter < 0.0) now.inflow -= emitter;
      else now.emitter += emitter;
      if (pda && st.fullDemand[i] > consumer) now.deficit += st.fullDemand[i] - consumer;
    } else if (node.type == NodeType::Tank) {
      now.storage += st.demand[i];
    } else if (st.demand[i] < 0.0) {
      now.inflow -= st.demand[i];  // a reservoir supplying the network
    } else {
      now.outflow += st.demand[i];
    }
  }
  now.outflow += now.consumer + now.emitter;
  c.ws.balanceLast = now;
  if (dt > 0) {
    FlowBalance& sum = c.ws.balanceSum;
    const double w = static_cast<double>(dt);
    sum.inflow += now.inflow * w;
    sum.consumer += now.consumer * w;
    sum.deficit += now.deficit * w;
    sum.emitter += now.emitter * w;
    sum.outflow += now.outflow * w;
    sum.storage += now.storage * w;
    c.ws.balanceSeconds += w;
    return;
  }
  // The run has ended: the balance over its duration (a run of one instant
  // gives that instant's flows).
  FlowBalance mean = c.ws.balanceLast;
  if (c.ws.balanceSeconds > 0.0) {
    // Over the whole duration, even when the run was halted before its end.
    const FlowBalance& sum = c.ws.balanceSum;
    const double s = std::max(c.ws.balanceSeconds, static_cast<double>(c.ws.duration));
    mean = FlowBalance{sum.inflow / s, sum.consumer / s, sum.deficit / s, sum.emitter / s, sum.outflow / s, sum.storage / s};
  }
  const double f = c.ws.units.flow;
  // Water drawn from storage counts as supply, water put into it as use.
  const double supplied = mean.inflow + std::max(-mean.storage, 0.0);
  const double used = mean.outflow + std::max(mean.storage, 0.0);
  // Nothing supplied: balanced if nothing was used either.
  const double ratio = supplied > 0.0 ? used / supplied : (used > 0.0 ? 0.0 : 1.0);
  char line[64];
  // The balance names two units its own way: a-f/d and ML/d.
  static const char* kUnits[] = {"cfs", "gpm", "mgd", "Imgd", "a-f/d", "L/s", "Lpm", "ML/d", "m3/h", "m3/d"};
  writeStatusLine(c, std::string("Hydraulic Flow Balance (") + kUnits[static_cast<int>(c.net.options.flowUnits)] + ")");
  writeStatusLine(c, std::string(32, '='));
  const struct { const char* label; double value; } rows[] = {
      {"Total Inflow:", mean.inflow * f},   {"Consumer Demand:", mean.consumer * f}, {"Demand Deficit:", mean.deficit * f},
      {"Emitter Flow:", mean.emitter * f},  {"Leakage Flow:", 0.0},                 {"Total Outflow:", mean.outflow * f},
      {"Storage Flow:", mean.storage * f},  {"Flow Ratio:", ratio}};
  for (const auto& row : rows) {
    std::snprintf(line, sizeof line, "%-16s%15.3f", row.label, row.value);
    writeStatusLine(c, line);
  }
  writeStatusLine(c, std::string(32, '='));
  endReportLine(c.project);
}

}  // namespace hydraulics
}  // namespace engine
