// Pre-analysis checks of a network, reported element by element.
#include "toolkit/network/validate.h"

#include <cstdio>

#include "toolkit/network/curves.h"
#include "toolkit/report/error_table.h"

namespace engine {
namespace {

// Checks a network in stages, giving one summary code and a text line per faulty element. Node
// count and tank presence come first and return at once, adding no lines. The tank, pump and curve
// checks then all run to the end, so one call lists every element they reject. The connectivity
// search comes last, and only when those checks passed.
std::string line(int code, const std::string& what) {
  char head[32];
  std::snprintf(head, sizeof head, "Error %d: ", code);
  return std::string(head) + errorText(code) + " " + what;
}

// Nodes that no path of links (of any status) joins to a tank or reservoir.
std::vector<int> unconnectedNodes(const Network& net) {
  const size_t n = net.nodes.size();
  std::vector<std::vector<int>> adjacent(n);
  for (const Link& l : net.links) {
    if (l.from < 0 || l.to < 0) continue;
    adjacent[l.from].push_back(l.to);
    adjacent[l.to].push_back(l.from);
  }
  std::vector<char> reached(n, 0);
  std::vector<int> stack;
  // The search starts from all tanks and reservoirs together, so a node counts as connected when
  // any one of them reaches it.
  for (const Tank& t : net.tanks) {
    reached[t.node] = 1;
    stack.push_back(t.node);
  }
  while (!stack.empty()) {
    int v = stack.back();
    stack.pop_back();
    for (int w : adjacent[v])
      if (!reached[w]) {
        // Marking a node when it is pushed, not when popped, keeps a looped network from stacking
        // it again and lets the search end.
        reached[w] = 1;
        stack.push_back(w);
      }
  }
  std::vector<int> out;
  for (size_t i = 0; i < n; ++i)
    if (!reached[i]) out.push_back(static_cast<int>(i));
  return out;
}

}  // namespace

int validateNetwork(Network& net, std::vector<std::string>& reportLines) {
  if (net.nodes.size() < 2) return kErrTooFewNodes;
  if (net.tanks.empty()) return kErrNoTanks;
  bool invalid = false;
  for (const Tank& t : net.tanks) {
    if (t.isReservoir) continue;
    bool bad = t.minHeadFt > t.maxHeadFt || t.initialHeadFt < t.minHeadFt || t.initialHeadFt > t.maxHeadFt;
    // volumeCurve counts from 1; zero or less means the tank has no curve.
    if (t.volumeCurve > 0) {
      if (net.curves[t.volumeCurve - 1].x.empty()) bad = true;
    }
    if (bad) {
      reportLines.push_back(line(kErrTankLevels, "node " + net.nodes[t.node].id));
      invalid = true;
    }
  }
  for (size_t i = 0; i < net.pumps.size(); ++i) {
    int code = updatePumpCurve(net, static_cast<int>(i));
    if (code) {
      reportLines.push_back(line(code, net.links[net.pumps[i].link].id));
      invalid = true;
    }
  }
  for (const Curve& c : net.curves) {
    bool increasing = true;
    // The x values must rise strictly: 0, 10, 10 fails at k = 2. Empty and one-point curves pass,
    // having no pair to compare.
    for (size_t k = 1; k < c.x.size(); ++k)
      if (c.x[k] <= c.x[k - 1]) increasing = false;
    if (!increasing) {
      reportLines.push_back(line(kErrCurveX, c.id));
      invalid = true;
    }
  }
  if (invalid) return kErrHydSolve;
  std::vector<int> loose = unconnectedNodes(net);
  if (!loose.empty()) {
    for (int v : loose) reportLines.push_back(line(kErrUnconnectedNode, net.nodes[v].id));
    return kErrUnconnected;
  }
  return 0;
}

}  // namespace engine
