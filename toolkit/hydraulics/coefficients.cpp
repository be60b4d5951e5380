// Head-loss coefficients of the gradient method for every link kind: for a
// link with flow q and head loss h(q) the solver uses p = 1/h'(q) and
// y = h(q)/h'(q), so that the Newton update is q' = q - y + p (H1 - H2).
// Formulas: Hazen-Williams, Darcy-Weisbach with the Swamee-Jain friction
// factor (Dunlop's polynomial for 2000 < Re < 4000, Hagen-Poiseuille below),
// Chezy-Manning; minor losses Km q^2; pumps on power-function or piecewise
// linear curves scaled by the affinity laws; emitters and pressure-driven
// demands as fictitious links to a datum.
#include <cmath>

#include "toolkit/hydraulics/power_law_pipes.h"
#include "toolkit/hydraulics/solver_workspace.h"
#include "toolkit/network/engine_math.h"
#include "toolkit/network/engine_pow_batch.h"

namespace engine {
namespace hydraulics {
namespace {

constexpr double kReLaminarW = 1.57079632679489661930e+03;   // 500 pi: Re = 2000 in units of q/(nu d)
constexpr double kReTurbulentW = 3.14159265358979323850e+03; // 1000 pi: Re = 4000
constexpr double kSwameeA = 4.61841319859066668690e+00;      // 5.74 (pi/4)^0.9
constexpr double kLog10Factor = -8.68588963806503655300e-01; // -2 / ln(10)
constexpr double kDunlopB = 3.28895476345399058690e-03;      // 5.74 / 4000^0.9
constexpr double kDunlopC = -5.14214965799093883760e-03;     // -2*0.9*2/ln(10) * 5.74/4000^0.9

inline double sign(double v) { return v < 0.0 ? -1.0 : 1.0; }

}  // namespace

namespace {

bool memoHolds(const PowMemo& memo, double x, double y) {
  // The flow is the key that changes most often: compared first.
  return memo.x == bitsOf(x) && memo.y == bitsOf(y) && memo.filled;
}

void keepPow(PowMemo& memo, double x, double y, double value) {
  memo.x = bitsOf(x);
  memo.y = bitsOf(y);
  memo.value = value;
  memo.filled = true;
}

}  // namespace

double memoPow(PowMemo& memo, double x, double y) {
  if (!memoHolds(memo, x, y)) keepPow(memo, x, y, powOf(x, y));
  return memo.value;
}

namespace {

void closedLink(Context& c, int k) {
  c.ws.p[k] = 1.0 / kBigCoeff;
  c.ws.y[k] = c.st.flow[k];
}

// Swamee-Jain friction factor and its derivative with respect to flow, from
// w = q/s (Re 4000 and above) and w^0.9.
double turbulentFrictionFactor(double q, double e, double wPow, double& dfdq) {
  double y1 = kSwameeA / wPow;
  double y2 = e / 3.7 + y1;
  double y3 = kLog10Factor * logOf(y2);
  double f = 1.0 / (y3 * y3);
  dfdq = 1.8 * f * y1 * kLog10Factor / y2 / y3 / q;
  return f;
}

// Friction factor and its derivative with respect to flow.
double frictionFactor(double q, double e, double s, double& dfdq) {
  const double w = q / s;
  if (w >= kReTurbulentW) return turbulentFrictionFactor(q, e, powOf(w, 0.9), dfdq);
  double y2 = e / 3.7 + kDunlopB;
  double y3 = kLog10Factor * logOf(y2);
  double fa = 1.0 / (y3 * y3);
  double fb = (2.0 + kDunlopC / (y2 * y3)) * fa;
  double r = w / kReLaminarW;
  double x1 = 7.0 * fa - fb;
  double x2 = 0.128 - 17.0 * fa + 2.5 * fb;
  double x3 = -0.128 + 13.0 * fa - (fb + fb);
  double x4 = 0.032 - 3.0 * fa + 0.5 * fb;
  dfdq = (x2 + r * (2.0 * x3 + r * 3.0 * x4)) / s / kReLaminarW;
  return x1 + r * (x2 + r * (x3 + r * x4));
}

bool frictionMemoHolds(const FrictionMemo& memo, double q, double e, double s) {
  return memo.q == bitsOf(q) && memo.e == bitsOf(e) && memo.s == bitsOf(s) && memo.filled;
}

void keepFrictionFactor(FrictionMemo& memo, double q, double e, double s, double f, double dfdq) {
  memo.f = f;
  memo.dfdq = dfdq;
  memo.q = bitsOf(q);
  memo.e = bitsOf(e);
  memo.s = bitsOf(s);
  memo.filled = true;
}

// The friction factor of link k, formed anew only when one of its inputs
// has changed since the last time.
double keptFrictionFactor(FrictionMemo& memo, double q, double e, double s, double& dfdq) {
  if (!frictionMemoHolds(memo, q, e, s)) {
    double derivative = 0.0;
    const double f = frictionFactor(q, e, s, derivative);
    keepFrictionFactor(memo, q, e, s, f, derivative);
  }
  dfdq = memo.dfdq;
  return memo.f;
}

// A Darcy-Weisbach pipe's |q|, relative roughness e and viscosity x diameter s.
void darcyWeisbachArguments(const Context& c, int k, double& q, double& e, double& s) {
  const Link& link = c.net.links[k];
  const double d = link.diameterFt;
  q = std::fabs(c.st.flow[k]);
  e = link.roughness / d;
  s = c.net.options.viscosity * d;
}

void darcyWeisbachPipe(Context& c, int k) {
  const double flow = c.st.flow[k];
  double q, e, s;
  darcyWeisbachArguments(c, k, q, e, s);
  const double r = c.ws.resistance[k];
  const double ml = c.ws.minorLoss[k];
  double hloss, hgrad;
  if (q <= kReLaminarW * s) {
    double rl = 16.0 * kPi * s * r;  // Hagen-Poiseuille: f = 64/Re
    hloss = flow * (rl + ml * q);
    hgrad = rl + 2.0 * ml * q;
  } else {
    double dfdq = 0.0;
    double f = keptFrictionFactor(c.ws.friction[k], q, e, s, dfdq);
    double r1 = f * r + ml;
    hloss = r1 * q * flow;
    hgrad = 2.0 * r1 * q + dfdq * r * q * q;
  }
  c.ws.p[k] = 1.0 / hgrad;
  c.ws.y[k] = hloss / hgrad;
}

PowerLawPipeArrays powerLawPipeArrays(Context& c) {
  return PowerLawPipeArrays{c.st.flow.data(),       c.st.status.data(),    c.ws.pipeMask.data(),
                            c.ws.resistance.data(), c.ws.minorLoss.data(), c.ws.flowPow.data(),
                            c.ws.p.data(),          c.ws.y.data()};
}

void darcyWeisbachPipeCoefficients(Context& c, int k) {
  if (c.st.status[k] <= SolverLinkStatus::Closed) return closedLink(c, k);
  darcyWeisbachPipe(c, k);
}

void pumpCoefficients(Context& c, int k) {
  const double speed = c.st.setting[k];
  const Link& link = c.net.links[k];
  if (c.st.status[k] <= SolverLinkStatus::Closed || speed == 0.0 || link.pump < 0) return closedLink(c, k);
  PumpModel& pump = c.ws.pumps[link.pump];
  const double q = std::fabs(c.st.flow[k]);
  double h0, hgrad, hloss;
  if (pump.kind == PumpKind::Custom) {
    double intercept, slope;
    curveSegment(c, pump.curve, q / speed, intercept, slope);
    pump.h0 = -intercept;
    pump.r = -slope;
    pump.n = 1.0;
    h0 = pump.h0 * speed * speed;
    hgrad = pump.r * speed;
    hloss = h0 + hgrad * c.st.flow[k];  // the segment extends to reverse flow
  } else {
    h0 = speed * speed * pump.h0;
    // The gradient is taken at |q|; the loss uses the signed flow, so that a
    // reverse flow meets a rising head gain and the Newton step turns it.
    const double n = pump.n;
    // pow(1, y) is 1 exactly: a pump at full speed keeps its coefficient.
    const double r = speed == 1.0 ? pump.r : pump.r * memoPow(pump.speedPow, speed, 2.0 - n);
    if (pump.kind == PumpKind::ConstantPower) {
      // Head gain -r/q (r < 0) for the pump's power: loss r/q, gradient
      // -r/q^2, formed by division as EPANET forms them.
      const double qq = q > 0.0 ? q : kTiny;
      hgrad = -r / qq / qq;
      // At so small a flow the head gain is beyond any the network can
      // meet: the pump stands closed in this trial, its status untouched,
      // and takes up its curve again once a trial gives it flow.
      if (hgrad > kBigCoeff) return closedLink(c, k);
      hloss = r / qq;
    } else if (n != 1.0) {
      double qq = q > 0.0 ? q : (n < 1.0 ? kTiny : 0.0);
      hgrad = n * r * memoPow(c.ws.flowPow[k], qq, n - 1.0);
      hloss = h0 + hgrad * c.st.flow[k] / n;
    } else {
      hgrad = r;
      hloss = h0 + r * c.st.flow[k];
    }
  }
  if (hgrad < kMinGradient) {
    hgrad = kMinGradient;
    hloss = h0 + hgrad * c.st.flow[k];
  }
  c.ws.p[k] = 1.0 / hgrad;
  c.ws.y[k] = hloss / hgrad;
}

void tcvCoefficients(Context& c, int k) {
  const double setting = c.st.setting[k];
  if (setting == kMissingSetting) return valveHeadlossCoefficients(c, k);
  const double saved = c.ws.minorLoss[k];
  const double d = c.net.links[k].diameterFt;
  // The setting's loss coefficient divides by d^4 formed as (d d)(d d), not
  // step by step as a pipe's minor loss does: the two differ in the last bit.
  c.ws.minorLoss[k] = kMinorLossFactor * setting / ((d * d) * (d * d));
  valveHeadlossCoefficients(c, k);
  c.ws.minorLoss[k] = saved;
}

void pbvCoefficients(Context& c, int k) {
  const double setting = c.st.setting[k];
  if (setting == kMissingSetting || setting == 0.0) return valveHeadlossCoefficients(c, k);
  const double q = c.st.flow[k];
  if (c.ws.minorLoss[k] * q * q > setting) return valveHeadlossCoefficients(c, k);
  // Hold the head loss at the setting.
  c.ws.p[k] = kBigCoeff;
  c.ws.y[k] = setting * kBigCoeff;
}

void gpvCoefficients(Context& c, int k) {
  if (c.st.status[k] == SolverLinkStatus::Closed) return valveHeadlossCoefficients(c, k);
  const Link& link = c.net.links[k];
  int curve = -1;
  if (link.valve >= 0 && link.valve < static_cast<int>(c.net.valves.size())) curve = c.net.valves[link.valve].curve - 1;
  if (curve < 0 && c.st.setting[k] >= 1.0) curve = static_cast<int>(std::lround(c.st.setting[k])) - 1;
  if (curve < 0 || curve >= static_cast<int>(c.net.curves.size())) return valveHeadlossCoefficients(c, k);
  double q = std::fabs(c.st.flow[k]);
  if (q < kTiny) q = kTiny;
  double h0, r;
  curveSegment(c, curve, q, h0, r);
  if (r < kTiny) r = kTiny;
  c.ws.p[k] = 1.0 / r;
  c.ws.y[k] = (h0 / r + q) * sign(c.st.flow[k]);
}

}  // namespace

void valveHeadlossCoefficients(Context& c, int k) {
  const double flow = c.st.flow[k];
  if (c.st.status[k] <= SolverLinkStatus::Closed) return closedLink(c, k);
  const double km = c.ws.minorLoss[k];
  if (km > 0.0) {
    double hgrad = 2.0 * km * std::fabs(flow);
    double hloss;
    if (hgrad < kMinGradient) {
      // Below the smallest gradient the loss is the straight line of slope
      // kMinGradient / 2 that meets km q^2 where 2 km q = kMinGradient.
      hgrad = kMinGradient / 2.0;
      hloss = flow * hgrad;
    } else {
      hloss = flow * hgrad / 2.0;
    }
    // y is formed from the loss, not as flow/2 directly: the two differ
    // in the last bit, and the heads carry that bit.
    c.ws.p[k] = 1.0 / hgrad;
    c.ws.y[k] = hloss / hgrad;
  } else {
    // Open valve without minor loss: a low-resistance linear relation.
    c.ws.p[k] = 1.0 / kSmallCoeff;
    c.ws.y[k] = flow;
  }
}

void curveSegment(const Context& c, int curveIndex, double flowCfs, double& h0Ft, double& slope) {
  const Curve& curve = c.net.curves[curveIndex];
  const auto& x = curve.x;
  const auto& y = curve.y;
  const int n = static_cast<int>(std::min(x.size(), y.size()));
  const double q = flowCfs * c.ws.units.flow;  // the curve is kept in user units
  if (n < 2) {
    h0Ft = n == 1 ? y[0] / c.ws.units.length : 0.0;
    slope = 0.0;
    return;
  }
  int k2 = 0;
  while (k2 < n && x[k2] < q) ++k2;
  if (k2 == 0) ++k2;
  else if (k2 == n) --k2;
  const int k1 = k2 - 1;
  double r = (y[k2] - y[k1]) / (x[k2] - x[k1]);
  double h = y[k1] - r * x[k1];
  h0Ft = h / c.ws.units.length;
  slope = r * c.ws.units.flow / c.ws.units.length;
}

// Continuous barriers (Todini et al., J. Hydroinformatics 24:697, 2022, as
// EPANET 2.3 uses them) that keep a flow on one side of a limit: in a = s x,
// x the flow past the limit, the loss (a + sqrt(a^2 + w^2)) / 2 has a slope
// of s beyond the limit, nothing well inside it, and a loss of w / 2 =
// 5e-4 ft at the limit, the values EPANET 2.3.5's trials show.
namespace {

constexpr double kBarrierSlope = 1.0e9;    // ft per cfs
constexpr double kBarrierWidth2 = 1.0e-6;  // ft^2

// Adds the barrier against a flow above its limit (x = flow - limit > 0).
void addUpperBarrier(double x, double& hloss, double& hgrad) {
  const double a = kBarrierSlope * x;
  const double b = std::sqrt(a * a + kBarrierWidth2);
  hloss += (a + b) / 2.0;
  hgrad += kBarrierSlope / 2.0 * (1.0 + a / b);
}

// Adds the barrier against a flow below zero.
void addLowerBarrier(double x, double& hloss, double& hgrad) {
  const double a = kBarrierSlope * x;
  const double b = std::sqrt(a * a + kBarrierWidth2);
  hloss += (a - b) / 2.0;
  hgrad += kBarrierSlope / 2.0 * (1.0 - a / b);
}

}  // namespace

namespace {

// The arguments of node i's emitter power |q|^(1/e - 1).
void emitterPowArguments(const Context& c, int i, double& x, double& y) {
  x = std::fabs(c.st.emitterFlow[i]);
  y = c.ws.flowExponentEmitter - 1.0;
}

// The arguments of node i's pressure-driven demand power |d/D|^(n - 1);
// false where d is 0 (the demand takes no power).
bool demandPowArguments(const Context& c, int i, double n, double& x, double& y) {
  const double r = c.ws.consumerFlow[i] / c.st.fullDemand[i];
  x = std::fabs(r);
  y = n - 1.0;
  return r != 0.0;
}

}  // namespace

void emitterHeadloss(const Context& c, int i, double& hloss, double& hgrad) {
  // Emitter: q = C p^e, held as head loss p = ke q^(1/e).
  const double qexp = c.ws.flowExponentEmitter;
  double ke = c.net.nodes[i].emitterCoeff;
  if (ke < kSmallCoeff) ke = kSmallCoeff;
  const double q = c.st.emitterFlow[i];
  double x, y;
  emitterPowArguments(c, i, x, y);
  hgrad = qexp * ke * memoPow(c.ws.emitterPow[i], x, y);
  if (hgrad < kMinGradient) {
    hgrad = kMinGradient;
    hloss = hgrad * q;
  } else {
    hloss = hgrad * q / qexp;
  }
  // Without backflow the barrier holds the emitter's outflow at 0 or above.
  if (!c.net.options.emitterBackflow) addLowerBarrier(q, hloss, hgrad);
}

void demandHeadloss(const Context& c, int i, double dp, double n, double& hloss, double& hgrad) {
  // Pressure-driven demand d = D ((p - pmin)/(preq - pmin))^(1/n), held as
  // head loss over a fictitious link: the inverted demand function dp r^n
  // (r = d / D, taken as odd in r so that a trial's negative demand has a
  // loss of its own sign) plus the barriers that keep d within 0 and D.
  const double d = c.ws.consumerFlow[i];
  const double dfull = c.st.fullDemand[i];
  double hp = 0.0, gp = 0.0;
  double x, y;
  if (demandPowArguments(c, i, n, x, y)) {
    gp = n * dp * memoPow(c.ws.demandPow[i], x, y) / dfull;
    hp = gp * d / n;
  }
  hloss = hp;
  hgrad = gp;
  addUpperBarrier(d - dfull, hloss, hgrad);
  addLowerBarrier(d, hloss, hgrad);
  if (hgrad < kMinGradient) hgrad = kMinGradient;
}

namespace {

// Whether link k's coefficients need a power that its memo does not hold:
// a pipe's or power-function pump's flow power, or w^0.9 of a Darcy-Weisbach
// pipe in turbulent flow whose friction memo misses; if so, its arguments,
// formed as powerLawPipe, pumpCoefficients and darcyWeisbachPipe form them.
bool powerArguments(const Context& c, int k, double& x, double& y) {
  if (c.st.status[k] <= SolverLinkStatus::Closed) return false;
  const LinkType type = c.ws.links[k].type;
  if (type == LinkType::Pipe || type == LinkType::CvPipe) {
    if (c.net.options.headloss == HeadlossFormula::DarcyWeisbach) {
      double q, e, s;
      darcyWeisbachArguments(c, k, q, e, s);
      if (q <= kReLaminarW * s || frictionMemoHolds(c.ws.friction[k], q, e, s)) return false;
      x = q / s;
      y = 0.9;
      return x >= kReTurbulentW;
    }
    x = std::fabs(c.st.flow[k]);
    y = c.ws.headExponent - 1.0;
    return !memoHolds(c.ws.flowPow[k], x, y);
  }
  if (type != LinkType::Pump || c.st.setting[k] == 0.0) return false;
  // Only pumps read the network's large link record, for their pump index.
  const int index = c.net.links[k].pump;
  if (index < 0) return false;
  const PumpModel& pump = c.ws.pumps[index];
  if (pump.kind != PumpKind::PowerFunction || pump.n == 1.0) return false;
  const double q = std::fabs(c.st.flow[k]);
  x = q > 0.0 ? q : (pump.n < 1.0 ? kTiny : 0.0);
  y = pump.n - 1.0;
  return !memoHolds(c.ws.flowPow[k], x, y);
}

// The batch scratch with room for n powers.
PowBatchScratch& batchScratch(Context& c, size_t n) {
  PowBatchScratch& b = c.ws.powBatch;
  if (b.item.size() < n) {
    b.item.resize(n);
    b.x.resize(n);
    b.y.resize(n);
    b.value.resize(n);
  }
  return b;
}

// Forms, by one powBatch call, the powers of the links whose memos miss and
// keeps them in the memos, where the per-link pass then takes them. Each
// link's power and memo are its own: the two passes change no bits.
void formMissingPowers(Context& c) {
  const int nl = static_cast<int>(c.net.links.size());
  PowBatchScratch& b = batchScratch(c, nl);
  int m = 0;
  for (int k = 0; k < nl; ++k) {
    if (!powerArguments(c, k, b.x[m], b.y[m])) continue;
    b.item[m++] = k;
  }
  powBatch(b.x.data(), b.y.data(), b.value.data(), m);
  for (int j = 0; j < m; ++j) {
    const int k = b.item[j];
    if (c.net.options.headloss == HeadlossFormula::DarcyWeisbach && c.ws.links[k].type != LinkType::Pump) {
      double q, e, s, dfdq = 0.0;
      darcyWeisbachArguments(c, k, q, e, s);
      const double f = turbulentFrictionFactor(q, e, b.value[j], dfdq);
      keepFrictionFactor(c.ws.friction[k], q, e, s, f, dfdq);
    } else {
      keepPow(c.ws.flowPow[k], b.x[j], b.y[j], b.value[j]);
    }
  }
}

// Forms by one powBatch call the powers of the gathered nodes (b.item[0..m))
// and keeps them in their memos.
void keepNodePowers(PowBatchScratch& b, int m, std::vector<PowMemo>& memos) {
  powBatch(b.x.data(), b.y.data(), b.value.data(), m);
  for (int j = 0; j < m; ++j) keepPow(memos[b.item[j]], b.x[j], b.y[j], b.value[j]);
}

}  // namespace

void formMissingEmitterPowers(Context& c) {
  const std::vector<int>& nodes = c.ws.emitterNodes;
  PowBatchScratch& b = batchScratch(c, nodes.size());
  int m = 0;
  for (const int i : nodes) {
    emitterPowArguments(c, i, b.x[m], b.y[m]);
    if (!memoHolds(c.ws.emitterPow[i], b.x[m], b.y[m])) b.item[m++] = i;
  }
  keepNodePowers(b, m, c.ws.emitterPow);
}

void formMissingDemandPowers(Context& c, double n) {
  const int nn = static_cast<int>(c.net.nodes.size());
  PowBatchScratch& b = batchScratch(c, nn);
  int m = 0;
  for (int i = 0; i < nn; ++i) {
    if (c.ws.nodeColumn[i] < 0 || c.st.fullDemand[i] <= 0.0) continue;
    if (demandPowArguments(c, i, n, b.x[m], b.y[m]) && !memoHolds(c.ws.demandPow[i], b.x[m], b.y[m])) b.item[m++] = i;
  }
  keepNodePowers(b, m, c.ws.demandPow);
}

namespace {

// Link k's coefficients; pipes under a power-law head loss are formed by
// powerLawPipes instead.
void linkCoefficients(Context& c, int k) {
  switch (c.ws.links[k].type) {
    case LinkType::CvPipe:
    case LinkType::Pipe: darcyWeisbachPipeCoefficients(c, k); break;
    case LinkType::Pump: pumpCoefficients(c, k); break;
    case LinkType::Pbv: pbvCoefficients(c, k); break;
    case LinkType::Tcv: tcvCoefficients(c, k); break;
    case LinkType::Gpv: gpvCoefficients(c, k); break;
    case LinkType::Fcv:
    case LinkType::Prv:
    case LinkType::Psv:
      // Valves with a setting are assembled separately (valve equations).
      if (c.st.setting[k] == kMissingSetting) valveHeadlossCoefficients(c, k);
      else c.ws.p[k] = 0.0;
      break;
  }
}

}  // namespace

void headlossCoefficients(Context& c) {
  const int nl = static_cast<int>(c.net.links.size());
  formMissingPowers(c);
  if (c.net.options.headloss == HeadlossFormula::DarcyWeisbach) {
    for (int k = 0; k < nl; ++k) linkCoefficients(c, k);
    return;
  }
  // The gathering pass has left every open pipe's flow power in its memo.
  powerLawPipes(powerLawPipeArrays(c), c.ws.headExponent, nl);
  for (const int k : c.ws.otherLinks) linkCoefficients(c, k);
}

}  // namespace hydraulics
}  // namespace engine
