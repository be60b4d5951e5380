// Period bookkeeping: demands, reservoir heads and pump speeds from their
// patterns; tank levels advanced between periods; the length of the next
// hydraulic step (hydraulic step shortened to the next pattern step, report
// time, tank filling or emptying, simple-control time and rule firing).
#include <cmath>

#include "toolkit/hydraulics/solver_workspace.h"

namespace engine {
namespace hydraulics {
namespace {

long roundToLong(double x) { return x >= 0.0 ? static_cast<long>(x + 0.5) : static_cast<long>(x - 0.5); }

// Shortens the step to the time a tank needs to fill or empty.
void tankTimeStep(Context& c, long& step) {
  const int nt = static_cast<int>(c.net.tanks.size());
  for (int t = 0; t < nt; ++t) {
    const Tank& tank = c.net.tanks[t];
    if (tank.isReservoir) continue;
    const int n = tank.node;
    const double h = c.st.head[n];
    const double q = c.st.demand[n];
    if (std::fabs(q) <= kZeroFlow) continue;
    double v;
    if (q > 0.0 && h < tank.maxHeadFt) v = tank.maxVolumeFt3 - c.st.tankVolume[t];
    else if (q < 0.0 && h > tank.minHeadFt) v = tank.minVolumeFt3 - c.st.tankVolume[t];
    else continue;
    const long dt = roundToLong(v / q);
    if (dt > 0 && dt < step) step = dt;
  }
}

// Steps through the interval at the rule step, advancing tank levels, until
// a rule fires; the step ends there.
void ruleTimeStep(Context& c, long& step) {
  const long now = c.st.time;
  const long end = now + step;
  long dt = c.ws.ruleStep > 0 ? c.ws.ruleStep : step;
  long dt1 = c.ws.ruleStep > 0 ? c.ws.ruleStep - (now % c.ws.ruleStep) : step;
  dt = std::min(dt, step);
  dt1 = std::min(dt1, step);
  if (dt1 == 0) dt1 = dt;
  do {
    c.st.time += dt1;
    updateTankLevels(c, dt1);
    if (checkRules(c, dt1)) break;
    dt = std::min(dt, end - c.st.time);
    dt1 = dt;
  } while (dt > 0);
  step = c.st.time - now;
  c.st.time = now;
}

}  // namespace

void updateDemands(Context& c) {
  auto& st = c.st;
  const Network& net = c.net;
  const long period = (st.time + c.ws.patternStart) / c.ws.patternStep;
  const double mult = net.options.demandMultiplier;
  c.ws.systemDemand = 0.0;
  // Each pattern's factor once per period, not once per demand: the demands
  // far outnumber the patterns, and finding a factor takes a division.
  auto& factors = c.ws.periodFactors;
  const int np = static_cast<int>(net.patterns.size());
  factors.resize(static_cast<size_t>(np) + 1);
  for (int p = 0; p <= np; ++p) factors[p] = patternFactor(net, p, period);
  const auto factorOf = [&](int pattern) { return pattern > 0 && pattern <= np ? factors[pattern] : 1.0; };
  const int nn = static_cast<int>(net.nodes.size());
  for (int i = 0; i < nn; ++i) {
    if (c.ws.unknown[i] < 0) continue;
    double sum = 0.0;
    for (const Demand& d : net.nodes[i].demands) {
      const double q = d.baseCfs * factorOf(d.pattern) * mult;
      if (q > 0.0) c.ws.systemDemand += q;
      sum += q;
    }
    st.fullDemand[i] = sum;
    c.ws.consumerFlow[i] = sum;
  }
  for (const Tank& tank : net.tanks) {
    if (!tank.isReservoir || tank.headPattern <= 0) continue;
    st.head[tank.node] = tank.initialHeadFt * factorOf(tank.headPattern);
  }
  for (const Pump& pump : net.pumps) {
    if (pump.speedPattern <= 0 || pump.link < 0) continue;
    setSolverLinkSetting(c, pump.link, factorOf(pump.speedPattern));
  }
}

void updateTankLevels(Context& c, long dt) {
  const int nt = static_cast<int>(c.net.tanks.size());
  for (int t = 0; t < nt; ++t) {
    const Tank& tank = c.net.tanks[t];
    if (tank.isReservoir) continue;
    const int n = tank.node;
    const double q = c.st.demand[n];
    // A net flow no larger than a closed link's keeps the tank as it is,
    // level untouched, as EPANET leaves it.
    if (std::fabs(q) <= kZeroFlow) continue;
    double& v = c.st.tankVolume[t];
    v += q * dt;
    // Hold at a limit, as EPANET does: a filling tank within a second's
    // inflow of full, a draining one more than a second's outflow past
    // empty. Only a tank moving towards a limit is held; one whose flow has
    // stopped keeps its level, even a hair past the limit.
    if (q > 0.0 && v + q >= tank.maxVolumeFt3 && !tank.canOverflow) v = tank.maxVolumeFt3;
    if (q < 0.0 && v - q <= tank.minVolumeFt3) v = tank.minVolumeFt3;
    // A tank that can overflow spills what exceeds its capacity.
    if (tank.canOverflow && v > tank.maxVolumeFt3) v = tank.maxVolumeFt3;
    c.st.head[n] = tankHeadAt(c, t, v);
  }
}

long nextTimeStep(Context& c) {
  const long now = c.st.time;
  long step = c.ws.hydStep;
  const long n = (now + c.ws.patternStart) / c.ws.patternStep + 1;
  long t = n * c.ws.patternStep - now;
  if (t > 0 && t < step) step = t;
  t = c.ws.reportTime - now;
  if (t > 0 && t < step) step = t;
  tankTimeStep(c, step);
  controlTimeStep(c, step);
  if (!c.net.rules.empty()) ruleTimeStep(c, step);
  else updateTankLevels(c, step);
  return step;
}

}  // namespace hydraulics
}  // namespace engine
