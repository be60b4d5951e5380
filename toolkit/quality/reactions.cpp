// Reaction rate expressions and their unit handling.
#include "toolkit/quality/reactions.h"

#include <algorithm>
#include <cmath>

#include "toolkit/network/engine_math.h"
#include "toolkit/network/units.h"
#include "toolkit/quality/segments.h"

namespace engine {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTiny = 1.0e-6;   // smallest denominator of Michaelis-Menten kinetics
constexpr double kHuge = 1.0e10;   // mass transfer taken as unlimited

double sign(double x) { return x < 0.0 ? -1.0 : 1.0; }

// Converts a bulk coefficient of the given order from (mass/L)^(1-n) per
// second to (mass/ft3)^(1-n) per second. Negative orders (Michaelis-Menten)
// convert as zero order.
double bulkUnitFactor(double order) {
  if (order < 0.0) order = 0.0;
  if (order == 1.0) return 1.0;
  return 1.0 / powOf(kLitersPerFt3, order - 1.0);
}

bool isPipe(const Link& link) { return link.type == LinkType::Pipe || link.type == LinkType::CvPipe; }

// Wall coefficient of a pipe without its own value, from the roughness
// correlation F: F/C (Hazen-Williams), F/|ln(e/d)| (Darcy-Weisbach), F*n
// (Chezy-Manning). The ratio e/d is taken in the file's units (roughness in
// millifeet or mm, diameter in inches or mm), as EPANET evaluates it.
double correlatedWallCoeff(const Network& network, const Link& link) {
  const Reactions& r = network.reactions;
  if (r.roughnessCorrelation == 0.0) return r.globalWall;
  if (link.roughness <= 0.0 || link.diameterFt <= 0.0) return 0.0;
  switch (network.options.headloss) {
    case HeadlossFormula::HazenWilliams:
      return r.roughnessCorrelation / link.roughness;
    case HeadlossFormula::DarcyWeisbach: {
      const bool si = isSiFlowUnits(network.options.flowUnits);
      const double ratio = link.roughness / link.diameterFt * (si ? 1.0 : 1000.0 / 12.0);
      const double logRatio = std::fabs(logOf(ratio));
      return logRatio > 0.0 ? r.roughnessCorrelation / logRatio : 0.0;
    }
    case HeadlossFormula::ChezyManning:
      return r.roughnessCorrelation * link.roughness;
  }
  return 0.0;
}

}  // namespace

void setupReactions(const Network& network, QualityState& state) {
  const Reactions& r = network.reactions;
  state.bulkOrder = r.bulkOrder;
  state.wallOrder = r.wallOrder == 0.0 ? 0.0 : 1.0;
  state.tankOrder = r.tankOrder;
  state.limitConc = r.limitingPotential / state.concToUser;
  state.diffusivity = network.options.diffusivity;
  state.viscosity = network.options.viscosity;
  state.schmidt = state.diffusivity > 0.0 ? state.viscosity / state.diffusivity : 0.0;

  state.pipeBulkUnits = bulkUnitFactor(state.bulkOrder);
  state.tankBulkUnits = bulkUnitFactor(state.tankOrder);
  const std::size_t linkCount = network.links.size();
  state.bulkRate.assign(linkCount, 0.0);
  state.wallCoeff.assign(linkCount, 0.0);
  state.wallRate.assign(linkCount, 0.0);
  bool anyReaction = false;
  for (std::size_t k = 0; k < linkCount; ++k) {
    const Link& link = network.links[k];
    if (!isPipe(link)) continue;
    const double kb = link.bulkCoeffSet ? link.bulkCoeff : r.globalBulk;
    const double kw = link.wallCoeffSet ? link.wallCoeff : correlatedWallCoeff(network, link);
    state.bulkRate[k] = kb / kSecPerDay;
    state.wallCoeff[k] = kw / kSecPerDay;
    if (kb != 0.0 || kw != 0.0) anyReaction = true;
  }
  for (std::size_t t = 0; t < network.tanks.size(); ++t) {
    const Tank& tank = network.tanks[t];
    const double kb = tank.bulkCoeffSet ? tank.bulkCoeff : r.globalBulk;
    state.tanks[t].bulkRate = kb / kSecPerDay;
    // A reservoir's coefficient counts too, though its water never reacts.
    if (kb != 0.0) anyReaction = true;
  }
  switch (state.type) {
    case QualityType::Age: state.reactive = true; break;
    case QualityType::Chemical: state.reactive = anyReaction; break;
    default: state.reactive = false; break;
  }
}

void updateWallRates(const Network& network, QualityState& state) {
  if (state.type != QualityType::Chemical || !state.reactive) return;
  // The Schmidt number's power in the turbulent Sherwood number is the same
  // for every pipe: formed once per update.
  const double schmidtPower = state.schmidt != 0.0 ? powOf(state.schmidt, 0.333) : 0.0;
  for (std::size_t k = 0; k < network.links.size(); ++k) {
    const Link& link = network.links[k];
    const double kw = state.wallCoeff[k];
    const double d = link.diameterFt;
    if (kw == 0.0 || d <= 0.0 || !isPipe(link)) {
      state.wallRate[k] = 0.0;
      continue;
    }
    if (state.schmidt == 0.0) {
      state.wallRate[k] = state.wallOrder == 0.0 ? kHuge : kw * (4.0 / d) / state.lengthToUser;
      continue;
    }
    // Mass transfer coefficient from the Sherwood number: 2 for stagnant
    // water, Notter-Sleicher for turbulent flow, the Graetz solution for
    // laminar flow.
    const double velocity = std::fabs(state.flowCfs[k]) / (kPi * d * d / 4.0);
    const double reynolds = velocity * d / state.viscosity;
    double sherwood;
    if (reynolds < 1.0) {
      sherwood = 2.0;
    } else if (reynolds >= 2300.0) {
      sherwood = 0.0149 * powOf(reynolds, 0.88) * schmidtPower;
    } else {
      const double y = link.lengthFt > 0.0 ? d / link.lengthFt * reynolds * state.schmidt : 0.0;
      sherwood = 3.65 + 0.0668 * y / (1.0 + 0.04 * powOf(y, 0.667));
    }
    const double kf = sherwood * state.diffusivity / d;  // ft/s
    if (state.wallOrder == 0.0) {
      state.wallRate[k] = kf;
    } else {
      const double kwFt = kw / state.lengthToUser;  // ft/s
      state.wallRate[k] = (4.0 / d) * kwFt * kf / (kf + std::fabs(kwFt));
    }
  }
}

double bulkReactionRate(const QualityState& state, double c, double kb, double order) {
  double potential;
  if (order == 0.0) {
    potential = 1.0;
  } else if (order < 0.0) {
    double denominator = state.limitConc + sign(kb) * c;
    if (std::fabs(denominator) < kTiny) denominator = sign(denominator) * kTiny;
    potential = c / denominator;
  } else {
    const double available =
        state.limitConc == 0.0 ? c : std::max(0.0, sign(kb) * (state.limitConc - c));
    if (order == 1.0) potential = available;
    else if (order == 2.0) potential = available * c;
    else potential = available * powOf(std::max(0.0, c), order - 1.0);
  }
  if (potential < 0.0) potential = 0.0;
  return kb * potential;
}

double wallReactionRate(const QualityState& state, const Network& network, int k, double c) {
  const double kw = state.wallCoeff[static_cast<std::size_t>(k)];
  const double d = network.links[static_cast<std::size_t>(k)].diameterFt;
  if (kw == 0.0 || d <= 0.0) return 0.0;
  const double rate = state.wallRate[static_cast<std::size_t>(k)];
  if (state.wallOrder == 0.0) {
    const double transfer = sign(kw) * c * rate;             // mass/ft2/s
    double wall = kw * (state.lengthToUser * state.lengthToUser);  // mass/ft2/s
    if (std::fabs(transfer) < std::fabs(wall)) wall = transfer;
    return wall * 4.0 / d;
  }
  return c * rate;
}

void reactPipes(const Network& network, QualityState& state, long dt) {
  const double seconds = static_cast<double>(dt);
  const bool age = state.type == QualityType::Age;
  for (std::size_t k = 0; k < network.links.size(); ++k) {
    // Water reacts and ages in plain pipes only: EPANET 2.3.5 leaves the
    // water in check-valve pipes, pumps and valves as it entered.
    if (network.links[k].type != LinkType::Pipe) continue;
    const double kb = state.bulkRate[k];
    const bool wall = state.wallCoeff[k] != 0.0;
    if (!age && kb == 0.0 && !wall) continue;
    for (int i = state.linkSegments[k].first; i >= 0; i = seg(state.pool, i).next) {
      Segment& s = seg(state.pool, i);
      double dc;
      if (age) {
        dc = seconds / 3600.0;
      } else {
        dc = bulkReactionRate(state, s.conc, kb, state.bulkOrder) * state.pipeBulkUnits * seconds;
        if (wall) dc += wallReactionRate(state, network, static_cast<int>(k), s.conc) * seconds;
      }
      const double before = s.conc;
      s.conc = std::max(0.0, s.conc + dc);
      state.mass.reacted += (before - s.conc) * s.volumeFt3;
    }
  }
}

void reactTanks(QualityState& state, long dt) {
  const double seconds = static_cast<double>(dt);
  const bool age = state.type == QualityType::Age;
  for (TankQuality& tank : state.tanks) {
    if (tank.reservoir) continue;
    if (!age && tank.bulkRate == 0.0) continue;
    for (int i = tank.chain.first; i >= 0; i = seg(state.pool, i).next) {
      Segment& s = seg(state.pool, i);
      const double dc =
          age ? seconds / 3600.0 : bulkReactionRate(state, s.conc, tank.bulkRate, state.tankOrder) * state.tankBulkUnits * seconds;
      const double before = s.conc;
      s.conc = std::max(0.0, s.conc + dc);
      state.mass.reacted += (before - s.conc) * s.volumeFt3;
    }
  }
}

}  // namespace engine
