// Solver set-up from the network model: the matrix pattern, the node-link
// adjacency, link resistances and pump curves in head-loss form, and the
// tank volume/level relations.
#include <algorithm>
#include <cmath>

#include "toolkit/hydraulics/solver_workspace.h"
#include "toolkit/hydraulics/structure_cache.h"
#include "toolkit/network/engine_math.h"

namespace engine {
namespace hydraulics {
namespace {

// Fits h = a + b q^c through (0,h0), (q1,h1), (q2,h2); false if the points
// do not make a falling power curve.
bool fitPowerCurve(double h0, double h1, double h2, double q1, double q2, double& a, double& b, double& c) {
  // Each test keeps a later step valid: positive, increasing flows and falling heads give positive
  // logarithm arguments and a nonzero divisor for c.
  if (h0 < kTiny || h0 - h1 < kTiny || h1 - h2 < kTiny || q1 < kTiny || q2 - q1 < kTiny) return false;
  a = h0;
  double h4 = h0 - h1, h5 = h0 - h2;
  // Subtracting the curve from h0 leaves h4 = -b q1^c and h5 = -b q2^c, so their ratio removes b
  // and the logarithms give c.
  c = logOf(h5 / h4) / logOf(q2 / q1);
  if (c <= 0.0 || c > 20.0) return false;
  b = -h4 / powOf(q1, c);
  return b < 0.0;
}

// Tries constant power first, then a power curve fitted to the head curve, then the raw curve
// points, and last the values held by the pump itself. It reads c.ws.units, so those must be set
// before the call.
PumpModel pumpModelOf(const Context& c, const Pump& pump) {
  PumpModel m;
  const double qu = c.ws.units.flow, hu = c.ws.units.length;
  const Curve* curve = nullptr;
  // Curve numbers count from 1, so 0 or a number past the end leaves the pump without a curve.
  if (pump.headCurve > 0 && pump.headCurve <= static_cast<int>(c.net.curves.size())) curve = &c.net.curves[pump.headCurve - 1];
  if (pump.curveKind == PumpCurveKind::ConstantPower || (!curve && pump.powerHp > 0.0)) {
    m.kind = PumpKind::ConstantPower;
    m.h0 = 0.0;
    // Head gain 8.814 hp / q. With SI units EPANET 2.3.5 divides the power
    // (already in hp) by the kW-per-hp factor once more here; the
    // reference's heads show it, so the engine does the same.
    m.r = -kHpHeadFactor * pump.powerHp / c.ws.units.power;
    m.n = -1.0;
    m.q0 = 1.0;
    m.qmax = kBig;
    m.hmax = kBig;
    return m;
  }
  if (curve && !curve->x.empty() && curve->x.size() == curve->y.size()) {
    const auto& x = curve->x;
    const auto& y = curve->y;
    const size_t n = x.size();
    double h0 = 0, h1 = 0, h2 = 0, q1 = 0, q2 = 0;
    bool power = false;
    if (n == 1) {
      power = true;
      h1 = y[0];
      q1 = x[0];
      // One design point is widened to three: shutoff head at 4/3 of the design head and zero head
      // at twice the design flow. The drops then stand near 1 to 4 over a doubling of flow, so c
      // comes out close to 2.
      h0 = 1.33334 * h1;
      q2 = 2.0 * q1;
      h2 = 0.0;
    } else if (n == 3 && x[0] == 0.0) {
      power = true;
      h0 = y[0];
      q1 = x[1];
      h1 = y[1];
      q2 = x[2];
      h2 = y[2];
    }
    double a, b, cexp;
    if (power && fitPowerCurve(h0, h1, h2, q1, q2, a, b, cexp)) {
      m.kind = PumpKind::PowerFunction;
      // Heads change sign because the model is a loss: h0 + r q^n is the negative of the gain a +
      // b q^c. With flow in internal units, q^c in curve units is larger by qu^c, hence that
      // factor in r.
      m.h0 = -a / hu;
      m.r = -b * (powOf(qu, cexp) / hu);
      m.n = cexp;
      m.q0 = q1 / qu;
      // The flow where a + b q^c reaches zero. A single point of flow 100 and head 30 gives a near
      // 40 and b near -0.001, so about 200 before the unit conversion.
      m.qmax = powOf(-a / b, 1.0 / cexp) / qu;
      m.hmax = h0 / hu;
      return m;
    }
    // Taken by curves of two points, of four or more, and of three that do not start at zero flow.
    // A one- or three-point curve whose fit failed still has power set and goes on to the fallback
    // below.
    if (!power && n >= 2) {
      m.kind = PumpKind::Custom;
      m.curve = pump.headCurve - 1;
      m.qmax = x[n - 1] / qu;
      m.q0 = (x[0] + x[n - 1]) / 2.0 / qu;
      m.hmax = y[0] / hu;
      m.h0 = -y[0] / hu;
      m.r = 0.0;
      m.n = 1.0;
      return m;
    }
  }
  // No usable curve: take the reader's fitted power function.
  m.kind = PumpKind::PowerFunction;
  m.h0 = -pump.shutoffHeadFt;
  m.r = pump.curveR;
  m.n = pump.curveN > 0.0 ? pump.curveN : 1.0;
  m.qmax = pump.maxFlowCfs > 0.0 ? pump.maxFlowCfs : kBig;
  m.hmax = pump.maxHeadFt > 0.0 ? pump.maxHeadFt : pump.shutoffHeadFt;
  m.q0 = pump.maxFlowCfs > 0.0 ? pump.maxFlowCfs / 2.0 : 1.0;
  return m;
}

}  // namespace

// Rebuilds the workspace and clears the solver state, so heads, flows and settings from an earlier
// run are lost. The order matters: junction numbers feed the matrix pattern, the pattern gives the
// columns, and the links copy those columns.
void buildWorkspace(Context& c) {
  auto& ws = c.ws;
  const int nn = static_cast<int>(c.net.nodes.size());
  const int nl = static_cast<int>(c.net.links.size());
  ws.units = unitFactors(c.net.options);
  // Only junctions get an unknown, numbered from 0 without gaps; other nodes keep -1.
  ws.unknown.assign(nn, -1);
  int count = 0;
  for (int i = 0; i < nn; ++i)
    if (c.net.nodes[i].type == NodeType::Junction) ws.unknown[i] = count++;
  ws.junctions = count;

  std::vector<std::pair<int, int>> pairs;
  pairs.reserve(nl);
  for (const Link& link : c.net.links) {
    if (link.from < 0 || link.to < 0 || link.from >= nn || link.to >= nn) continue;
    int a = ws.unknown[link.from], b = ws.unknown[link.to];
    // A link adds an off-diagonal entry only when it joins two different unknowns, so links to
    // fixed-head nodes and loops onto one node are left out.
    if (a >= 0 && b >= 0 && a != b) pairs.emplace_back(a, b);
  }
  buildSparseSystemKept(ws.system, count, pairs);
  ws.nodeColumn.assign(nn, -1);
  for (int i = 0; i < nn; ++i) ws.nodeColumn[i] = columnOf(ws.system, ws.unknown[i]);
  ws.links.assign(nl, SolverLink());
  for (int k = 0; k < nl; ++k) {
    const Link& link = c.net.links[k];
    SolverLink& l = ws.links[k];
    l.from = link.from;
    l.to = link.to;
    l.type = link.type;
    if (link.from < 0 || link.to < 0 || link.from >= nn || link.to >= nn) continue;
    l.fromColumn = ws.nodeColumn[link.from];
    l.toColumn = ws.nodeColumn[link.to];
    l.offSlot = offDiagonalSlot(ws.system, ws.unknown[link.from], ws.unknown[link.to]);
  }
  // Only check valves, pumps, FCVs and links to tanks or reservoirs have a
  // status the trials' checks decide; a pipe between two junctions never
  // takes one of the statuses the checks reset.
  ws.checkedLinks.clear();
  for (int k = 0; k < nl; ++k) {
    const SolverLink& l = ws.links[k];
    const bool checked = l.type == LinkType::CvPipe || l.type == LinkType::Pump || l.type == LinkType::Fcv;
    if (checked || l.fromColumn < 0 || l.toColumn < 0) ws.checkedLinks.push_back(k);
  }
  ws.pipeMask.assign(nl, 0);
  ws.otherLinks.clear();
  for (int k = 0; k < nl; ++k) {
    const LinkType type = ws.links[k].type;
    // As a 32-bit word -1 has all bits set, which lets the vector pipe pass use it directly as a
    // lane mask.
    if (type == LinkType::Pipe || type == LinkType::CvPipe) ws.pipeMask[k] = -1;
    else ws.otherLinks.push_back(k);
  }

  // Counts go one place to the right so that the running sum below turns them into start offsets.
  // For links 0-1 and 1-2 the counts 0,1,2,1 become 0,1,3,4, and node 1 owns entries 1 and 2.
  ws.adjStart.assign(nn + 1, 0);
  for (const Link& link : c.net.links) {
    if (link.from < 0 || link.to < 0 || link.from >= nn || link.to >= nn) continue;
    ws.adjStart[link.from + 1]++;
    ws.adjStart[link.to + 1]++;
  }
  for (int i = 0; i < nn; ++i) ws.adjStart[i + 1] += ws.adjStart[i];
  ws.adjLink.assign(ws.adjStart[nn], -1);
  // Write cursors, one per node; adjStart itself must stay unchanged as the index.
  std::vector<int> fill(ws.adjStart.begin(), ws.adjStart.end() - 1);
  // Going down through the links puts the highest link index first in each node's list. The skip
  // test must match the counting loop's, or entries would spill into the next node's range.
  for (int k = nl - 1; k >= 0; --k) {
    const Link& link = c.net.links[k];
    if (link.from < 0 || link.to < 0 || link.from >= nn || link.to >= nn) continue;
    ws.adjLink[fill[link.from]++] = k;
    ws.adjLink[fill[link.to]++] = k;
  }

  ws.resistance.assign(nl, 0.0);
  ws.minorLoss.assign(nl, 0.0);
  ws.flowPow.assign(nl, PowMemo());
  ws.friction.assign(nl, FrictionMemo());
  ws.emitterPow.assign(nn, PowMemo());
  ws.demandPow.assign(nn, PowMemo());
  ws.p.assign(nl, 0.0);
  ws.y.assign(nl, 0.0);
  ws.excessFlow.assign(nn, 0.0);
  ws.consumerFlow.assign(nn, 0.0);

  auto& st = c.st;
  st.head.assign(nn, 0.0);
  st.demand.assign(nn, 0.0);
  st.fullDemand.assign(nn, 0.0);
  st.emitterFlow.assign(nn, 0.0);
  st.flow.assign(nl, 0.0);
  st.setting.assign(nl, 0.0);
  st.status.assign(nl, SolverLinkStatus::Open);
  st.tankVolume.assign(c.net.tanks.size(), 0.0);
  st.energy.assign(c.net.pumps.size(), 0.0);
  updateLinkConstants(c);
}

namespace {

// Resistance and minor-loss coefficient of one link from its data and the
// options' headloss formula.
void updateOneLink(Context& c, int k) {
  auto& ws = c.ws;
  const Options& o = c.net.options;
  const Link& link = c.net.links[k];
  // A missing diameter or roughness becomes kTiny, since both are used as divisors or raised to
  // powers below.
  const double d = link.diameterFt > 0.0 ? link.diameterFt : kTiny;
  const double len = link.lengthFt;
  const double e = link.roughness > 0.0 ? link.roughness : kTiny;
  double r = kSmallCoeff;
  if (link.type == LinkType::Pipe || link.type == LinkType::CvPipe) {
    switch (o.headloss) {
      case HeadlossFormula::HazenWilliams:
        // headExponent is 1.852 under this formula, so it must be set before this runs. The two
        // powers are memoized separately, so a change of roughness leaves the diameter's power
        // usable.
        r = 4.727 * len / memoPow(ws.roughnessPow[k], e, ws.headExponent) / memoPow(ws.diameterPow[k], d, 4.871);
        break;
      case HeadlossFormula::DarcyWeisbach: {
        double area = kPi * (d * d) / 4.0;
        // The friction factor is left out: this is L / (2 g d A^2) with g = 32.2 ft/s^2. A 1 ft
        // pipe 1000 ft long gives about 25.2.
        r = len / 2.0 / 32.2 / d / (area * area);
        break;
      }
      case HeadlossFormula::ChezyManning: {
        // Manning's equation solved for slope, with velocity written as 4q / (pi d^2) and
        // hydraulic radius d / 4; t gathers all but the flow and radius terms.
        double t = 4.0 * e / (1.49 * kPi * (d * d));
        r = t * t * powOf(d / 4.0, -1.333) * len;
        break;
      }
    }
  } else if (link.type == LinkType::Pump) {
    r = kBigCoeff;
  }
  ws.resistance[k] = r;
  ws.minorLoss[k] = link.type == LinkType::Pump ? 0.0 : kMinorLossFactor * link.minorLoss / (d * d) / (d * d);
}

}  // namespace

// Units and exponents come first because the per-link and pump calculations read them. Call this
// after a change of options, not just the single-link update.
void updateLinkConstants(Context& c) {
  auto& ws = c.ws;
  const Options& o = c.net.options;
  ws.units = unitFactors(o);
  ws.headExponent = o.headloss == HeadlossFormula::HazenWilliams ? 1.852 : 2.0;
  // An emitter's flow grows as pressure to the exponent, so the loss form needs the reciprocal:
  // 0.5 gives 2.
  ws.flowExponentEmitter = o.emitterExponent > 0.0 ? 1.0 / o.emitterExponent : 2.0;
  const int nl = static_cast<int>(c.net.links.size());
  ws.resistance.resize(nl, 0.0);
  ws.minorLoss.resize(nl, 0.0);
  ws.roughnessPow.resize(nl);
  ws.diameterPow.resize(nl);
  for (int k = 0; k < nl; ++k) updateOneLink(c, k);
  updatePumpModels(c);
}

// Reuses the units and head exponent of the last full update, and rebuilds the pump model too when
// the link is a pump.
void updateLinkConstant(Context& c, int k) {
  if (k < 0 || k >= static_cast<int>(c.ws.resistance.size())) return;
  updateOneLink(c, k);
  const int pump = c.net.links[k].pump;
  if (c.net.links[k].type == LinkType::Pump && pump >= 0 && pump < static_cast<int>(c.ws.pumps.size()))
    c.ws.pumps[pump] = pumpModelOf(c, c.net.pumps[pump]);
}

// Models are pushed in network order, so a link's pump index serves for both lists.
void updatePumpModels(Context& c) {
  c.ws.pumps.clear();
  for (const Pump& pump : c.net.pumps) c.ws.pumps.push_back(pumpModelOf(c, pump));
}

void initialLinkFlow(Context& c, int k, SolverLinkStatus status, double setting) {
  const Link& link = c.net.links[k];
  // Relies on the enum's order: each status up to Closed counts as closed and gets the token flow
  // kZeroFlow.
  if (status <= SolverLinkStatus::Closed) {
    c.st.flow[k] = kZeroFlow;
  } else if (link.type == LinkType::Pump && link.pump >= 0) {
    c.st.flow[k] = setting * c.ws.pumps[link.pump].q0;
  } else {
    // The pipe's area in square feet, which is the flow at 1 ft/s: about 0.785 cfs for a 1 ft
    // diameter.
    c.st.flow[k] = kPi * (link.diameterFt * link.diameterFt) / 4.0;
  }
}

// Linear interpolation held at the end values outside the curve; an empty curve gives 0. With
// yFromX false the axes swap, so the values searched must rise in either use.
double curveValue(const Curve& curve, double v, bool yFromX) {
  const auto& xs = yFromX ? curve.x : curve.y;
  const auto& ys = yFromX ? curve.y : curve.x;
  const size_t n = std::min(xs.size(), ys.size());
  if (n == 0) return 0.0;
  if (v <= xs[0]) return ys[0];
  for (size_t k = 1; k < n; ++k) {
    if (xs[k] >= v) {
      double dx = xs[k] - xs[k - 1];
      double dy = ys[k] - ys[k - 1];
      // A vertical step would divide by nearly zero, so the later point's value is taken.
      if (std::fabs(dx) < kTiny) return ys[k];
      // Measured back from the upper point: between (0,0) and (10,100), v = 4 gives 100 - 6 * 100
      // / 10 = 40.
      return ys[k] - (xs[k] - v) * dy / dx;
    }
  }
  return ys[n - 1];
}

double tankVolumeAt(const Context& c, int t, double head) {
  const Tank& tank = c.net.tanks[t];
  if (tank.volumeCurve <= 0 || tank.volumeCurve > static_cast<int>(c.net.curves.size()))
    return tank.minVolumeFt3 + (head - tank.minHeadFt) * tank.areaFt2;
  const Curve& curve = c.net.curves[tank.volumeCurve - 1];
  // Volume curves are in user units and start from the tank's bottom, so the head becomes a level
  // and is converted before the lookup, and the volume is converted back after it.
  double level = (head - c.net.nodes[tank.node].elevationFt) * c.ws.units.length;
  return curveValue(curve, level, true) / c.ws.units.volume;
}

// The inverse of tankVolumeAt, reading the same curve with its axes swapped. Volumes beyond the
// curve's ends give the end level.
double tankHeadAt(const Context& c, int t, double volume) {
  const Tank& tank = c.net.tanks[t];
  if (tank.volumeCurve <= 0 || tank.volumeCurve > static_cast<int>(c.net.curves.size())) {
    // Without area the volume says nothing about the level, and the division below would fail.
    if (tank.areaFt2 <= 0.0) return tank.minHeadFt;
    return tank.minHeadFt + (volume - tank.minVolumeFt3) / tank.areaFt2;
  }
  const Curve& curve = c.net.curves[tank.volumeCurve - 1];
  double level = curveValue(curve, volume * c.ws.units.volume, false) / c.ws.units.length;
  return level + c.net.nodes[tank.node].elevationFt;
}

// Pattern numbers count from 1; no pattern, an unknown one or an empty one leaves the value
// unscaled.
double patternFactor(const Network& net, int pattern, long period) {
  if (pattern <= 0 || pattern > static_cast<int>(net.patterns.size())) return 1.0;
  const auto& f = net.patterns[pattern - 1].factors;
  if (f.empty()) return 1.0;
  // The remainder of a negative number is negative in C++ and would make a bad index.
  if (period < 0) period = 0;
  // The pattern repeats: with 24 factors, period 25 uses the factor at index 1.
  return f[static_cast<size_t>(period % static_cast<long>(f.size()))];
}

}  // namespace hydraulics
}  // namespace engine
