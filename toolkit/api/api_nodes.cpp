// Exported toolkit functions on nodes: IDs, types, properties and demand
// categories. Values cross the boundary in the network's user units.
#include <cmath>

#include "toolkit/api/api_common.h"
#include "toolkit/hydraulics/prefix_reuse.h"
#include "toolkit/network/curves.h"
#include "toolkit/network/engine_math.h"
#include "toolkit/quality/quality.h"

using namespace engine;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The solver results, which callers read for every node at every period.
// False for any other property.
inline bool solverResult(const Project& p, int i, int property, const UnitFactors& f,
                         double& v) {
  const HydraulicState& h = p.hydraulics;
  switch (property) {
    case EN_DEMAND: v = stateAt(h.demand, i) * f.flow; return true;
    case EN_HEAD: v = stateAt(h.head, i) * f.length; return true;
    case EN_PRESSURE: v = (stateAt(h.head, i) - p.network.nodes[i].elevationFt) * f.pressure; return true;
    case EN_QUALITY: v = nodeQuality(p, i); return true;
    default: return false;
  }
}

double nodeValue(const Project& p, int i, int property, int& error) {
  const Network& net = p.network;
  const Node& node = net.nodes[i];
  const UnitFactors& f = factors(p);
  error = 0;
  double result = 0.0;
  if (solverResult(p, i, property, f, result)) return result;
  const HydraulicState& h = p.hydraulics;
  const Tank* tank = node.tank >= 0 ? &net.tanks[node.tank] : nullptr;
  const bool isTank = tank && !tank->isReservoir;
  switch (property) {
    case EN_ELEVATION: return node.elevationFt * f.length;
    case EN_BASEDEMAND: return node.demands.empty() ? 0.0 : node.demands.front().baseCfs * f.flow;
    case EN_PATTERN:
      if (tank) return tank->isReservoir ? tank->headPattern : 0.0;
      // A demand that follows the default pattern reports no pattern of its own.
      if (node.demands.empty() || node.demands.front().usesDefaultPattern) return 0.0;
      return node.demands.front().pattern;
    case EN_EMITTER:
      if (node.emitterCoeff <= 0.0) return 0.0;
      return emitterDischargeOf(node.emitterCoeff, 1.0 / net.options.emitterExponent, f);
    case EN_INITQUAL: return node.initialQuality;
    case EN_SOURCEQUAL:
    case EN_SOURCEPAT:
    case EN_SOURCETYPE:
      if (!node.source.present) { error = kErrNoSource; return 0.0; }
      if (property == EN_SOURCEQUAL) return node.source.strength;
      if (property == EN_SOURCEPAT) return node.source.pattern;
      return static_cast<int>(node.source.type);
    case EN_TANKLEVEL: return tank ? (tank->initialHeadFt - node.elevationFt) * f.length : 0.0;
    case EN_SOURCEMASS:
      if (!node.source.present) { error = kErrNoSource; return 0.0; }
      return sourceMassAdded(p, i);
    case EN_INITVOLUME: return isTank ? tank->initialVolumeFt3 * f.volume : 0.0;
    case EN_MIXMODEL: return isTank ? static_cast<int>(tank->mixModel) : 0.0;
    case EN_MIXZONEVOL: return isTank ? tank->mixFraction * tank->maxVolumeFt3 * f.volume : 0.0;
    case EN_TANKDIAM: return isTank ? tank->diameterFt * f.length : 0.0;
    case EN_MINVOLUME: return isTank ? tank->minVolumeFt3 * f.volume : 0.0;
    case EN_VOLCURVE: return isTank ? tank->volumeCurve : 0.0;
    case EN_MINLEVEL: return isTank ? (tank->minHeadFt - node.elevationFt) * f.length : 0.0;
    case EN_MAXLEVEL: return isTank ? (tank->maxHeadFt - node.elevationFt) * f.length : 0.0;
    case EN_MIXFRACTION: return isTank ? tank->mixFraction : 1.0;
    case EN_TANK_KBULK: return tank ? (tank->bulkCoeffSet ? tank->bulkCoeff : net.reactions.globalBulk) : 0.0;
    case EN_TANKVOLUME:
      if (!isTank) return 0.0;
      // Reported from the level, as EPANET reports it; the stored volume can
      // differ from it in the last bits.
      if (node.tank < static_cast<int>(h.tankVolume.size()))
        return tankVolumeAt(net, node.tank, stateAt(h.head, i)) * f.volume;
      return tank->initialVolumeFt3 * f.volume;
    case EN_MAXVOLUME: return isTank ? tank->maxVolumeFt3 * f.volume : 0.0;
    case EN_CANOVERFLOW: return isTank && tank->canOverflow ? 1.0 : 0.0;
    case EN_DEMANDDEFICIT: {
      if (tank) return 0.0;
      double deficit = stateAt(h.fullDemand, i) - stateAt(h.demand, i) + stateAt(h.emitterFlow, i);
      return deficit > 0.0 ? deficit * f.flow : 0.0;
    }
    case EN_NODE_INCONTROL: {
      for (const Control& c : net.controls)
        if (c.node == i) return 1.0;
      for (const Rule& r : net.rules)
        for (const RulePremise& pr : r.premises)
          if (pr.object == RuleObject::Node && pr.index == i) return 1.0;
      return 0.0;
    }
    case EN_EMITTERFLOW: return stateAt(h.emitterFlow, i) * f.flow;
    case EN_LEAKAGEFLOW: return 0.0;
    case EN_DEMANDFLOW: return tank ? 0.0 : (stateAt(h.demand, i) - stateAt(h.emitterFlow, i)) * f.flow;
    case EN_FULLDEMAND: return stateAt(h.fullDemand, i) * f.flow;
    default: error = kErrParameter; return 0.0;
  }
}

// A node value for any property: the checks, then the value, in the
// caller's precision.
template <typename Value>
TK_OUT_OF_LINE int readNodeValue(const Project& p, int index, int property, Value* value) {
  if (!value) return kErrNumber;
  *value = 0;
  if (!p.open) return kErrNoNetwork;
  if (!validNode(p, index)) return kErrUndefNode;
  int error = 0;
  const double v = nodeValue(p, index - 1, property, error);
  if (error) return error;
  *value = static_cast<Value>(v);
  return 0;
}

// The default project's first value (the one that finds the project).
TK_OUT_OF_LINE int readDefaultNodeValue(int index, int property, float* value) {
  return readNodeValue(api(), index, property, value);
}

// Values are read node by node at every period: the hydraulic results
// with current unit factors take a path without calls, so without saved
// registers; anything else takes the full path of readNodeValue (the same
// checks, in the same order).
template <typename Value>
inline int getNodeValue(const Project& p, int index, int property, Value* value) {
  if (property == EN_QUALITY || !factorsCurrent(p)) return readNodeValue(p, index, property, value);
  if (!value) return kErrNumber;
  *value = 0;
  if (!p.open) return kErrNoNetwork;
  if (!validNode(p, index)) return kErrUndefNode;
  double v = 0.0;
  if (!solverResult(p, index - 1, property, p.unitFactorCache.factors, v))
    return readNodeValue(p, index, property, value);
  *value = static_cast<Value>(v);
  return 0;
}

// Recomputes a tank's volumes after one of its levels or its shape changed.
void refreshTankVolumes(Network& net, int tankIndex) {
  Tank& t = net.tanks[tankIndex];
  t.areaFt2 = kPi * t.diameterFt * t.diameterFt / 4.0;
  if (t.volumeCurve > 0) {
    t.minVolumeFt3 = tankVolumeAt(net, tankIndex, t.minHeadFt);
    t.initialVolumeFt3 = tankVolumeAt(net, tankIndex, t.initialHeadFt);
    t.maxVolumeFt3 = tankVolumeAt(net, tankIndex, t.maxHeadFt);
  } else {
    t.initialVolumeFt3 = t.minVolumeFt3 + t.areaFt2 * (t.initialHeadFt - t.minHeadFt);
    t.maxVolumeFt3 = t.minVolumeFt3 + t.areaFt2 * (t.maxHeadFt - t.minHeadFt);
  }
}

int setNodeValue(Project& p, int i, int property, double v) {
  Network& net = p.network;
  Node& node = net.nodes[i];
  const UnitFactors& f = factors(p);
  Tank* tank = node.tank >= 0 ? &net.tanks[node.tank] : nullptr;
  const bool isTank = tank && !tank->isReservoir;
  const int patterns = static_cast<int>(net.patterns.size());
  switch (property) {
    case EN_ELEVATION: {
      double shift = v / f.length - node.elevationFt;
      node.elevationFt += shift;
      if (tank) {
        tank->initialHeadFt += shift;
        tank->minHeadFt += shift;
        tank->maxHeadFt += shift;
      }
      break;
    }
    case EN_BASEDEMAND:
      if (tank) break;
      if (node.demands.empty()) node.demands.push_back(Demand{0.0, 0, ""});
      node.demands.front().baseCfs = v / f.flow;
      break;
    case EN_PATTERN: {
      int pat = static_cast<int>(std::lround(v));
      if (pat < 0 || pat > patterns) return kErrUndefPattern;
      if (tank) {
        if (tank->isReservoir) tank->headPattern = pat;
        break;
      }
      if (node.demands.empty()) node.demands.push_back(Demand{0.0, 0, ""});
      node.demands.front().pattern = pat;
      node.demands.front().usesDefaultPattern = false;
      break;
    }
    case EN_EMITTER:
      if (tank) break;  // emitters belong to junctions; nothing to check for others
      if (v < 0.0) return kErrNodeValue;
      node.emitterCoeff = v > 0.0 ? emitterLossFromCaller(v, 1.0 / net.options.emitterExponent, f) : 0.0;
      break;
    case EN_INITQUAL:
      if (v < 0.0) return kErrNodeValue;
      node.initialQuality = v;
      break;
    case EN_SOURCEQUAL:
      if (v < 0.0) return kErrNodeValue;
      node.source.present = true;
      node.source.strength = v;
      break;
    case EN_SOURCEPAT: {
      if (v < 0.0) return kErrNodeValue;
      int pat = static_cast<int>(std::lround(v));
      if (pat > patterns) return kErrUndefPattern;
      node.source.present = true;
      node.source.pattern = pat;
      break;
    }
    case EN_SOURCETYPE: {
      if (v < 0.0) return kErrNodeValue;
      int type = static_cast<int>(std::lround(v));
      if (type > 3) return kErrParameter;
      node.source.present = true;
      node.source.type = static_cast<SourceType>(type);
      break;
    }
    // Tank properties: the value is checked first, then the node's type
    // (263 for a node that is not a tank), then the levels (225), in the
    // order EPANET 2.3 checks them.
    case EN_TANKLEVEL:
      if (!tank) return kErrNotTank;
      if (tank->isReservoir) {
        node.elevationFt = tank->initialHeadFt = tank->minHeadFt = tank->maxHeadFt = v / f.length;
      } else {
        double head = node.elevationFt + v / f.length;
        if (head < tank->minHeadFt || head > tank->maxHeadFt) return kErrTankLevels;
        tank->initialHeadFt = head;
        refreshTankVolumes(net, node.tank);
      }
      break;
    case EN_TANKDIAM:
      if (v <= 0.0) return kErrNodeValue;
      if (!isTank) return kErrNotTank;
      tank->diameterFt = v / f.length;
      if (tank->volumeCurve == 0) {
        tank->areaFt2 = kPi * tank->diameterFt * tank->diameterFt / 4.0;
        tank->minVolumeFt3 = tank->areaFt2 * (tank->minHeadFt - node.elevationFt);
      }
      refreshTankVolumes(net, node.tank);
      break;
    case EN_MINVOLUME:
      if (v < 0.0) return kErrNodeValue;
      if (!isTank) return kErrNotTank;
      tank->minVolumeFt3 = v / f.volume;
      refreshTankVolumes(net, node.tank);
      break;
    case EN_MINLEVEL:
    case EN_MAXLEVEL: {
      if (v < 0.0 || (property == EN_MAXLEVEL && v == 0.0)) return kErrNodeValue;
      if (!isTank) return kErrNotTank;
      double head = node.elevationFt + v / f.length;
      if (property == EN_MINLEVEL) {
        if (head > tank->maxHeadFt || head > tank->initialHeadFt) return kErrTankLevels;
        if (tank->volumeCurve == 0) tank->minVolumeFt3 += tank->areaFt2 * (head - tank->minHeadFt);
        tank->minHeadFt = head;
      } else {
        if (head < tank->minHeadFt || head < tank->initialHeadFt) return kErrTankLevels;
        tank->maxHeadFt = head;
      }
      refreshTankVolumes(net, node.tank);
      break;
    }
    case EN_MIXMODEL: {
      if (!tank) return kErrNotTank;
      int model = static_cast<int>(std::lround(v));
      if (model < 0 || model > 3) return kErrParameter;
      tank->mixModel = static_cast<MixModel>(model);
      break;
    }
    case EN_MIXFRACTION:
      if (!tank) return kErrNotTank;
      if (v < 0.0 || v > 1.0) return kErrNodeValue;
      tank->mixFraction = v;
      break;
    case EN_TANK_KBULK:
      if (!tank) return kErrNotTank;
      tank->bulkCoeff = v;
      tank->bulkCoeffSet = true;
      break;
    case EN_CANOVERFLOW:
      if (!isTank) return kErrNotTank;
      tank->canOverflow = v != 0.0;
      break;
    default:
      return kErrParameter;  // computed results cannot be set
  }
  notifyModelChange(p);
  return 0;
}

}  // namespace

TOOLKIT_API EN_getnodeindex(EN_Project ph, const char* id, int* index) {
  if (!isLive(ph)) return kErrNoNetwork;
  const Project& p = *ph->project;
  if (!index) return kErrNumber;
  *index = 0;
  if (!p.open) return kErrNoNetwork;
  const int found = p.network.nodeIndex.find(id ? id : "");
  if (found < 0) return kErrUndefNode;
  *index = found + 1;
  return 0;
}

TOOLKIT_API EN_getnodeid(EN_Project ph, int index, char* id) {
  if (!isLive(ph)) return kErrNoNetwork;
  const Project& p = *ph->project;
  if (!id) return kErrNumber;
  id[0] = '\0';
  if (!p.open) return kErrNoNetwork;
  if (!validNode(p, index)) return kErrUndefNode;
  copyId(p.network.nodes[index - 1].id, id);
  return 0;
}

TOOLKIT_API EN_getnodetype(EN_Project ph, int index, int* nodeType) {
  if (!isLive(ph)) return kErrNoNetwork;
  const Project& p = *ph->project;
  if (!nodeType) return kErrNumber;
  *nodeType = 0;
  if (!p.open) return kErrNoNetwork;
  if (!validNode(p, index)) return kErrUndefNode;
  *nodeType = static_cast<int>(p.network.nodes[index - 1].type);
  return 0;
}

TOOLKIT_API EN_getcoord(EN_Project ph, int index, double* x, double* y) {
  if (!isLive(ph)) return kErrNoNetwork;
  const Project& p = *ph->project;
  if (!x || !y) return kErrNumber;
  if (!p.open) return kErrNoNetwork;
  if (!validNode(p, index)) return kErrUndefNode;
  const Node& node = p.network.nodes[index - 1];
  if (!node.hasCoordinates) return kErrNoCoords;
  *x = node.x;
  *y = node.y;
  return 0;
}

TOOLKIT_API EN_getnodevalue(EN_Project ph, int index, int property, double* value) {
  if (!isLive(ph)) return kErrNoNetwork;
  return getNodeValue(*ph->project, index, property, value);
}

TOOLKIT_API EN_setnodevalue(EN_Project ph, int index, int property, double value) {
  if (!isLive(ph)) return kErrNoNetwork;
  Project& p = *ph->project;
  logCall(p, LoggedCall::SetNodeValue, index, property, value);
  if (!p.open) return kErrNoNetwork;
  if (!validNode(p, index)) return kErrUndefNode;
  if (!std::isfinite(value)) return kErrNumber;
  return setNodeValue(p, index - 1, property, value);
}

TOOLKIT_API EN_getnumdemands(EN_Project ph, int nodeIndex, int* numDemands) {
  if (!isLive(ph)) return kErrNoNetwork;
  const Project& p = *ph->project;
  if (!numDemands) return kErrNumber;
  *numDemands = 0;
  if (!p.open) return kErrNoNetwork;
  if (!validNode(p, nodeIndex)) return kErrUndefNode;
  *numDemands = static_cast<int>(p.network.nodes[nodeIndex - 1].demands.size());
  return 0;
}

namespace {
// For the getters (a const project) and EN_setbasedemand alike.
template <class ProjectT>
auto findDemand(ProjectT& p, int nodeIndex, int demandIndex, int& error) -> decltype(&p.network.nodes[0].demands[0]) {
  error = 0;
  if (!p.open) { error = kErrNoNetwork; return nullptr; }
  if (!validNode(p, nodeIndex)) { error = kErrUndefNode; return nullptr; }
  auto& demands = p.network.nodes[nodeIndex - 1].demands;
  if (demandIndex < 1 || demandIndex > static_cast<int>(demands.size())) { error = kErrNoDemand; return nullptr; }
  return &demands[demandIndex - 1];
}
}  // namespace

TOOLKIT_API EN_getbasedemand(EN_Project ph, int nodeIndex, int demandIndex, double* baseDemand) {
  if (!isLive(ph)) return kErrNoNetwork;
  const Project& p = *ph->project;
  if (!baseDemand) return kErrNumber;
  *baseDemand = 0.0;
  int error = 0;
  const Demand* d = findDemand(p, nodeIndex, demandIndex, error);
  if (!d) return error;
  *baseDemand = d->baseCfs * factors(p).flow;
  return 0;
}

TOOLKIT_API EN_setbasedemand(EN_Project ph, int nodeIndex, int demandIndex, double baseDemand) {
  if (!isLive(ph)) return kErrNoNetwork;
  Project& p = *ph->project;
  logCall(p, LoggedCall::SetBaseDemand, nodeIndex, demandIndex, baseDemand);
  int error = 0;
  Demand* d = findDemand(p, nodeIndex, demandIndex, error);
  if (!d) return error;
  if (!std::isfinite(baseDemand)) return kErrNumber;
  d->baseCfs = baseDemand / factors(p).flow;
  notifyModelChange(p);
  return 0;
}

TOOLKIT_API EN_getdemandpattern(EN_Project ph, int nodeIndex, int demandIndex, int* patIndex) {
  if (!isLive(ph)) return kErrNoNetwork;
  const Project& p = *ph->project;
  if (!patIndex) return kErrNumber;
  *patIndex = 0;
  int error = 0;
  const Demand* d = findDemand(p, nodeIndex, demandIndex, error);
  if (!d) return error;
  *patIndex = d->pattern;
  return 0;
}

// The 2.0-style functions: the same on the default project, values in
// single precision.

TOOLKIT_API ENgetnodeindex(const char* id, int* index) {
  return EN_getnodeindex(defaultHandle(), id, index);
}

TOOLKIT_API ENgetnodeid(int index, char* id) {
  return EN_getnodeid(defaultHandle(), index, id);
}

TOOLKIT_API ENgetnodetype(int index, int* nodeType) {
  return EN_getnodetype(defaultHandle(), index, nodeType);
}

TOOLKIT_API ENgetcoord(int index, double* x, double* y) {
  return EN_getcoord(defaultHandle(), index, x, y);
}

TOOLKIT_API ENgetnodevalue(int index, int property, float* value) {
  const Project* known = knownProject.load(std::memory_order_relaxed);
  if (!known) return readDefaultNodeValue(index, property, value);
  return getNodeValue(*known, index, property, value);
}

TOOLKIT_API ENsetnodevalue(int index, int property, float value) {
  return EN_setnodevalue(defaultHandle(), index, property, value);
}

TOOLKIT_API ENgetnumdemands(int nodeIndex, int* numDemands) {
  return EN_getnumdemands(defaultHandle(), nodeIndex, numDemands);
}

TOOLKIT_API ENgetbasedemand(int nodeIndex, int demandIndex, float* baseDemand) {
  double baseDemandWide = 0.0;
  const int code = EN_getbasedemand(defaultHandle(), nodeIndex, demandIndex, baseDemand ? &baseDemandWide : nullptr);
  if (baseDemand) *baseDemand = static_cast<float>(baseDemandWide);
  return code;
}

TOOLKIT_API ENsetbasedemand(int nodeIndex, int demandIndex, float baseDemand) {
  return EN_setbasedemand(defaultHandle(), nodeIndex, demandIndex, baseDemand);
}

TOOLKIT_API ENgetdemandpattern(int nodeIndex, int demandIndex, int* patIndex) {
  return EN_getdemandpattern(defaultHandle(), nodeIndex, demandIndex, patIndex);
}
