// Hand-built networks and saved hydraulic periods for the quality solver's
// tests: the solver reads only the model and HydraulicState::periods, so a
// test states the flows it wants instead of solving for them.
#pragma once

#include <string>
#include <vector>

#include "toolkit/project.h"
#include "toolkit/quality/quality.h"

namespace qtest {

using namespace engine;

constexpr double kPi = 3.14159265358979323846;
constexpr double kLitersPerFt3 = 28.317;

inline int addNode(Network& net, const std::string& id, NodeType type, double initialQuality = 0.0) {
  Node node;
  node.id = id;
  node.type = type;
  node.initialQuality = initialQuality;
  net.nodes.push_back(node);
  const int index = static_cast<int>(net.nodes.size()) - 1;
  net.nodeIndex.assign(id, index);
  if (type != NodeType::Junction) {
    Tank tank;
    tank.node = index;
    tank.isReservoir = type == NodeType::Reservoir;
    net.nodes.back().tank = static_cast<int>(net.tanks.size());
    net.tanks.push_back(tank);
  }
  return index;
}

// A tank of the given volume (ft3), cylindrical, 10 ft across.
inline Tank& makeTank(Network& net, int node, double volumeFt3, MixModel model, double maxVolumeFt3) {
  Tank& tank = net.tanks[static_cast<std::size_t>(net.nodes[static_cast<std::size_t>(node)].tank)];
  tank.diameterFt = 10.0;
  tank.areaFt2 = kPi * 25.0;
  tank.initialVolumeFt3 = volumeFt3;
  tank.maxVolumeFt3 = maxVolumeFt3;
  tank.mixModel = model;
  return tank;
}

// A pipe of the given volume (ft3) with a 1 ft diameter.
inline int addPipe(Network& net, int from, int to, double volumeFt3, double diameterFt = 1.0) {
  Link link;
  link.id = "P" + std::to_string(net.links.size() + 1);
  link.type = LinkType::Pipe;
  link.from = from;
  link.to = to;
  link.diameterFt = diameterFt;
  link.lengthFt = volumeFt3 / (0.785398 * diameterFt * diameterFt);
  link.roughness = 100.0;
  net.links.push_back(link);
  return static_cast<int>(net.links.size()) - 1;
}

// Appends a period of the given length with these link flows and node
// demands (cfs); a step of 0 ends the run.
inline void addPeriod(Project& project, long stepSec, const std::vector<double>& flows,
                      const std::vector<double>& demands) {
  SavedPeriods& periods = project.hydraulics.periods;
  const std::size_t count = savedPeriodCount(periods);
  if (count == 0)
    beginSavedPeriods(periods, project.network.nodes.size(), project.network.links.size(), savedHydraulicsBoundBytes());
  const long time = count == 0 ? 0 : periods.times.back() + periods.steps.back();
  const std::vector<SolverLinkStatus> open(flows.size(), SolverLinkStatus::Open);
  const std::vector<double> none;
  keepPeriod(periods, time, demands, none, flows, open, none);
  setLastPeriodStep(periods, stepSec);
  project.hydraulics.saved = true;
}

// Constant flows for a number of hydraulic periods, then the closing period.
inline void steadyHydraulics(Project& project, int periods, long stepSec, const std::vector<double>& flows,
                             const std::vector<double>& demands) {
  for (int i = 0; i < periods; ++i) addPeriod(project, stepSec, flows, demands);
  addPeriod(project, 0, flows, demands);
  project.network.times.duration = periods * stepSec;
  project.network.times.hydraulicStep = stepSec;
}

struct QualityTrace {
  std::vector<long> times, steps;
  std::vector<std::vector<double>> nodeQuality;  // per period, per node (user units)
  int error = 0;
};

// The ENopenQ / ENinitQ / ENrunQ / ENnextQ loop.
inline QualityTrace runQualityLoop(Project& project) {
  QualityTrace trace;
  trace.error = openQuality(project);
  if (!trace.error) trace.error = initQuality(project, 0);
  long step = 0;
  while (!trace.error) {
    long t = 0;
    trace.error = runQuality(project, &t);
    if (trace.error) break;
    trace.times.push_back(t);
    std::vector<double> q;
    for (int n = 0; n < static_cast<int>(project.network.nodes.size()); ++n) q.push_back(nodeQuality(project, n));
    trace.nodeQuality.push_back(q);
    trace.error = nextQuality(project, &step);
    trace.steps.push_back(step);
    if (step <= 0) break;
  }
  closeQuality(project);
  return trace;
}

// Flow (cfs) that passes a volume (ft3) in the given time (s).
inline double flowFor(double volumeFt3, double seconds) { return volumeFt3 / seconds; }

}  // namespace qtest
