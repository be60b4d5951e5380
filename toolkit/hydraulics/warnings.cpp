// Hydraulic warnings of a solved period, written to the report as EPANET
// words them, and the search for junctions cut off from every source.
#include <string>

#include "toolkit/hydraulics/solver_workspace.h"
#include "toolkit/report/report.h"

namespace engine {
namespace hydraulics {
namespace {

// Beyond this many, the nodes share one summary line: 13 cut-off junctions give ten lines and then
// "3 additional nodes disconnected".
constexpr int kMaxDisconnectedLines = 10;

}  // namespace

const char* linkTypeWord(LinkType t) {
  switch (t) {
    case LinkType::CvPipe: return "CV";
    case LinkType::Pipe: return "Pipe";
    case LinkType::Pump: return "Pump";
    case LinkType::Prv: return "PRV";
    case LinkType::Psv: return "PSV";
    case LinkType::Pbv: return "PBV";
    case LinkType::Fcv: return "FCV";
    case LinkType::Tcv: return "TCV";
    case LinkType::Gpv: return "GPV";
  }
  return "Link";
}

// The phrases complete a sentence after a link's ID in the valve and pump warnings, so a change
// here changes the report text.
const char* statusWord(SolverLinkStatus s) {
  switch (s) {
    case SolverLinkStatus::XHead: return "closed because cannot deliver head";
    case SolverLinkStatus::TempClosed: return "temporarily closed";
    case SolverLinkStatus::Closed: return "closed";
    case SolverLinkStatus::Open: return "open";
    case SolverLinkStatus::Active: return "active";
    case SolverLinkStatus::XFlow: return "open but exceeds maximum flow";
    case SolverLinkStatus::XFcv: return "open but cannot deliver flow";
    case SolverLinkStatus::XPressure: return "open but cannot deliver pressure";
    case SolverLinkStatus::Filling: return "filling";
    case SolverLinkStatus::Emptying: return "emptying";
    case SolverLinkStatus::Overflowing: return "overflowing";
  }
  return "";
}

namespace {

std::string at(const Context& c) { return " at " + formatClock(c.st.time) + " hrs"; }

// Marks every node reachable from a source through open links (check valves,
// PRVs and PSVs only in their flow direction).
void markReachable(const Context& c, std::vector<char>& marked) {
  // Breadth-first search. The caller passes one zeroed entry per node; 1 means reachable, and
  // disconnectingLink later adds 2 for nodes it has walked.
  const int nn = static_cast<int>(c.net.nodes.size());
  std::vector<int> queue;
  queue.reserve(nn);
  for (const Tank& tank : c.net.tanks) {
    if (tank.node < 0 || marked[tank.node]) continue;
    marked[tank.node] = 1;
    queue.push_back(tank.node);
  }
  // A junction with negative demand feeds water in, so it counts as a source beside the tanks and
  // reservoirs.
  for (int i = 0; i < nn; ++i) {
    if (c.ws.unknown[i] >= 0 && c.st.demand[i] < 0.0 && !marked[i]) {
      marked[i] = 1;
      queue.push_back(i);
    }
  }
  // Goes by index because the queue grows inside the loop, which could invalidate iterators. A
  // node is marked as it is queued, so it enters once.
  for (size_t head = 0; head < queue.size(); ++head) {
    const int i = queue[head];
    for (int a = c.ws.adjStart[i]; a < c.ws.adjStart[i + 1]; ++a) {
      const int k = c.ws.adjLink[a];
      const Link& link = c.net.links[k];
      const int j = link.from == i ? link.to : link.from;
      if (marked[j]) continue;
      // Reaching the link's from node would mean going against its flow direction; the node may
      // still be reached by another link.
      if ((link.type == LinkType::CvPipe || link.type == LinkType::Prv || link.type == LinkType::Psv) && j == link.from) continue;
      // Relies on the order of the enumerators: a status at or below Closed blocks the search.
      if (c.st.status[k] > SolverLinkStatus::Closed) {
        marked[j] = 1;
        queue.push_back(j);
      }
    }
  }
}

// Depth-first walk from a cut-off node to the first link that leads into the
// reachable part: the link that disconnects it.
int disconnectingLink(const Context& c, int start, std::vector<char>& marked) {
  // An explicit stack keeps a long chain of pipes from using up the call stack. Each entry
  // remembers where to resume in its node's links.
  std::vector<std::pair<int, int>> stack;  // node, next adjacency position
  marked[start] = 2;
  stack.emplace_back(start, c.ws.adjStart[start]);
  while (!stack.empty()) {
    auto& top = stack.back();
    const int i = top.first;
    if (top.second >= c.ws.adjStart[i + 1]) {
      stack.pop_back();
      continue;
    }
    // The position moves on before a neighbour is pushed, so the walk resumes at the next link.
    // The push may reallocate the stack, after which top must not be used.
    const int k = c.ws.adjLink[top.second++];
    const Link& link = c.net.links[k];
    const int j = link.from == i ? link.to : link.from;
    if (marked[j] == 2) continue;
    // Status and direction are ignored in this walk, so a closed link can be crossed or be the one
    // returned.
    if (marked[j] == 1) return k;
    marked[j] = 2;
    stack.emplace_back(j, c.ws.adjStart[j]);
  }
  return -1;
}

}  // namespace

void writeStatusLine(Context& c, const std::string& text) { writeReportLine(c.project, text); }

// Returns the number of unreached junctions with non-zero demand; report decides only whether
// lines are written.
int countDisconnected(Context& c, bool report) {
  const int nn = static_cast<int>(c.net.nodes.size());
  std::vector<char> marked(nn, 0);
  markReachable(c, marked);
  // The walk to the disconnecting link starts from the last cut-off
  // junction, with or without demand, as EPANET starts it.
  int count = 0, last = -1;
  for (int i = 0; i < nn; ++i) {
    if (c.ws.unknown[i] < 0 || marked[i]) continue;
    last = i;
    if (c.st.demand[i] == 0.0) continue;
    ++count;
    if (report && count <= kMaxDisconnectedLines)
      writeStatusLine(c, "WARNING: Node " + c.net.nodes[i].id + " disconnected" + at(c));
  }
  if (count > 0 && report) {
    if (count > kMaxDisconnectedLines)
      writeStatusLine(c, "WARNING: " + std::to_string(count - kMaxDisconnectedLines) + " additional nodes disconnected" + at(c));
    // A positive count means last was set. The walk writes 2s into marked, so it comes after the
    // counting.
    const int k = disconnectingLink(c, last, marked);
    if (k >= 0) writeStatusLine(c, "WARNING: System disconnected because of Link " + c.net.links[k].id);
  }
  return count;
}

// Returns 0 or the code of the last warning raised, as later checks overwrite earlier ones:
// negative pressures (6) with a pump out of range (4) return 4, though both are reported.
int writeHydraulicWarnings(Context& c, int trials, double relativeError) {
  const Options& o = c.net.options;
  const bool messages = o.messages;
  int flag = 0;
  // With maxTrials 40 and accuracy 0.001, 45 trials ending at error 0.0005 give 2 here; ending at
  // 0.01 they give 1 in the last check.
  if (trials > o.maxTrials && relativeError <= o.accuracy) {
    if (messages) writeStatusLine(c, "WARNING: Maximum trials exceeded" + at(c) + ". System may be unstable.");
    flag = 2;
  }
  if (o.demandModel == DemandModel::Dda) {
    bool negative = false;
    const int nn = static_cast<int>(c.net.nodes.size());
    for (int i = 0; i < nn; ++i) {
      if (c.ws.unknown[i] < 0) continue;
      // Head below elevation means negative pressure; it counts only where water is drawn, and one
      // line covers all such nodes.
      if (c.st.head[i] < c.net.nodes[i].elevationFt && c.st.demand[i] > 0.0) negative = true;
    }
    if (negative) {
      flag = 6;
      if (messages) writeStatusLine(c, "WARNING: Negative pressures" + at(c) + ".");
    }
  }
  for (const Valve& valve : c.net.valves) {
    const int k = valve.link;
    // Relies on enumerator order too: statuses from XFcv upwards are reported.
    if (k < 0 || c.st.status[k] < SolverLinkStatus::XFcv) continue;
    const Link& link = c.net.links[k];
    if (messages)
      writeStatusLine(c, std::string("WARNING: ") + linkTypeWord(link.type) + " " + link.id + " " + statusWord(c.st.status[k]) + at(c) + ".");
    flag = 5;
  }
  for (size_t p = 0; p < c.net.pumps.size(); ++p) {
    const int k = c.net.pumps[p].link;
    if (k < 0) continue;
    // A local copy, so the solver's own status is left as it is.
    SolverLinkStatus s = c.st.status[k];
    if (s >= SolverLinkStatus::Open) {
      // The flow limit scales with speed: at setting 0.8 and qmax 10, a flow above 8 is reported.
      if (c.st.flow[k] > c.st.setting[k] * c.ws.pumps[p].qmax) s = SolverLinkStatus::XFlow;
      if (c.st.flow[k] < 0.0) s = SolverLinkStatus::XHead;
    }
    if (s == SolverLinkStatus::XHead || s == SolverLinkStatus::XFlow) {
      if (messages) writeStatusLine(c, "WARNING: Pump " + c.net.links[k].id + " " + statusWord(s) + at(c) + ".");
      flag = 4;
    }
  }
  if (trials > o.maxTrials && relativeError > o.accuracy) {
    std::string text = "WARNING: System unbalanced" + at(c) + ".";
    if (o.extraTrials < 0) text += " EXECUTION HALTED.";
    if (messages) writeStatusLine(c, text);
    flag = 1;
  }
  // Cut-off junctions are looked for only once another warning is raised, and their count does not
  // alter the flag.
  if (flag > 0) {
    countDisconnected(c, messages);
    if (messages) writeStatusLine(c, " ");
  }
  return flag;
}

}  // namespace hydraulics
}  // namespace engine
