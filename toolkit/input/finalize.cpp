// End of input: defaults that depend on the whole file, and the conversion
// of every value from the file's units to internal units (done once, here).
#include <cmath>

#include "toolkit/input/parser.h"
#include "toolkit/network/curves.h"
#include "toolkit/network/engine_math.h"
#include "toolkit/network/units.h"
#include "toolkit/report/error_table.h"

namespace engine {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Converts a valve or pump setting from user units.
double settingToInternal(LinkType type, double setting, const UnitFactors& f) {
  switch (type) {
    case LinkType::Prv:
    case LinkType::Psv:
    case LinkType::Pbv: return setting / f.pressure;
    case LinkType::Fcv: return setting / f.flow;
    default: return setting;
  }
}

void adjustTimes(Network& net) {
  Times& t = net.times;
  if (t.patternStep <= 0) t.patternStep = 3600;
  if (t.reportStep == 0) t.reportStep = t.patternStep;
  if (t.hydraulicStep <= 0) t.hydraulicStep = 3600;
  if (t.hydraulicStep > t.patternStep) t.hydraulicStep = t.patternStep;
  if (t.hydraulicStep > t.reportStep) t.hydraulicStep = t.reportStep;
  if (t.reportStart > t.duration) t.reportStart = 0;
  if (t.qualityStep == 0) t.qualityStep = t.hydraulicStep / 10;
  if (t.ruleStep == 0) t.ruleStep = t.hydraulicStep / 10;
  if (t.ruleStep > t.hydraulicStep) t.ruleStep = t.hydraulicStep;
  if (t.qualityStep > t.hydraulicStep) t.qualityStep = t.hydraulicStep;
}

void convertTanks(Network& net, const UnitFactors& f) {
  for (size_t i = 0; i < net.tanks.size(); ++i) {
    Tank& t = net.tanks[i];
    Node& node = net.nodes[t.node];
    if (t.isReservoir) {
      // Elevation already converted; a zero-diameter tank keeps its level.
      t.initialHeadFt = node.elevationFt + (t.zeroDiameterTank ? t.initialHeadFt / f.length : 0.0);
      t.minHeadFt = t.maxHeadFt = t.initialHeadFt;
      continue;
    }
    const double el = node.elevationFt;
    // Levels, diameter and minimum volume as read, in the user's units.
    const double initLevel = t.initialHeadFt, minLevel = t.minHeadFt, maxLevel = t.maxHeadFt;
    const double diameter = t.diameterFt, minVolume = t.minVolumeFt3;
    t.initialHeadFt = el + initLevel / f.length;
    t.minHeadFt = el + minLevel / f.length;
    t.maxHeadFt = el + maxLevel / f.length;
    t.diameterFt = diameter / f.length;
    t.areaFt2 = kPi * (t.diameterFt * t.diameterFt) / 4.0;
    t.minVolumeFt3 = minVolume / f.volume;
    if (t.volumeCurve > 0) {
      Curve& curve = net.curves[t.volumeCurve - 1];
      curve.type = CurveType::Volume;
      // The diameter of a tank with a volume curve is that of the cylinder
      // holding the curve's volume range over its depth range, as EPANET
      // reports it.
      const size_t last = curve.x.size() - 1;
      if (last > 0 && curve.x[last] != curve.x[0]) {
        const double areaUser = (curve.y[last] - curve.y[0]) / (curve.x[last] - curve.x[0]);
        if (areaUser > 0.0) {
          t.diameterFt = std::sqrt(4.0 * areaUser / kPi) / f.length;
          t.areaFt2 = kPi * (t.diameterFt * t.diameterFt) / 4.0;
        }
      }
      t.minVolumeFt3 = tankVolumeAt(net, static_cast<int>(i), t.minHeadFt);
      t.initialVolumeFt3 = tankVolumeAt(net, static_cast<int>(i), t.initialHeadFt);
      t.maxVolumeFt3 = tankVolumeAt(net, static_cast<int>(i), t.maxHeadFt);
    } else {
      // Without a minimum volume the tank is a full cylinder down to its
      // bottom. The volumes are worked out in the user's units and then
      // converted, as EPANET does: the last bits of every later level follow.
      const double area = kPi * (diameter * diameter) / 4.0;
      const double vmin = minVolume > 0.0 ? minVolume : area * minLevel;
      t.minVolumeFt3 = vmin / f.volume;
      t.initialVolumeFt3 = (vmin + area * (initLevel - minLevel)) / f.volume;
      t.maxVolumeFt3 = (vmin + area * (maxLevel - minLevel)) / f.volume;
    }
  }
}

void convertControls(Network& net, const UnitFactors& f) {
  for (Control& c : net.controls) {
    const LinkType type = net.links[c.link].type;
    if (c.hasSetting) c.setting = settingToInternal(type, c.setting, f);
    if (c.node >= 0) {
      const Node& node = net.nodes[c.node];
      // A tank's control level is a water level; a junction's a pressure.
      c.gradeFt = node.elevationFt + c.gradeFt / (node.type == NodeType::Junction ? f.pressure : f.length);
    }
  }
}

void convertRules(Network& net, const UnitFactors& f) {
  for (Rule& r : net.rules) {
    for (RulePremise& p : r.premises) {
      if (p.comparesStatus) continue;
      switch (p.variable) {
        case RuleVariable::Demand:
        case RuleVariable::Flow: p.value /= f.flow; break;
        case RuleVariable::Head:
        case RuleVariable::Grade:
        case RuleVariable::Level: p.value /= f.length; break;
        case RuleVariable::Pressure: p.value /= f.pressure; break;
        case RuleVariable::Power: p.value /= f.power; break;
        case RuleVariable::FillTime:
        case RuleVariable::DrainTime: p.value *= 3600.0; break;
        case RuleVariable::Setting:
          if (p.object == RuleObject::Link && p.index >= 0)
            p.value = settingToInternal(net.links[p.index].type, p.value, f);
          break;
        default: break;
      }
    }
    for (auto* actions : {&r.thenActions, &r.elseActions})
      for (RuleAction& a : *actions)
        if (!a.setsStatus) a.setting = settingToInternal(net.links[a.link].type, a.setting, f);
  }
}

}  // namespace

int finalizeNetwork(Network& net, std::string& errorId) {
  Options& o = net.options;
  // Pressures are in the units the file gives, whatever the flow units;
  // without one, psi for US flow units and metres for SI.
  if (!o.pressureUnitsGiven) o.pressureUnits = isSiFlowUnits(o.flowUnits) ? PressureUnits::Meters : PressureUnits::Psi;
  const UnitFactors f = unitFactors(o);

  if (o.demandModel == DemandModel::Pda && o.requiredPressure - o.minPressure < 0.1) return kErrPdaLimits;

  // Default demand pattern: [OPTIONS] PATTERN, else a pattern named "1".
  o.defaultPattern = net.patternIndex.find(o.defaultPatternId) + 1;
  for (Pattern& pat : net.patterns)
    if (pat.factors.empty()) pat.factors.push_back(1.0);

  const double emitterPower = 1.0 / o.emitterExponent;
  for (Node& node : net.nodes) {
    node.elevationFt /= f.length;
    if (node.emitterCoeff > 0.0) node.emitterCoeff = emitterLoss(node.emitterCoeff, emitterPower, f.flow, f.emitterPressure);
    for (Demand& d : node.demands) {
      d.baseCfs /= f.flow;
      if (d.pattern == 0 && o.defaultPattern > 0) {
        d.pattern = o.defaultPattern;
        d.usesDefaultPattern = true;
      }
    }
  }
  convertTanks(net, f);

  for (Link& l : net.links) {
    if (l.type == LinkType::Pump) {
      Pump& p = net.pumps[l.pump];
      p.initialSpeed = l.initialSetting;
      p.powerHp /= f.power;
      continue;
    }
    l.diameterFt /= f.diameter;
    if (l.type == LinkType::Pipe || l.type == LinkType::CvPipe) {
      l.lengthFt /= f.length;
      if (o.headloss == HeadlossFormula::DarcyWeisbach) l.roughness /= 1000.0 * f.length;
      l.initialSetting = l.roughness;
    } else {
      l.initialSetting = settingToInternal(l.type, l.initialSetting, f);
      if (l.type == LinkType::Gpv && l.valve >= 0 && net.valves[l.valve].curve > 0)
        net.curves[net.valves[l.valve].curve - 1].type = CurveType::Headloss;
    }
  }
  // Pump curves are checked again when the solver opens; errors are reported there.
  for (size_t i = 0; i < net.pumps.size(); ++i) {
    updatePumpCurve(net, static_cast<int>(i));
    if (net.pumps[i].efficiencyCurve > 0) net.curves[net.pumps[i].efficiencyCurve - 1].type = CurveType::Efficiency;
  }
  convertControls(net, f);
  convertRules(net, f);

  o.headError /= f.length;
  o.flowChange /= f.flow;
  o.minPressure /= f.pressure;
  o.requiredPressure /= f.pressure;
  // Viscosity and diffusivity are relative to water at 20 C unless given as
  // small absolute values (ft2/s, or m2/s for SI units).
  const double area = f.si ? kMPerFt * kMPerFt : 1.0;
  o.viscosity = o.viscosity > 1.0e-3 ? o.viscosity * kWaterViscosityFt2s : o.viscosity / area;
  o.diffusivity = o.diffusivity > 1.0e-3 ? o.diffusivity * kChlorineDiffusivityFt2s : o.diffusivity / area;
  if (o.qualityType == QualityType::Trace && o.traceNode < 0) {
    errorId.clear();
    return kErrTraceNode;
  }
  adjustTimes(net);
  return 0;
}

}  // namespace engine
