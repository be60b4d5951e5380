// The Global Gradient Algorithm of Todini and Pilati for one hydraulic
// period: at each trial the linearised link, emitter and demand equations
// give a symmetric system for the junction heads; the flows follow from the
// heads. Status checks of valves, check valves, pumps and links to tanks run
// during the trials; convergence is the sum of flow changes relative to the
// total flow (ACCURACY), optionally with HEADERROR and FLOWCHANGE limits.
#include <cmath>

#include "toolkit/hydraulics/solver_workspace.h"
#include "toolkit/network/engine_math.h"

namespace engine {
namespace hydraulics {
namespace {

void addLinkToMatrix(Context& c, int k, double p) {
  const int slot = c.ws.links[k].offSlot;
  if (slot >= 0) systemValues(c.ws.system)[slot] -= p;
}

// A link's terms: p on its end nodes' diagonals, -p off the diagonal, its
// flow correction to the right-hand side and, for a fixed-grade end, p times
// that head to the other end.
inline void addLinkTerms(Context& c, int k, double p, double correction) {
  const SolverLink& l = c.ws.links[k];
  SparseSystem& system = c.ws.system;
  addLinkToMatrix(c, k, p);
  if (l.fromColumn >= 0) {
    addToDiagonalAt(system, l.fromColumn, p);
    addToRhsAt(system, l.fromColumn, correction);
  } else if (l.toColumn >= 0) {
    addToRhsAt(system, l.toColumn, p * c.st.head[l.from]);
  }
  if (l.toColumn >= 0) {
    addToDiagonalAt(system, l.toColumn, p);
    addToRhsAt(system, l.toColumn, -correction);
  } else if (l.fromColumn >= 0) {
    addToRhsAt(system, l.fromColumn, p * c.st.head[l.to]);
  }
}

// Every link with a gradient adds its terms and moves its flow between its
// end nodes' net inflows.
void assembleLinks(Context& c) {
  const int nl = static_cast<int>(c.net.links.size());
  auto& ws = c.ws;
  for (int k = 0; k < nl; ++k) {
    const double p = ws.p[k];
    if (p == 0.0) continue;
    const SolverLink& l = ws.links[k];
    const double q = c.st.flow[k];
    ws.excessFlow[l.from] -= q;
    ws.excessFlow[l.to] += q;
    addLinkTerms(c, k, p, ws.y[k]);
  }
}

// The junctions with an emitter, in node order, listed once per period
// (a setter may change an emitter between periods, never within one): the
// trials' emitter loops then pass over no node records.
void listEmitters(Context& c) {
  c.ws.emitterNodes.clear();
  const int nn = static_cast<int>(c.net.nodes.size());
  for (int i = 0; i < nn; ++i)
    if (c.ws.nodeColumn[i] >= 0 && !(c.net.nodes[i].emitterCoeff <= 0.0)) c.ws.emitterNodes.push_back(i);
}

void assembleEmitters(Context& c) {
  formMissingEmitterPowers(c);
  for (const int i : c.ws.emitterNodes) {
    const int col = c.ws.nodeColumn[i];
    double hloss, hgrad;
    emitterHeadloss(c, i, hloss, hgrad);
    addToDiagonalAt(c.ws.system, col, 1.0 / hgrad);
    addToRhsAt(c.ws.system, col, (hloss + c.net.nodes[i].elevationFt) / hgrad);
    c.ws.excessFlow[i] -= c.st.emitterFlow[i];
  }
}

void pdaLimits(const Context& c, double& dp, double& n) {
  const Options& o = c.net.options;
  dp = o.requiredPressure - o.minPressure;
  if (dp < kTiny) dp = kTiny;
  n = 1.0 / o.pressureExponent;
}

void assembleDemands(Context& c) {
  if (c.net.options.demandModel != DemandModel::Pda) return;
  double dp, n;
  pdaLimits(c, dp, n);
  formMissingDemandPowers(c, n);
  const int nn = static_cast<int>(c.net.nodes.size());
  for (int i = 0; i < nn; ++i) {
    const int col = c.ws.nodeColumn[i];
    if (col < 0 || c.st.fullDemand[i] <= 0.0) continue;
    double hloss, hgrad;
    demandHeadloss(c, i, dp, n, hloss, hgrad);
    addToDiagonalAt(c.ws.system, col, 1.0 / hgrad);
    addToRhsAt(c.ws.system, col, (hloss + c.net.nodes[i].elevationFt + c.net.options.minPressure) / hgrad);
  }
}

void assembleNodes(Context& c) {
  const int nn = static_cast<int>(c.net.nodes.size());
  for (int i = 0; i < nn; ++i) {
    const int col = c.ws.nodeColumn[i];
    if (col < 0) continue;
    c.ws.excessFlow[i] -= c.ws.consumerFlow[i];
    addToRhsAt(c.ws.system, col, c.ws.excessFlow[i]);
  }
}

// An active PSV splits the network; a tiny conductance from its downstream
// node keeps the matrix of full rank when nothing else feeds that side.
// Only the downstream diagonal takes it: the upstream one holds the big
// coefficient of the fixed head. (EPANET 2.3.5's heads carry exactly this
// coupling; its active PRVs have none.)
void connectWeakly(Context& c, int k) {
  const int col2 = c.ws.links[k].toColumn;
  addLinkToMatrix(c, k, 1.0 / kBigCoeff);
  if (col2 >= 0) addToDiagonalAt(c.ws.system, col2, 1.0 / kBigCoeff);
}

// Open, closed or XPRESSURE control valve: plain valve coefficients.
void assembleInactiveValve(Context& c, int k) {
  valveHeadlossCoefficients(c, k);
  addLinkTerms(c, k, c.ws.p[k], c.ws.y[k] - c.st.flow[k]);
}

// PRV, PSV and FCV with a setting: an active PRV fixes the head downstream,
// an active PSV the head upstream, an active FCV its flow.
void assembleControlValves(Context& c) {
  auto& ws = c.ws;
  for (const Valve& valve : c.net.valves) {
    const int k = valve.link;
    if (k < 0 || c.st.setting[k] == kMissingSetting) continue;
    const SolverLink& l = ws.links[k];
    const int n1 = l.from, n2 = l.to;
    const int col1 = l.fromColumn, col2 = l.toColumn;
    const bool active = c.st.status[k] == SolverLinkStatus::Active;
    switch (l.type) {
      case LinkType::Prv:
        if (active) {
          const double hset = c.net.nodes[n2].elevationFt + c.st.setting[k];
          ws.p[k] = 0.0;
          ws.y[k] = c.st.flow[k] + ws.excessFlow[n2];
          if (col2 >= 0) {
            addToRhsAt(ws.system, col2, hset * kBigCoeff);
            addToDiagonalAt(ws.system, col2, kBigCoeff);
          }
          if (ws.excessFlow[n2] < 0.0 && col1 >= 0) addToRhsAt(ws.system, col1, ws.excessFlow[n2]);
        } else {
          assembleInactiveValve(c, k);
        }
        break;
      case LinkType::Psv:
        if (active) {
          const double hset = c.net.nodes[n1].elevationFt + c.st.setting[k];
          ws.p[k] = 0.0;
          ws.y[k] = c.st.flow[k] - ws.excessFlow[n1];
          if (col1 >= 0) {
            addToRhsAt(ws.system, col1, hset * kBigCoeff);
            addToDiagonalAt(ws.system, col1, kBigCoeff);
          }
          if (ws.excessFlow[n1] > 0.0 && col2 >= 0) addToRhsAt(ws.system, col2, ws.excessFlow[n1]);
          connectWeakly(c, k);
        } else {
          assembleInactiveValve(c, k);
        }
        break;
      case LinkType::Fcv:
        if (active) {
          const double q = c.st.setting[k];
          ws.excessFlow[n1] -= q;
          ws.excessFlow[n2] += q;
          ws.y[k] = c.st.flow[k] - q;
          if (col1 >= 0) addToRhsAt(ws.system, col1, -q);
          if (col2 >= 0) addToRhsAt(ws.system, col2, q);
          addLinkToMatrix(c, k, 1.0 / kBigCoeff);
          if (col1 >= 0) addToDiagonalAt(ws.system, col1, 1.0 / kBigCoeff);
          if (col2 >= 0) addToDiagonalAt(ws.system, col2, 1.0 / kBigCoeff);
          ws.p[k] = 1.0 / kBigCoeff;
        } else {
          assembleInactiveValve(c, k);
        }
        break;
      default: break;
    }
  }
}

void assembleSystem(Context& c) {
  clearSystem(c.ws.system);
  std::fill(c.ws.excessFlow.begin(), c.ws.excessFlow.end(), 0.0);
  assembleLinks(c);
  assembleEmitters(c);
  assembleDemands(c);
  assembleNodes(c);
  assembleControlValves(c);
}

bool isConstantPowerPump(const Context& c, int k) {
  const int pump = c.net.links[k].pump;
  return pump >= 0 && c.ws.pumps[pump].kind == PumpKind::ConstantPower;
}

// The sums of |flow| and |flow change| the convergence test compares.
struct FlowSums {
  double flow = 0.0, change = 0.0;
};

// The links' new flows, the net outflows of fixed-grade nodes they give and
// the largest change. The largest change is kept in locals through the
// loop: held in the workspace, it would be reloaded after every store of a
// flow or demand.
FlowSums updateLinkFlows(Context& c, double relax) {
  auto& st = c.st;
  auto& ws = c.ws;
  const int nl = static_cast<int>(c.net.links.size());
  FlowSums sums;
  double maxChange = 0.0;
  int maxLink = 0;
  for (int k = 0; k < nl; ++k) {
    const SolverLink& l = ws.links[k];
    const int n1 = l.from, n2 = l.to;
    const double dh = st.head[n1] - st.head[n2];
    double dq = ws.y[k] - ws.p[k] * dh;
    dq *= relax;
    // A constant-power pump's flow must stay positive.
    if (l.type == LinkType::Pump && dq > st.flow[k] && isConstantPowerPump(c, k)) dq = st.flow[k] / 2.0;
    st.flow[k] -= dq;
    sums.flow += std::fabs(st.flow[k]);
    sums.change += std::fabs(dq);
    if (st.status[k] > SolverLinkStatus::Closed) {
      if (l.fromColumn < 0) st.demand[n1] -= st.flow[k];
      if (l.toColumn < 0) st.demand[n2] += st.flow[k];
    }
    if (std::fabs(dq) > maxChange) {
      maxChange = std::fabs(dq);
      maxLink = k;
    }
  }
  ws.maxFlowChange = maxChange;
  ws.maxFlowChangeLink = maxLink;
  ws.maxFlowChangeNode = -1;
  return sums;
}

// Updates flows from the new heads; returns the relative flow change.
double updateFlows(Context& c, double relax) {
  auto& st = c.st;
  auto& ws = c.ws;
  const int nn = static_cast<int>(c.net.nodes.size());
  for (int i = 0; i < nn; ++i)
    if (ws.nodeColumn[i] < 0) st.demand[i] = 0.0;
  const FlowSums links = updateLinkFlows(c, relax);
  double qsum = links.flow, dqsum = links.change;
  for (const int i : ws.emitterNodes) {
    double hloss, hgrad;
    emitterHeadloss(c, i, hloss, hgrad);
    const double dq = (hloss - (st.head[i] - c.net.nodes[i].elevationFt)) / hgrad;
    st.emitterFlow[i] -= dq;
    if (std::fabs(dq) > ws.maxFlowChange) {
      ws.maxFlowChange = std::fabs(dq);
      ws.maxFlowChangeNode = i;
    }
    qsum += std::fabs(st.emitterFlow[i]);
    dqsum += std::fabs(dq);
  }
  if (c.net.options.demandModel == DemandModel::Pda) {
    double dp, n;
    pdaLimits(c, dp, n);
    for (int i = 0; i < nn; ++i) {
      if (ws.nodeColumn[i] < 0 || st.fullDemand[i] <= 0.0) continue;
      double hloss, hgrad;
      demandHeadloss(c, i, dp, n, hloss, hgrad);
      double dq = (hloss - (st.head[i] - c.net.nodes[i].elevationFt - c.net.options.minPressure)) / hgrad;
      // A Newton step moves a demand by at most 40 % of its full value: a
      // large pressure swing in one trial would otherwise throw the demand
      // far past the ends of its curve (EPANET 2.3.5 limits the step so).
      const double maxStep = kMaxDemandStep * st.fullDemand[i];
      if (dq > maxStep) dq = maxStep;
      if (dq < -maxStep) dq = -maxStep;
      ws.consumerFlow[i] -= dq;
      if (std::fabs(dq) > ws.maxFlowChange) {
        ws.maxFlowChange = std::fabs(dq);
        ws.maxFlowChangeNode = i;
      }
      qsum += std::fabs(ws.consumerFlow[i]);
      dqsum += std::fabs(dq);
    }
  }
  return qsum > c.net.options.accuracy ? dqsum / qsum : dqsum;
}

double maxHeadError(Context& c) {
  headlossCoefficients(c);
  double worst = 0.0;
  c.ws.maxHeadErrorLink = 0;
  const int nl = static_cast<int>(c.net.links.size());
  for (int k = 0; k < nl; ++k) {
    if (c.st.status[k] <= SolverLinkStatus::Closed || c.ws.p[k] == 0.0) continue;
    const SolverLink& l = c.ws.links[k];
    const double dh = c.st.head[l.from] - c.st.head[l.to];
    const double err = std::fabs(dh - c.ws.y[k] / c.ws.p[k]);
    if (err > worst) {
      worst = err;
      c.ws.maxHeadErrorLink = k;
    }
  }
  return worst;
}

// Pressure-driven demands have converged only when each demand agrees with
// the one its node's pressure gives: a trial can meet the flow criterion
// while a node that has pressure still takes nothing.
bool demandsMatchPressures(const Context& c) {
  constexpr double kDemandTolerance = 1.0e-4;  // cfs, about 0.05 GPM
  const Options& o = c.net.options;
  const double dp = o.requiredPressure - o.minPressure;
  const int nn = static_cast<int>(c.net.nodes.size());
  for (int i = 0; i < nn; ++i) {
    const double full = c.st.fullDemand[i];
    if (c.ws.nodeColumn[i] < 0 || full <= 0.0) continue;
    const double pressure = c.st.head[i] - c.net.nodes[i].elevationFt;
    double expected = full;
    if (pressure <= o.minPressure) expected = 0.0;
    else if (pressure < o.requiredPressure) expected = full * powOf((pressure - o.minPressure) / dp, o.pressureExponent);
    if (std::fabs(c.ws.consumerFlow[i] - expected) > kDemandTolerance) return false;
  }
  return true;
}

bool hasConverged(Context& c, double relativeError) {
  const Options& o = c.net.options;
  if (relativeError > o.accuracy) return false;
  if (o.headError > 0.0) c.ws.maxHeadError = maxHeadError(c);
  if (o.headError > 0.0 && c.ws.maxHeadError > o.headError) return false;
  if (o.flowChange > 0.0 && c.ws.maxFlowChange > o.flowChange) return false;
  if (o.demandModel == DemandModel::Pda && !demandsMatchPressures(c)) return false;
  return true;
}

}  // namespace

int solvePeriod(Context& c, int& trials, double& relativeError) {
  const Options& o = c.net.options;
  const int maxTrials = o.maxTrials + (o.extraTrials > 0 ? o.extraTrials : 0);
  int nextCheck = o.checkFrequency;
  double relax = 1.0;
  int badNode = -1;
  trials = 1;
  relativeError = 0.0;
  const int nn = static_cast<int>(c.net.nodes.size());
  const bool full = o.statusReport && o.statusFull;
  std::vector<SolverLinkStatus> before;
  if (full) logBalancing(c);
  listEmitters(c);
  while (trials <= maxTrials) {
    headlossCoefficients(c);
    assembleSystem(c);
    badNode = factorAndSolve(c.ws.system);
    if (badNode >= 0) {
      // Map the failing unknown back to its node.
      int node = -1;
      for (int i = 0; i < nn; ++i)
        if (c.ws.unknown[i] == badNode) node = i;
      badNode = node;
      if (node >= 0 && fixBadValve(c, node)) {
        badNode = -1;
        continue;
      }
      if (badNode < 0) badNode = 0;
      break;
    }
    for (int i = 0; i < nn; ++i)
      if (c.ws.nodeColumn[i] >= 0) c.st.head[i] = solutionAt(c.ws.system, c.ws.nodeColumn[i]);
    relativeError = updateFlows(c, relax);
    if (full) {
      logTrial(c, trials, relativeError);
      before = c.st.status;
    }

    relax = 1.0;
    bool valveChange = false;
    if (o.dampLimit > 0.0) {
      if (relativeError <= o.dampLimit) {
        relax = 0.6;
        valveChange = valveStatusChecks(c);
      }
    } else {
      valveChange = valveStatusChecks(c);
    }

    if (full) {
      // Valve switches, then the trial's largest changes once the flows have
      // settled (whatever the other criteria say), then the link switches.
      logSwitches(c, before);
      if (relativeError <= o.accuracy) logLargestChanges(c, maxHeadError(c));
    }

    if (hasConverged(c, relativeError)) {
      if (trials > o.maxTrials) break;
      bool change = valveChange;
      if (linkStatusChecks(c)) change = true;
      if (pressureSwitchControls(c)) change = true;
      if (full) logSwitches(c, before);
      if (!change) break;
      nextCheck = trials + o.checkFrequency;
    } else if (trials <= o.maxCheck && trials == nextCheck) {
      linkStatusChecks(c);
      if (full) logSwitches(c, before);
      nextCheck += o.checkFrequency;
    }
    ++trials;
  }
  if (trials > maxTrials) trials = maxTrials + 1;

  c.ws.illConditionedNode = badNode;
  if (badNode >= 0) return 110;

  // Junction results: actual outflow (delivered demand plus emitter) in
  // demand, the requested demand in fullDemand.
  for (int i = 0; i < nn; ++i) {
    if (c.ws.nodeColumn[i] < 0) continue;
    c.st.demand[i] = c.ws.consumerFlow[i] + c.st.emitterFlow[i];
  }
  c.st.iterations = trials;
  c.st.relativeError = relativeError;
  return 0;
}

}  // namespace hydraulics
}  // namespace engine
