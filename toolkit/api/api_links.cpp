// Exported toolkit functions on links: IDs, types, end nodes and
// properties. Status and setting changes while the hydraulic solver is
// open go through the solver so they apply from its next solution.
#include <algorithm>
#include <cmath>

#include "toolkit/api/api_common.h"
#include "toolkit/hydraulics/prefix_reuse.h"
#include "toolkit/hydraulics/hydraulics.h"
#include "toolkit/network/curves.h"
#include "toolkit/network/engine_math.h"
#include "toolkit/quality/quality.h"

using namespace engine;

namespace {

// Looks up links by ID or index and reads or changes their properties. The exports check the
// handle, the output pointers, that a network is open and the 1-based index, then pass a 0-based
// index to linkValue or setLinkValue, which switch on the property code and convert units.
// Computed results such as flow, head loss and energy come from the solver's vectors, with
// fallbacks for links those do not cover yet. Changes to input data end in notifyLinkChange, while
// run-time status and setting go directly to the open solver.
constexpr double kPi = 3.14159265358979323846;
// Converts ft x cfs of lifted water to horsepower: 550 ft-lbf/s per hp over
// 62.4 lbf/ft3 of water.
constexpr double kFtCfsPerHp = 8.814;

// Reads the solver's status, or the link's initial status while the status vector has no entry for
// it. Three solver states count as closed, so callers should test through this function rather
// than compare with Closed alone.
bool solverClosed(const Project& p, int i) {
  const auto& s = p.hydraulics.status;
  if (i >= static_cast<int>(s.size())) return p.network.links[i].initialStatus == LinkStatus::Closed;
  return s[i] == SolverLinkStatus::XHead || s[i] == SolverLinkStatus::TempClosed || s[i] == SolverLinkStatus::Closed;
}

// The solver's current setting; a valve held open or closed carries none
// (a sentinel of 1e10 or more in size), which reads as 0 as in EPANET.
double currentSetting(const Project& p, int i) {
  const auto& s = p.hydraulics.setting;
  // Before the solver has a setting for this link, the initial one from the input data stands in.
  double v = i < static_cast<int>(s.size()) ? s[i] : p.network.links[i].initialSetting;
  return std::fabs(v) >= 1.0e10 ? 0.0 : v;
}

// Power (kW) of the current flow across the link's head difference, and
// for pumps the efficiency (percent) it is delivered at; other links count
// as 100% efficient, as in EPANET.
void pumpEnergy(const Project& p, int i, double& kw, double& efficiency) {
  const Network& net = p.network;
  const Link& l = net.links[i];
  kw = 0.0;
  efficiency = 0.0;
  // A closed link keeps both results at 0, so its efficiency reads as 0 and not as 100.
  if (solverClosed(p, i)) return;
  double dh = std::fabs(stateAt(p.hydraulics.head, l.from) - stateAt(p.hydraulics.head, l.to));
  // The flow is kept at 1e-6 cfs or more, so an open link with no flow still yields a tiny power
  // and a usable flow for the curve lookup.
  double q = std::max(std::fabs(stateAt(p.hydraulics.flow, i)), 1.0e-6);
  if (l.type != LinkType::Pump) {
    kw = dh * q * net.options.specificGravity / kFtCfsPerHp * kKwPerHp;
    efficiency = 100.0;
    return;
  }
  const Pump& pump = net.pumps[l.pump];
  double e = net.options.pumpEfficiency;
  // Curve numbers are 1-based and 0 means none; without a curve the global pump efficiency from
  // the options applies.
  if (pump.efficiencyCurve > 0 && pump.efficiencyCurve <= static_cast<int>(net.curves.size())) {
    const Curve& c = net.curves[pump.efficiencyCurve - 1];
    double speed = currentSetting(p, i);
    double qUser = q * factors(p).flow;
    // The curve describes the pump at full speed, so the flow is scaled back to it: 100 at speed
    // 0.5 is looked up at 200. A speed of 0 skips the division.
    if (speed > 0.0) qUser /= speed;
    e = interpolate(c.x, c.y, qUser);
  }
  // The lower limit of 1 percent also keeps the division below away from zero when a curve yields
  // 0.
  e = std::min(std::max(e, 1.0), 100.0);
  efficiency = e;
  // With a head of 88.14 ft, 1 cfs, specific gravity 1 and 50 percent efficiency, the water
  // receives 10 hp and the pump draws 20 hp, which is then turned into kilowatts.
  kw = dh * q * net.options.specificGravity / kFtCfsPerHp / (e / 100.0) * kKwPerHp;
}

// Wall coefficient of a pipe without its own value: the global one, or
// from the roughness correlation F: F/C (Hazen-Williams), F/|ln(e/d)|
// (Darcy-Weisbach, e and d in the file's units), F*n (Chezy-Manning).
double correlatedWallCoeff(const Network& net, const Link& l) {
  const Reactions& r = net.reactions;
  if (r.roughnessCorrelation == 0.0) return r.globalWall;
  // Roughness and diameter are divisors or go into a logarithm below, so a value of 0 or less
  // gives no wall reaction.
  if (l.roughness <= 0.0 || l.diameterFt <= 0.0) return 0.0;
  switch (net.options.headloss) {
    case HeadlossFormula::HazenWilliams: return r.roughnessCorrelation / l.roughness;
    case HeadlossFormula::DarcyWeisbach: {
      // Both values are stored in feet. In SI units the file gives both in millimetres, so the
      // ratio stands. In US units it is thousandths of a foot over inches: 0.0005 ft in a 1 ft
      // pipe is 0.5 / 12, about 0.042.
      const double ratio = l.roughness / l.diameterFt * (isSiFlowUnits(net.options.flowUnits) ? 1.0 : 1000.0 / 12.0);
      const double logRatio = std::fabs(logOf(ratio));
      // A ratio of exactly 1 has a logarithm of 0, and the check avoids dividing by it.
      return logRatio > 0.0 ? r.roughnessCorrelation / logRatio : 0.0;
    }
    case HeadlossFormula::ChezyManning: return r.roughnessCorrelation * l.roughness;
  }
  return 0.0;
}

// Takes a 0-based link index and returns the property in user units. A property that does not fit
// the link's type reads as 0 without an error; only an unknown code sets error. The result is a
// double even for statuses, types and curve or pattern numbers.
double linkValue(const Project& p, int i, int property, int& error) {
  const Network& net = p.network;
  const Link& l = net.links[i];
  const UnitFactors& f = factors(p);
  const HydraulicState& h = p.hydraulics;
  const bool isPipe = l.type == LinkType::Pipe || l.type == LinkType::CvPipe;
  const Pump* pump = l.pump >= 0 ? &net.pumps[l.pump] : nullptr;
  error = 0;
  switch (property) {
    case EN_DIAMETER: return pump ? 0.0 : l.diameterFt * f.diameter;
    case EN_LENGTH: return isPipe ? l.lengthFt * f.length : 0.0;
    case EN_ROUGHNESS:
      if (!isPipe) return 0.0;
      return net.options.headloss == HeadlossFormula::DarcyWeisbach ? l.roughness * 1000.0 * f.length : l.roughness;
    case EN_MINORLOSS: return pump ? 0.0 : l.minorLoss;
    case EN_INITSTATUS: return static_cast<int>(l.initialStatus);  // 0 closed, 1 open, 2 active
    case EN_INITSETTING:
      // A pipe's setting is its roughness, so both setting properties share the roughness case and
      // its unit conversion.
      if (isPipe) return linkValue(p, i, EN_ROUGHNESS, error);
      return settingToUser(p, i, l.initialSetting);
    // A coefficient set on the pipe itself wins over the global one, even when it is 0, because
    // the choice rests on the flag and not on the value.
    case EN_KBULK: return isPipe ? (l.bulkCoeffSet ? l.bulkCoeff : net.reactions.globalBulk) : 0.0;
    case EN_KWALL: return isPipe ? (l.wallCoeffSet ? l.wallCoeff : correlatedWallCoeff(net, l)) : 0.0;
    // Signed: a negative flow runs from the link's second node to its first. Velocity below drops
    // the sign.
    case EN_FLOW: return solverClosed(p, i) ? 0.0 : stateAt(h.flow, i) * f.flow;
    case EN_VELOCITY: {
      if (pump || solverClosed(p, i) || l.diameterFt <= 0.0) return 0.0;
      double area = kPi * l.diameterFt * l.diameterFt / 4.0;
      return std::fabs(stateAt(h.flow, i)) / area * f.velocity;
    }
    case EN_HEADLOSS: {
      // The head difference across the link (negative across a pump: a
      // gain), in length units, as EPANET 2.3 reports it.
      if (solverClosed(p, i)) return 0.0;
      double dh = stateAt(h.head, l.from) - stateAt(h.head, l.to);
      if (!pump) dh = std::fabs(dh);
      return dh * f.length;
    }
    case EN_STATUS:
      // 0 closed, 1 open, 2 a valve that is active or cannot meet its
      // setting, as EPANET 2.3 reports it.
      if (solverClosed(p, i)) return 0.0;
      // The size check matters because solverClosed also answers before the status vector is
      // filled, and such a link then reports 1 if it is not initially closed.
      if (i < static_cast<int>(h.status.size()) &&
          (h.status[i] == SolverLinkStatus::Active || h.status[i] == SolverLinkStatus::XFcv ||
           h.status[i] == SolverLinkStatus::XPressure))
        return 2.0;
      return 1.0;
    case EN_SETTING:
      if (isPipe) return linkValue(p, i, EN_ROUGHNESS, error);
      return settingToUser(p, i, currentSetting(p, i));
    case EN_ENERGY: {
      double kw, e;
      pumpEnergy(p, i, kw, e);
      return kw;
    }
    case EN_LINKQUAL: return linkQuality(p, i);
    case EN_LINKPATTERN: return pump ? pump->speedPattern : 0.0;
    case EN_PUMP_STATE:
      // Any link's solver status, as EPANET 2.3.5 gives it; 0 before a run.
      return i < static_cast<int>(h.status.size()) ? static_cast<int>(h.status[i]) : 0.0;
    case EN_PUMP_EFFIC: {
      double kw, e;
      pumpEnergy(p, i, kw, e);
      return e / 100.0;  // a fraction, as EPANET 2.3 reports it
    }
    case EN_PUMP_POWER: return pump ? pump->powerHp * f.power : 0.0;
    case EN_PUMP_HCURVE: return pump ? pump->headCurve : 0.0;
    case EN_PUMP_ECURVE: return pump ? pump->efficiencyCurve : 0.0;
    case EN_PUMP_ECOST: return pump ? pump->energyPrice : 0.0;
    case EN_PUMP_EPAT: return pump ? pump->pricePattern : 0.0;
    case EN_LINK_INCONTROL: {
      // A link counts as controlled if a simple control or rule action sets it, and also if a rule
      // premise merely tests it. The else actions are searched like the then actions.
      for (const Control& c : net.controls)
        if (c.link == i) return 1.0;
      for (const Rule& r : net.rules) {
        for (const RulePremise& pr : r.premises)
          if (pr.object == RuleObject::Link && pr.index == i) return 1.0;
        for (const auto* actions : {&r.thenActions, &r.elseActions})
          for (const RuleAction& a : *actions)
            if (a.link == i) return 1.0;
      }
      return 0.0;
    }
    case EN_GPV_CURVE: return l.type == LinkType::Gpv && l.valve >= 0 ? net.valves[l.valve].curve : 0.0;
    // EPANET 2.3's positional control valves and pipe leakage do not occur
    // in this engine's networks: no curve, no leak.
    case EN_PCV_CURVE:
    case EN_LEAK_AREA:
    case EN_LEAK_EXPAN:
    case EN_LINK_LEAKAGE: return 0.0;
    case EN_VALVE_TYPE: return l.valve >= 0 ? static_cast<int>(l.type) : 0.0;
    default: error = kErrParameter; return 0.0;
  }
}

// Stores a value given in user units for a 0-based link. A property that does not fit the link's
// type is mostly ignored with code 0, while a bad value returns an error before anything is
// changed. Cases that alter input data leave by break to reach the notification at the end; a new
// case must do the same or an open solver keeps constants made from the old data.
int setLinkValue(Project& p, int i, int property, double v) {
  Network& net = p.network;
  Link& l = net.links[i];
  const UnitFactors& f = factors(p);
  const bool isPipe = l.type == LinkType::Pipe || l.type == LinkType::CvPipe;
  Pump* pump = l.pump >= 0 ? &net.pumps[l.pump] : nullptr;
  const int patterns = static_cast<int>(net.patterns.size());
  const int curves = static_cast<int>(net.curves.size());
  switch (property) {
    case EN_DIAMETER:
      if (pump) return 0;
      if (v <= 0.0) return kErrLinkValue;
      l.diameterFt = v / f.diameter;
      break;
    case EN_LENGTH:
      if (!isPipe) return 0;
      if (v <= 0.0) return kErrLinkValue;
      l.lengthFt = v / f.length;
      break;
    case EN_ROUGHNESS:
      if (!isPipe) return 0;
      if (v <= 0.0) return kErrLinkValue;
      l.roughness = net.options.headloss == HeadlossFormula::DarcyWeisbach ? v / (1000.0 * f.length) : v;
      // For a pipe the initial setting mirrors the roughness, so both fields must change together.
      l.initialSetting = l.roughness;
      break;
    case EN_MINORLOSS:
      if (pump) return 0;
      if (v < 0.0) return kErrLinkValue;
      l.minorLoss = v;
      break;
    case EN_INITSTATUS: {
      if (l.type == LinkType::CvPipe) return kErrControlCv;
      // The value is rounded first, so 0.6 counts as 1. Active (2) can be read back but not set
      // here.
      long s = std::lround(v);
      if (s < 0 || s > 1) return kErrLinkValue;
      l.initialStatus = s ? LinkStatus::Open : LinkStatus::Closed;
      // Opening a pump whose initial speed setting is 0 gives it speed 1; a positive setting is
      // kept.
      if (pump && s) l.initialSetting = l.initialSetting > 0.0 ? l.initialSetting : 1.0;
      break;
    }
    case EN_INITSETTING:
      if (v < 0.0) return kErrLinkValue;
      // The roughness case notifies the solver itself, so the result is returned directly. It also
      // refuses 0, which the check above lets through.
      if (isPipe) return setLinkValue(p, i, EN_ROUGHNESS, v);
      l.initialSetting = settingFromUser(p, i, v);
      if (pump) {
        pump->initialSpeed = v;
        // A pump's speed and initial status move together: 0 closes it and any other accepted
        // speed opens it.
        l.initialStatus = v == 0.0 ? LinkStatus::Closed : LinkStatus::Open;
      } else if (l.type != LinkType::Gpv) {
        // Giving a valve a setting makes it control actively from the start. A general purpose
        // valve is left out and keeps its status.
        l.initialStatus = LinkStatus::Active;
      }
      break;
    case EN_KBULK:
      if (!isPipe) return 0;
      l.bulkCoeff = v;
      l.bulkCoeffSet = true;
      break;
    case EN_KWALL:
      if (!isPipe) return 0;
      l.wallCoeff = v;
      l.wallCoeffSet = true;
      break;
    case EN_STATUS: {
      // A run-time change: it acts on the solver's state, not on the input data.
      if (l.type == LinkType::CvPipe) return kErrControlCv;
      long s = std::lround(v);
      if (s < 0 || s > 1) return kErrLinkValue;
      // Only an open solver has run-time state to change; otherwise a valid value is accepted
      // without effect. The early return skips notifyLinkChange, as no input data changed.
      if (p.hydraulics.open) applyLinkStatus(p, i, s ? LinkStatus::Open : LinkStatus::Closed);
      return 0;
    }
    case EN_SETTING: {
      if (v < 0.0) return kErrLinkValue;
      if (isPipe) return setLinkValue(p, i, EN_ROUGHNESS, v);
      if (l.type == LinkType::Gpv) return kErrLinkValue;
      // Converted first, because the solver works with internal units: a pressure valve's setting
      // is divided by the pressure factor.
      if (p.hydraulics.open) applyLinkSetting(p, i, settingFromUser(p, i, v));
      return 0;
    }
    case EN_LINKPATTERN: {
      if (!pump) return 0;
      int pat = static_cast<int>(std::lround(v));
      // Pattern 0 is allowed and means none, so the upper limit is the pattern count itself and
      // not one less.
      if (pat < 0 || pat > patterns) return kErrUndefPattern;
      pump->speedPattern = pat;
      break;
    }
    case EN_PUMP_POWER:
      if (!pump) return 0;
      if (v <= 0.0) return kErrLinkValue;
      pump->powerHp = v / f.power;
      // A pump has either constant power or a head curve, so the curve number is cleared when the
      // kind changes.
      pump->headCurve = 0;
      pump->curveKind = PumpCurveKind::ConstantPower;
      break;
    case EN_PUMP_HCURVE: {
      if (!pump) return 0;
      int c = static_cast<int>(std::lround(v));
      if (c < 0 || c > curves) return kErrUndefCurve;
      pump->headCurve = c;
      // Gets only the network and the pump's number, so the new curve number has to be stored
      // before this call.
      updatePumpCurve(net, l.pump);
      break;
    }
    case EN_PUMP_ECURVE: {
      if (!pump) return 0;
      int c = static_cast<int>(std::lround(v));
      if (c < 0 || c > curves) return kErrUndefCurve;
      pump->efficiencyCurve = c;
      break;
    }
    case EN_PUMP_ECOST:
      if (!pump) return 0;
      if (v < 0.0) return kErrLinkValue;
      pump->energyPrice = v;
      break;
    case EN_PUMP_EPAT: {
      if (!pump) return 0;
      int pat = static_cast<int>(std::lround(v));
      if (pat < 0 || pat > patterns) return kErrUndefPattern;
      pump->pricePattern = pat;
      break;
    }
    case EN_GPV_CURVE: {
      if (l.type != LinkType::Gpv) return 0;
      int c = static_cast<int>(std::lround(v));
      // Unlike a pump's curves, this one cannot be removed: 0 is refused.
      if (c < 1 || c > curves) return kErrUndefCurve;
      net.valves[l.valve].curve = c;
      // The valve's initial setting carries its curve number, so it follows the curve.
      l.initialSetting = c;
      break;
    }
    default:
      return kErrParameter;
  }
  notifyLinkChange(p, i);
  return 0;
}

}  // namespace

TOOLKIT_API EN_getlinkindex(EN_Project ph, const char* id, int* index) {
  if (!isLive(ph)) return kErrNoNetwork;
  const Project& p = *ph->project;
  if (!index) return kErrNumber;
  *index = 0;
  if (!p.open) return kErrNoNetwork;
  // A null ID is searched as an empty string, so find gets no null pointer. It returns a 0-based
  // position, or a negative number when nothing matches.
  const int found = p.network.linkIndex.find(id ? id : "");
  if (found < 0) return kErrUndefLink;
  *index = found + 1;
  return 0;
}

TOOLKIT_API EN_getlinkid(EN_Project ph, int index, char* id) {
  if (!isLive(ph)) return kErrNoNetwork;
  const Project& p = *ph->project;
  if (!id) return kErrNumber;
  // Emptied before the remaining checks, so a failed call leaves a terminated string in the
  // buffer.
  id[0] = '\0';
  if (!p.open) return kErrNoNetwork;
  if (!validLink(p, index)) return kErrUndefLink;
  copyId(p.network.links[index - 1].id, id);
  return 0;
}

TOOLKIT_API EN_getlinktype(EN_Project ph, int index, int* linkType) {
  if (!isLive(ph)) return kErrNoNetwork;
  const Project& p = *ph->project;
  if (!linkType) return kErrNumber;
  *linkType = 0;
  if (!p.open) return kErrNoNetwork;
  if (!validLink(p, index)) return kErrUndefLink;
  *linkType = static_cast<int>(p.network.links[index - 1].type);
  return 0;
}

TOOLKIT_API EN_getlinknodes(EN_Project ph, int index, int* node1, int* node2) {
  if (!isLive(ph)) return kErrNoNetwork;
  const Project& p = *ph->project;
  if (!node1 || !node2) return kErrNumber;
  *node1 = *node2 = 0;
  if (!p.open) return kErrNoNetwork;
  if (!validLink(p, index)) return kErrUndefLink;
  *node1 = p.network.links[index - 1].from + 1;
  *node2 = p.network.links[index - 1].to + 1;
  return 0;
}

TOOLKIT_API EN_getvertexcount(EN_Project ph, int index, int* count) {
  if (!isLive(ph)) return kErrNoNetwork;
  const Project& p = *ph->project;
  if (!count) return kErrNumber;
  *count = 0;
  if (!p.open) return kErrNoNetwork;
  if (!validLink(p, index)) return kErrUndefLink;
  *count = p.network.links[index - 1].vertexCount;
  return 0;
}

TOOLKIT_API EN_getvertex(EN_Project ph, int index, int vertex, double* x, double* y) {
  if (!isLive(ph)) return kErrNoNetwork;
  const Project& p = *ph->project;
  if (!x || !y) return kErrNumber;
  // From here on an error leaves x and y untouched, unlike the getters above, which zero their
  // outputs first.
  if (!p.open) return kErrNoNetwork;
  if (!validLink(p, index)) return kErrUndefLink;
  const Link& link = p.network.links[index - 1];
  if (vertex < 1 || vertex > link.vertexCount) return kErrBadVertex;
  // Vertices of all links share one array, each link owning a run of vertexCount entries. With
  // firstVertex 10, the caller's vertex 3 is entry 12.
  const MapPoint& point = p.network.vertices[static_cast<size_t>(link.firstVertex + vertex - 1)];
  *x = point.x;
  *y = point.y;
  return 0;
}

namespace {
// Shared by the double and single-precision exports, so both make the same checks and differ only
// in the final cast. The output is zeroed before the checks, and an unknown property leaves it at
// 0.
template <typename Value>
inline int getLinkValue(const Project& p, int index, int property, Value* value) {
  if (!value) return kErrNumber;
  *value = 0;
  if (!p.open) return kErrNoNetwork;
  if (!validLink(p, index)) return kErrUndefLink;
  int error = 0;
  const double v = linkValue(p, index - 1, property, error);
  if (error) return error;
  *value = static_cast<Value>(v);
  return 0;
}
}  // namespace

TOOLKIT_API EN_getlinkvalue(EN_Project ph, int index, int property, double* value) {
  if (!isLive(ph)) return kErrNoNetwork;
  return getLinkValue(*ph->project, index, property, value);
}

TOOLKIT_API EN_setlinkvalue(EN_Project ph, int index, int property, double value) {
  if (!isLive(ph)) return kErrNoNetwork;
  Project& p = *ph->project;
  logCall(p, LoggedCall::SetLinkValue, index, property, value);
  if (!p.open) return kErrNoNetwork;
  if (!validLink(p, index)) return kErrUndefLink;
  // Needed before the range checks in setLinkValue, because NaN compares false with everything and
  // would pass tests such as v <= 0.
  if (!std::isfinite(value)) return kErrNumber;
  return setLinkValue(p, index - 1, property, value);
}

TOOLKIT_API EN_getpumptype(EN_Project ph, int linkIndex, int* pumpType) {
  if (!isLive(ph)) return kErrNoNetwork;
  const Project& p = *ph->project;
  if (!pumpType) return kErrNumber;
  *pumpType = 0;
  if (!p.open) return kErrNoNetwork;
  if (!validLink(p, linkIndex)) return kErrUndefLink;
  const Link& l = p.network.links[linkIndex - 1];
  // A negative pump index marks a link that is not a pump, and it must not be used to index the
  // pump list.
  if (l.pump < 0) return kErrParameter;
  *pumpType = static_cast<int>(p.network.pumps[l.pump].curveKind);
  return 0;
}

TOOLKIT_API EN_getheadcurveindex(EN_Project ph, int linkIndex, int* curveIndex) {
  if (!isLive(ph)) return kErrNoNetwork;
  const Project& p = *ph->project;
  if (!curveIndex) return kErrNumber;
  *curveIndex = 0;
  if (!p.open) return kErrNoNetwork;
  if (!validLink(p, linkIndex)) return kErrUndefLink;
  const Link& l = p.network.links[linkIndex - 1];
  // For a pump without a head curve the call succeeds and gives 0; only a link that is not a pump
  // is an error.
  if (l.pump < 0) return kErrParameter;
  *curveIndex = p.network.pumps[l.pump].headCurve;
  return 0;
}

// The 2.0-style functions: the same on the default project, values in
// single precision.

TOOLKIT_API ENgetlinkindex(const char* id, int* index) {
  return EN_getlinkindex(defaultHandle(), id, index);
}

TOOLKIT_API ENgetlinkid(int index, char* id) {
  return EN_getlinkid(defaultHandle(), index, id);
}

TOOLKIT_API ENgetlinktype(int index, int* linkType) {
  return EN_getlinktype(defaultHandle(), index, linkType);
}

TOOLKIT_API ENgetlinknodes(int index, int* node1, int* node2) {
  return EN_getlinknodes(defaultHandle(), index, node1, node2);
}

TOOLKIT_API ENgetvertexcount(int index, int* count) {
  return EN_getvertexcount(defaultHandle(), index, count);
}

TOOLKIT_API ENgetvertex(int index, int vertex, double* x, double* y) {
  return EN_getvertex(defaultHandle(), index, vertex, x, y);
}

TOOLKIT_API ENgetlinkvalue(int index, int property, float* value) {
  // Goes to the default project through api() instead of a handle, which spares this often
  // repeated call the handle check and a second conversion.
  return getLinkValue(api(), index, property, value);
}

TOOLKIT_API ENsetlinkvalue(int index, int property, float value) {
  // The float widens to double on the way, so logging, checks and unit conversion are those of the
  // EN_ form.
  return EN_setlinkvalue(defaultHandle(), index, property, value);
}

TOOLKIT_API ENgetpumptype(int linkIndex, int* pumpType) {
  return EN_getpumptype(defaultHandle(), linkIndex, pumpType);
}

TOOLKIT_API ENgetheadcurveindex(int linkIndex, int* curveIndex) {
  return EN_getheadcurveindex(defaultHandle(), linkIndex, curveIndex);
}
