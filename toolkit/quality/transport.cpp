// Transport of water-quality segments through links and nodes.
#include "toolkit/quality/transport.h"

#include <algorithm>
#include <cmath>

#include "toolkit/network/units.h"
#include "toolkit/quality/reactions.h"
#include "toolkit/quality/segments.h"
#include "toolkit/quality/tank_mixing.h"

namespace engine {

namespace {

// Flow below which a link or node counts as stagnant (0.005 gpm).
constexpr double kStagnantCfs = 0.005 / kGpmPerCfs;

// A link's downstream node this period: its end node unless the flow runs
// against it. A stagnant link (direction 0) counts as running from -> to,
// while its parcels stay oriented as the last real flow left them.
int downstreamNode(const Link& link, signed char direction) { return direction < 0 ? link.from : link.to; }

// The same, as loadPeriod left it for the period: the routing loops read one
// word per link instead of the link's record.
int downstreamNode(const QualityState& state, std::size_t k) { return state.downstream[k]; }

int otherEnd(const Link& link, int n) { return link.from == n ? link.to : link.from; }

// The node to restart the ordering from when the water circulates round a
// loop and no node is left without unplaced inflow: going back from the
// most recently placed node, the first neighbour (in incidence order) that
// still waits for inflow; failing that, the lowest-numbered such node.
int cycleRestartNode(const Network& network, const QualityState& state) {
  for (auto it = state.sortedNodes.rbegin(); it != state.sortedNodes.rend(); ++it) {
    const std::size_t m = static_cast<std::size_t>(*it);
    for (int a = state.adjacencyStart[m]; a < state.adjacencyStart[m + 1]; ++a) {
      const Link& link = network.links[static_cast<std::size_t>(state.adjacencyLink[static_cast<std::size_t>(a)])];
      const int n = otherEnd(link, *it);
      if (state.inDegree[static_cast<std::size_t>(n)] > 0) return n;
    }
  }
  for (std::size_t n = 0; n < state.inDegree.size(); ++n) {
    if (state.inDegree[n] > 0) return static_cast<int>(n);
  }
  return -1;
}

// Orders the nodes so that each comes after the nodes that feed it through
// links with flow (Kahn's algorithm with a stack); stagnant links take no
// part. A flow cycle, which no order can satisfy, is entered at the node
// cycleRestartNode picks.
void sortNodes(const Network& network, QualityState& state) {
  const int nodeCount = static_cast<int>(network.nodes.size());
  state.inDegree.assign(static_cast<std::size_t>(nodeCount), 0);
  state.sortedNodes.clear();
  state.stack.clear();
  for (std::size_t k = 0; k < network.links.size(); ++k) {
    if (state.direction[k] != 0) ++state.inDegree[static_cast<std::size_t>(downstreamNode(state, k))];
  }
  for (int n = 0; n < nodeCount; ++n) {
    if (state.inDegree[static_cast<std::size_t>(n)] == 0) state.stack.push_back(n);
  }
  while (static_cast<int>(state.sortedNodes.size()) < nodeCount) {
    if (state.stack.empty()) {
      const int restart = cycleRestartNode(network, state);
      if (restart < 0) break;
      state.inDegree[static_cast<std::size_t>(restart)] = 0;
      state.stack.push_back(restart);
    }
    const int n = state.stack.back();
    state.stack.pop_back();
    state.sortedNodes.push_back(n);
    for (int a = state.adjacencyStart[static_cast<std::size_t>(n)]; a < state.adjacencyStart[static_cast<std::size_t>(n) + 1]; ++a) {
      const std::size_t k = static_cast<std::size_t>(state.adjacencyLink[static_cast<std::size_t>(a)]);
      if (state.direction[k] == 0) continue;
      const int m = downstreamNode(state, k);
      int& degree = state.inDegree[static_cast<std::size_t>(m)];
      if (m != n && degree > 0) {
        if (--degree == 0) state.stack.push_back(m);
      }
    }
  }
}

// Source strength in internal units at the given time: mass per second for
// mass boosters, mass/ft3 otherwise; scaled by the source's pattern.
double sourceStrength(const Network& network, const QualityState& state, const Source& source, long time) {
  double c = source.strength;
  if (source.type == SourceType::Mass) c /= 60.0;
  else c /= state.concToUser;
  const int p = source.pattern;
  if (p <= 0 || p > static_cast<int>(network.patterns.size())) return c;
  const std::vector<double>& factors = network.patterns[static_cast<std::size_t>(p - 1)].factors;
  if (factors.empty()) return c;
  const long step = network.times.patternStep > 0 ? network.times.patternStep : 3600;
  const long index = ((time + network.times.patternStart) / step) % static_cast<long>(factors.size());
  return c * factors[static_cast<std::size_t>(index)];
}

// Concentration a source adds to the water leaving node n (0 when it adds
// nothing): a CONCEN source at a junction only through its inflow (negative
// demand); boosters in proportion to the outflow.
double sourceAddition(const Network& network, const QualityState& state, int n, double base, double volumeOut,
                      long dt, long time) {
  const Node& node = network.nodes[static_cast<std::size_t>(n)];
  const Source& source = node.source;
  if (!source.present || source.strength == 0.0) return 0.0;
  if (volumeOut / static_cast<double>(dt) <= kStagnantCfs) return 0.0;
  double c = sourceStrength(network, state, source, time);
  switch (source.type) {
    case SourceType::Concen:
      if (node.type == NodeType::Junction) {
        const double demand = state.demandCfs[static_cast<std::size_t>(n)];
        c = demand < 0.0 ? -c * demand * static_cast<double>(dt) / volumeOut : 0.0;
      }
      break;
    case SourceType::Mass:
      c = c * static_cast<double>(dt) / volumeOut;
      break;
    case SourceType::Setpoint:
      c = std::max(c - base, 0.0);
      break;
    case SourceType::FlowPaced:
      break;
  }
  return c;
}

// Quality of a junction that receives no water: the mean of the water at
// its ends of the links that meet there, closed ones included (their water
// still ages), as EPANET takes it.
double stagnantQuality(const QualityState& state, int n) {
  double sum = 0.0;
  int count = 0;
  for (int a = state.adjacencyStart[static_cast<std::size_t>(n)]; a < state.adjacencyStart[static_cast<std::size_t>(n) + 1]; ++a) {
    const std::size_t k = static_cast<std::size_t>(state.adjacencyLink[static_cast<std::size_t>(a)]);
    const SegmentChain& chain = state.linkSegments[k];
    const bool inflow = downstreamNode(state, k) == n;
    const int end = inflow ? chain.first : chain.last;
    if (end >= 0) {
      sum += seg(state.pool, end).conc;
      ++count;
    }
  }
  return count > 0 ? sum / count : 0.0;
}

}  // namespace

void buildTopology(const Network& network, QualityState& state) {
  const std::size_t nodeCount = network.nodes.size();
  state.adjacencyStart.assign(nodeCount + 1, 0);
  for (const Link& link : network.links) {
    ++state.adjacencyStart[static_cast<std::size_t>(link.from) + 1];
    if (link.to != link.from) ++state.adjacencyStart[static_cast<std::size_t>(link.to) + 1];
  }
  for (std::size_t n = 0; n < nodeCount; ++n) state.adjacencyStart[n + 1] += state.adjacencyStart[n];
  state.adjacencyLink.assign(static_cast<std::size_t>(state.adjacencyStart[nodeCount]), 0);
  std::vector<int> fill(state.adjacencyStart.begin(), state.adjacencyStart.end() - 1);
  // Highest link index first: the order in which EPANET's incidence lists
  // present the links, which fixes the routing order among equal choices.
  for (int k = static_cast<int>(network.links.size()) - 1; k >= 0; --k) {
    const Link& link = network.links[static_cast<std::size_t>(k)];
    state.adjacencyLink[static_cast<std::size_t>(fill[static_cast<std::size_t>(link.from)]++)] = k;
    if (link.to != link.from) state.adjacencyLink[static_cast<std::size_t>(fill[static_cast<std::size_t>(link.to)]++)] = k;
  }
  state.linkVolumeFt3.assign(network.links.size(), 0.0);
  for (std::size_t k = 0; k < network.links.size(); ++k) {
    const Link& link = network.links[k];
    // Pumps and valves hold no water; nor do check-valve pipes, which EPANET
    // routes water through at once, like valves.
    if (link.type != LinkType::Pipe) continue;
    // EPANET's rounded value of pi/4, so that parcel volumes (and merges at
    // the edge of the tolerance) come out as the reference's.
    state.linkVolumeFt3[k] = 0.785398 * link.lengthFt * (link.diameterFt * link.diameterFt);
  }
}

void fillLinks(const Network& network, QualityState& state) {
  state.direction.assign(network.links.size(), 0);
  state.downstream.resize(network.links.size());
  for (std::size_t k = 0; k < network.links.size(); ++k) state.downstream[k] = downstreamNode(network.links[k], 0);
  for (std::size_t k = 0; k < network.links.size(); ++k) {
    SegmentChain& chain = state.linkSegments[k];
    clearChain(state.pool, chain);
    if (state.linkVolumeFt3[k] <= 0.0) continue;
    pushLast(state.pool, chain, state.linkVolumeFt3[k], state.nodeQual[static_cast<std::size_t>(network.links[k].to)]);
  }
}

void loadPeriod(const Network& network, const SavedPeriod& period, QualityState& state) {
  const std::size_t linkCount = network.links.size();
  const std::size_t nodeCount = network.nodes.size();
  // Flows (none through a closed link) and demands at single precision, as
  // EPANET keeps them in its hydraulics file.
  state.flowCfs.assign(linkCount, 0.0);
  for (std::size_t k = 0; k < linkCount && k < period.linkFlow.size(); ++k) state.flowCfs[k] = period.linkFlow[k];
  state.demandCfs.assign(nodeCount, 0.0);
  for (std::size_t n = 0; n < nodeCount && n < period.nodeDemand.size(); ++n) state.demandCfs[n] = period.nodeDemand[n];

  // A link's parcels turn round only when its flow changes sign from one
  // period to the next; a stagnant period between the two breaks that, and
  // the parcels then stay as they lie.
  bool changed = false;
  for (std::size_t k = 0; k < linkCount; ++k) {
    const double q = state.flowCfs[k];
    const signed char dir = std::fabs(q) < kStagnantCfs ? 0 : (q < 0.0 ? -1 : 1);
    if (dir * state.direction[k] < 0) reverseChain(state.pool, state.linkSegments[k]);
    if (dir != state.direction[k]) {
      changed = true;
      state.downstream[k] = downstreamNode(network.links[k], dir);
    }
    state.direction[k] = dir;
  }
  // The order is kept while no direction changes; until a first change it
  // is the one left by an earlier run (none at first, when no node is
  // routed), as EPANET keeps it.
  if (changed) sortNodes(network, state);
  updateWallRates(network, state);
}

void transportStep(const Network& network, QualityState& state, long dt, long time) {
  if (state.reactive) {
    reactPipes(network, state, dt);
    reactTanks(state, dt);
  }
  const double seconds = static_cast<double>(dt);
  const bool chemical = state.type == QualityType::Chemical;
  for (const int n : state.sortedNodes) {
    const std::size_t ni = static_cast<std::size_t>(n);
    const Node& node = network.nodes[ni];
    const int aBegin = state.adjacencyStart[ni], aEnd = state.adjacencyStart[ni + 1];

    // Draw the water that reaches the node out of the outlet ends of its
    // inflow links.
    double volumeIn = 0.0, massIn = 0.0, volumeOut = 0.0;
    for (int a = aBegin; a < aEnd; ++a) {
      const std::size_t k = static_cast<std::size_t>(state.adjacencyLink[static_cast<std::size_t>(a)]);
      const double q = std::fabs(state.flowCfs[k]);
      if (downstreamNode(state, k) != n) {
        volumeOut += q;
        continue;
      }
      double v = q * seconds;
      SegmentChain& chain = state.linkSegments[k];
      while (v > 0.0 && chain.first >= 0) {
        Segment& s = seg(state.pool, chain.first);
        const double taken = std::min(s.volumeFt3, v);
        volumeIn += taken;
        massIn += taken * s.conc;
        v -= taken;
        if (v >= 0.0 && taken >= s.volumeFt3) popFirst(state.pool, chain);
        else s.volumeFt3 -= taken;
      }
    }
    if (node.type == NodeType::Junction) volumeOut += std::max(0.0, state.demandCfs[ni]);
    volumeOut *= seconds;

    // Quality of the node's own water before any source.
    double base;
    TankQuality* tank = node.tank >= 0 ? &state.tanks[static_cast<std::size_t>(node.tank)] : nullptr;
    if (node.type == NodeType::Junction) {
      // A negative demand is an inflow of water without the constituent.
      volumeIn -= std::min(0.0, state.demandCfs[ni]) * seconds;
      if (volumeIn > 0.0) state.nodeQual[ni] = massIn / volumeIn;
      else if (state.reactive) state.nodeQual[ni] = stagnantQuality(state, n);
      base = state.nodeQual[ni];
    } else if (tank && !tank->reservoir) {
      mixTank(state, *tank, volumeIn, massIn, volumeIn - volumeOut);
      state.nodeQual[ni] = tank->conc;
      base = tank->conc;
    } else {
      base = state.nodeQual[ni];
    }

    double released = base;
    double sourceAdded = 0.0;  // concentration a source (or the trace) adds
    if (state.type == QualityType::Trace && n == state.traceNode) {
      sourceAdded = node.type == NodeType::Reservoir ? 100.0 : std::max(100.0 - state.nodeQual[ni], 0.0);
      state.nodeQual[ni] = 100.0;
      released = 100.0;
    } else if (chemical) {
      const double added = sourceAddition(network, state, n, base, volumeOut, dt, time);
      sourceAdded = added;
      if (added != 0.0) {
        state.sourceMass[ni] += added * volumeOut;
        // A source at a reservoir sets the quality of the water it supplies;
        // elsewhere it adds to the water passing through. Junctions and
        // reservoirs report the quality they release, tanks their contents.
        released = (tank && tank->reservoir) ? added : base + added;
        if (!tank || tank->reservoir) state.nodeQual[ni] = released;
      }
    }

    // Mass leaving with demands and into reservoirs, entering from sources
    // and reservoirs.
    MassBalance& mass = state.mass;
    switch (node.type) {
      case NodeType::Junction:
        mass.outflow += std::max(0.0, state.demandCfs[ni]) * seconds * state.nodeQual[ni];
        mass.inflow += sourceAdded * volumeOut;
        break;
      case NodeType::Reservoir:
        mass.outflow += massIn;
        mass.inflow += (sourceAdded > 0.0 ? sourceAdded : state.nodeQual[ni]) * volumeOut;
        break;
      case NodeType::Tank:
        mass.inflow += sourceAdded * volumeOut;
        break;
    }

    // Release the node's water into the inlet ends of its outflow links.
    for (int a = aBegin; a < aEnd; ++a) {
      const std::size_t k = static_cast<std::size_t>(state.adjacencyLink[static_cast<std::size_t>(a)]);
      if (downstreamNode(state, k) == n) continue;
      const double v = std::fabs(state.flowCfs[k]) * seconds;
      if (v <= 0.0) continue;
      SegmentChain& chain = state.linkSegments[k];
      if (chain.last >= 0) {
        Segment& last = seg(state.pool, chain.last);
        // Water close in quality to the last parcel joins it.
        if (std::fabs(last.conc - released) < state.tolerance) {
          last.conc = (last.conc * last.volumeFt3 + released * v) / (last.volumeFt3 + v);
          last.volumeFt3 += v;
          continue;
        }
      }
      pushLast(state.pool, chain, v, released);
    }
  }
}

}  // namespace engine
