// The water-quality solver's entry points: a quality run steps through the
// hydraulic periods kept by a saving hydraulic run, routing each period in
// quality time steps.
#include "toolkit/quality/quality.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

#include "toolkit/input/text_values.h"
#include "toolkit/network/units.h"
#include "toolkit/quality/quality_state.h"
#include "toolkit/quality/reactions.h"
#include "toolkit/quality/segments.h"
#include "toolkit/quality/tank_mixing.h"
#include "toolkit/quality/transport.h"
#include "toolkit/report/report.h"

namespace engine {

namespace {

constexpr int kErrOutOfMemory = 101;
constexpr int kErrNoHydraulics = 104;
constexpr int kErrQualityNotOpen = 105;
constexpr int kErrHydraulicsRead = 307;  // the kept hydraulic results end before the run does (or cannot be read)

long qualityTimeStep(const Times& times) {
  long step = times.qualityStep;
  if (step <= 0) step = times.hydraulicStep / 10;
  if (times.hydraulicStep > 0) step = std::min(step, times.hydraulicStep);
  return std::max(1L, step);
}

// Mass held by the water in pipes and tanks, and the number of parcels.
double storedMass(const QualityState& state, long* parcels = nullptr) {
  double total = 0.0;
  long count = 0;
  const auto add = [&](const SegmentChain& chain) {
    for (int i = chain.first; i >= 0; i = seg(state.pool, i).next) {
      total += seg(state.pool, i).conc * seg(state.pool, i).volumeFt3;
      ++count;
    }
  };
  for (const SegmentChain& chain : state.linkSegments) add(chain);
  for (const TankQuality& tank : state.tanks) add(tank.chain);
  if (parcels) *parcels = count;
  return total;
}

void evaluateMassBalance(QualityState& state) {
  MassBalance& m = state.mass;
  if (state.type == QualityType::None) {
    m.ratio = 1.0;
    return;
  }
  m.final = storedMass(state);
  double in = m.initial + m.inflow;
  double out = m.outflow + m.final;
  if (m.reacted > 0.0) out += m.reacted;
  else in -= m.reacted;
  m.ratio = in == 0.0 ? 1.0 : out / in;
}

// The mass balance block of the status report at the end of a quality run.
void writeMassBalance(Project& project, const QualityState& state) {
  const Options& options = project.network.options;
  if (!options.statusReport || state.type == QualityType::None) return;
  const char* units = "";
  if (state.type == QualityType::Trace) units = " (mg)";
  else if (state.type == QualityType::Age) units = " (hrs)";
  else if (matchesKeyword(options.chemicalUnits, "mg")) units = " (mg)";
  else if (matchesKeyword(options.chemicalUnits, "ug")) units = " (ug)";
  const MassBalance& m = state.mass;
  long parcels = 0;
  storedMass(state, &parcels);
  char line[96];
  writeReportLine(project, std::string("Water Quality Mass Balance") + units);
  writeReportLine(project, std::string(32, '='));
  const struct { const char* label; double value; } rows[] = {
      {"Initial Mass:", m.initial}, {"Mass Inflow:", m.inflow}, {"Mass Outflow:", m.outflow},
      {"Mass Reacted:", m.reacted}, {"Final Mass:", m.final}};
  for (const auto& row : rows) {
    std::snprintf(line, sizeof line, "%-19s%12.5e", row.label, row.value);
    writeReportLine(project, line);
  }
  std::snprintf(line, sizeof line, "%-20s%-.5f", "Mass Ratio:", m.ratio);
  writeReportLine(project, line);
  std::snprintf(line, sizeof line, "%-20s%ld", "Total Segments:", parcels - m.initialParcels + m.tankParcelsUsed);
  writeReportLine(project, line);
  writeReportLine(project, std::string(32, '='));
  endReportLine(project);
}

void initState(const Network& network, const HydraulicState& hydraulics, QualityState& state) {
  const Options& options = network.options;
  state.type = options.qualityType;
  state.traceNode = options.traceNode;
  state.concToUser = state.type == QualityType::Chemical ? 1.0 / kLitersPerFt3 : 1.0;
  state.lengthToUser = unitFactors(options).length;
  state.tolerance = options.qualityTolerance / state.concToUser;
  state.qualityStep = qualityTimeStep(network.times);
  state.duration = network.times.duration;

  buildTopology(network, state);
  clearPool(state.pool);
  state.linkSegments.assign(network.links.size(), SegmentChain{});

  const std::size_t nodeCount = network.nodes.size();
  state.nodeQual.assign(nodeCount, 0.0);
  state.sourceMass.assign(nodeCount, 0.0);
  if (state.type != QualityType::Trace) {
    for (std::size_t n = 0; n < nodeCount; ++n) state.nodeQual[n] = network.nodes[n].initialQuality / state.concToUser;
  }
  state.tanks.assign(network.tanks.size(), TankQuality{});
  for (std::size_t t = 0; t < network.tanks.size(); ++t) {
    const Tank& tank = network.tanks[t];
    TankQuality& tq = state.tanks[t];
    tq.reservoir = tank.isReservoir || tank.areaFt2 == 0.0;
    tq.model = tank.mixModel;
    tq.mixZoneMaxFt3 = tank.mixFraction * tank.maxVolumeFt3;
    tq.maxVolumeFt3 = tank.maxVolumeFt3;
    tq.fullAtHydraulicEnd = !tq.reservoir && t < hydraulics.tankVolume.size() &&
                            hydraulics.tankVolume[t] >= tank.maxVolumeFt3;
    // A tank's water starts at the node's initial quality, a source trace
    // included (EPANET fills tanks so); the quality it reports starts at
    // the node's.
    const double initial = tank.node >= 0 ? network.nodes[static_cast<std::size_t>(tank.node)].initialQuality / state.concToUser : 0.0;
    initTankSegments(state, tq, tank.initialVolumeFt3, initial);
    tq.conc = tank.node >= 0 ? state.nodeQual[static_cast<std::size_t>(tank.node)] : 0.0;
  }
  if (state.type == QualityType::Trace && state.traceNode >= 0 && static_cast<std::size_t>(state.traceNode) < nodeCount)
    state.nodeQual[static_cast<std::size_t>(state.traceNode)] = 100.0;
  fillLinks(network, state);
  setupReactions(network, state);
  state.mass = MassBalance{};
  state.mass.initial = storedMass(state, &state.mass.initialParcels);

  state.qualityTime = 0;
  state.hydraulicTime = 0;
  state.nextPeriod = 0;
  state.initialized = true;
}

// Once the hydraulic solver is closed, the demands, heads, flows and link
// states and settings callers read follow the period being routed, at the
// single precision of EPANET's hydraulics file, as EPANET reads them back
// from it.
void showPeriod(const SavedPeriod& period, HydraulicState& shown) {
  shown.demand.assign(period.nodeDemand.begin(), period.nodeDemand.end());
  shown.head.assign(period.nodeHead.begin(), period.nodeHead.end());
  shown.flow.assign(period.linkFlow.begin(), period.linkFlow.end());
  shown.setting.assign(period.linkSetting.begin(), period.linkSetting.end());
  shown.status.resize(period.linkStatus.size());
  for (std::size_t k = 0; k < period.linkStatus.size(); ++k)
    shown.status[k] = static_cast<SolverLinkStatus>(period.linkStatus[k]);
}

// Reads the next kept hydraulic period once the quality solution has
// reached its start.
int advancePeriod(Project& project, QualityState& state) {
  if (state.qualityTime != state.hydraulicTime) return 0;
  const SavedPeriods& periods = project.hydraulics.periods;
  if (state.nextPeriod >= savedPeriodCount(periods)) return kErrHydraulicsRead;
  const int err = readPeriod(periods, state.nextPeriod, state.period);
  if (err) return err;
  const SavedPeriod& period = state.period;
  if (!project.hydraulics.open) showPeriod(period, project.hydraulics);
  if (state.type != QualityType::None && state.qualityTime < state.duration) loadPeriod(project.network, period, state);
  state.hydraulicTime = period.time + period.step;
  ++state.nextPeriod;
  return 0;
}

// Routes a whole hydraulic period. Sources follow their pattern at the
// period's start throughout, as EPANET advances its quality clock only once
// the period is done.
void route(const Network& network, QualityState& state, long span) {
  if (state.type == QualityType::None) return;
  long elapsed = 0;
  while (elapsed < span) {
    const long dt = std::min(state.qualityStep, span - elapsed);
    transportStep(network, state, dt, state.qualityTime);
    elapsed += dt;
  }
}

// A quality run needs ENinitQ after ENopenQ; before it the solver counts
// as not open.
QualityState* readyState(Project& project) {
  QualityState* state = project.quality.get();
  return state && state->open && state->initialized ? state : nullptr;
}

}  // namespace

int openQuality(Project& project) {
  if (!project.hydraulics.saved) return kErrNoHydraulics;
  try {
    if (!project.quality) project.quality = std::make_shared<QualityState>();
  } catch (const std::bad_alloc&) {
    return kErrOutOfMemory;
  }
  project.quality->open = true;
  project.quality->initialized = false;
  project.quality->sortedNodes.clear();
  return 0;
}

int initQuality(Project& project, int /*saveFlag: no binary output file is written*/) {
  QualityState* state = project.quality.get();
  if (!state || !state->open) return kErrQualityNotOpen;
  if (!project.hydraulics.saved) return kErrNoHydraulics;
  try {
    initState(project.network, project.hydraulics, *state);
  } catch (const std::bad_alloc&) {
    state->initialized = false;
    return kErrOutOfMemory;
  }
  return 0;
}

int runQuality(Project& project, long* timeSec) {
  QualityState* state = readyState(project);
  if (!state) return kErrQualityNotOpen;
  if (timeSec) *timeSec = state->qualityTime;
  try {
    return advancePeriod(project, *state);
  } catch (const std::bad_alloc&) {
    return kErrOutOfMemory;
  }
}

int nextQuality(Project& project, long* stepSec) {
  if (stepSec) *stepSec = 0;
  QualityState* state = readyState(project);
  if (!state) return kErrQualityNotOpen;
  // A hydraulic period that runs past the duration is not routed: the
  // quality run ends at its start, as EPANET's does.
  const long span = state->hydraulicTime <= state->duration ? state->hydraulicTime - state->qualityTime : 0;
  try {
    if (span > 0) route(project.network, *state, span);
  } catch (const std::bad_alloc&) {
    return kErrOutOfMemory;
  }
  state->qualityTime += std::max(0L, span);
  if (stepSec) *stepSec = std::max(0L, span);
  // The balance is read only by the report at the run's end: the stored
  // mass is counted then, not after every step.
  if (span <= 0) {
    evaluateMassBalance(*state);
    writeMassBalance(project, *state);
  }
  return 0;
}

int stepQuality(Project& project, long* timeLeft) {
  if (timeLeft) *timeLeft = 0;
  QualityState* state = readyState(project);
  if (!state) return kErrQualityNotOpen;
  try {
    long remaining = state->qualityStep;
    while (remaining > 0) {
      const long toPeriodEnd = state->hydraulicTime - state->qualityTime;
      if (toPeriodEnd <= 0) break;  // no hydraulic period left to route
      const long dt = std::min(remaining, toPeriodEnd);
      if (state->type != QualityType::None)
        transportStep(project.network, *state, dt, state->qualityTime);
      state->qualityTime += dt;
      remaining -= dt;
      if (state->qualityTime == state->hydraulicTime && state->qualityTime < state->duration) {
        const int err = advancePeriod(project, *state);
        if (err) return err;
      }
    }
  } catch (const std::bad_alloc&) {
    return kErrOutOfMemory;
  }
  // A hydraulic run that stopped early (an unbalanced period under
  // UNBALANCED STOP) ends the quality run with it.
  const bool periodsLeft = state->nextPeriod < savedPeriodCount(project.hydraulics.periods) ||
                           state->hydraulicTime > state->qualityTime;
  const long left = periodsLeft ? std::max(0L, state->duration - state->qualityTime) : 0;
  if (timeLeft) *timeLeft = left;
  if (left == 0) {
    evaluateMassBalance(*state);
    writeMassBalance(project, *state);
  }
  return 0;
}

void closeQuality(Project& project) {
  QualityState* state = project.quality.get();
  if (!state) return;
  // Node qualities stay readable after the solver closes; the water parcels go.
  state->open = false;
  state->initialized = false;
  state->linkSegments.clear();
  for (TankQuality& tank : state->tanks) tank.chain = SegmentChain{};
  clearPool(state->pool);
}

int solveQuality(Project& project) {
  int err = openQuality(project);
  if (!err) err = initQuality(project, 0);
  long t = 0, step = 0;
  while (!err) {
    err = runQuality(project, &t);
    if (!err) err = nextQuality(project, &step);
    if (step <= 0) break;
  }
  closeQuality(project);
  return err;
}

double nodeQuality(const Project& project, int node) {
  const QualityState* state = project.quality.get();
  if (!state || node < 0 || static_cast<std::size_t>(node) >= state->nodeQual.size()) return 0.0;
  return state->nodeQual[static_cast<std::size_t>(node)] * state->concToUser;
}

double sourceMassAdded(const Project& project, int node) {
  const QualityState* state = project.quality.get();
  if (!state || node < 0 || static_cast<std::size_t>(node) >= state->sourceMass.size()) return 0.0;
  // EPANET reports the cumulative mass through its mass-per-minute factor.
  return state->sourceMass[static_cast<std::size_t>(node)] * 60.0;
}

double linkQuality(const Project& project, int link) {
  const QualityState* state = project.quality.get();
  if (!state || link < 0 || static_cast<std::size_t>(link) >= project.network.links.size()) return 0.0;
  const std::size_t k = static_cast<std::size_t>(link);
  const Link& l = project.network.links[k];
  // A link reports the mean of the water it holds; one that holds none (a
  // pump, valve or check-valve pipe between two steps) the mean of its end
  // nodes.
  double c = 0.0;
  if (k < state->linkSegments.size() && chainMean(state->pool, state->linkSegments[k], &c))
    return c * state->concToUser;
  if (static_cast<std::size_t>(std::max(l.from, l.to)) >= state->nodeQual.size()) return 0.0;
  return 0.5 * (state->nodeQual[static_cast<std::size_t>(l.from)] + state->nodeQual[static_cast<std::size_t>(l.to)]) *
         state->concToUser;
}

}  // namespace engine
