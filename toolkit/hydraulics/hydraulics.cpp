// The hydraulic solver's entry points (ENopenH, ENinitH, ENrunH, ENnextH,
// ENcloseH, ENsolveH) and the hooks through which API changes reach the
// solver's state during a run.
#include "toolkit/hydraulics/hydraulics.h"

#include <algorithm>
#include <cmath>

#include "toolkit/hydraulics/solver_workspace.h"
#include "toolkit/report/report.h"

namespace engine {
namespace {

using hydraulics::Context;
using hydraulics::contextOf;

// Narrows the input status to the three solver statuses a link can start with; the finer ones
// arise only during the simulation.
SolverLinkStatus initialStatusOf(const Link& link) {
  switch (link.initialStatus) {
    case LinkStatus::Closed: return SolverLinkStatus::Closed;
    case LinkStatus::Active: return SolverLinkStatus::Active;
    case LinkStatus::Open: break;
  }
  return SolverLinkStatus::Open;
}

// The meaning of a setting depends on the link type: for pipes it is the roughness. The missing
// value matters to the solver, whose control valve assembly passes over a valve that carries it
// and so never imposes a fixed head or flow there.
double initialSettingOf(const Link& link) {
  switch (link.type) {
    case LinkType::Pipe:
    case LinkType::CvPipe: return link.roughness;
    case LinkType::Pump: return link.initialSetting;
    case LinkType::Gpv: return link.initialSetting;
    default:
      // A valve fixed OPEN or CLOSED has no setting.
      return link.initialStatus == LinkStatus::Active ? link.initialSetting : kMissingSetting;
  }
}

// These are the three types that the solver assembles separately from ordinary links, because an
// active one fixes a head or a flow.
bool isControlValve(LinkType t) { return t == LinkType::Prv || t == LinkType::Psv || t == LinkType::Fcv; }

// The time parameters as the solver uses them: the hydraulic step no longer
// than the pattern and report steps, the rule step a tenth of it by default.
void setTimeParameters(Context& c) {
  const Times& t = c.net.times;
  auto& ws = c.ws;
  // The order matters, since the report step falls back on the pattern step just set and the
  // hydraulic step is then cut to both. With pattern 3600, report 1800 and hydraulic 7200 the
  // hydraulic step becomes 1800, and an unset rule step becomes 180.
  ws.patternStep = t.patternStep > 0 ? t.patternStep : 3600;
  ws.reportStep = t.reportStep > 0 ? t.reportStep : ws.patternStep;
  ws.hydStep = t.hydraulicStep > 0 ? t.hydraulicStep : 3600;
  ws.hydStep = std::min(ws.hydStep, ws.patternStep);
  ws.hydStep = std::min(ws.hydStep, ws.reportStep);
  ws.ruleStep = t.ruleStep > 0 ? t.ruleStep : ws.hydStep / 10;
  ws.ruleStep = std::min(ws.ruleStep, ws.hydStep);
  ws.patternStart = t.patternStart;
  ws.duration = t.duration;
  ws.startClock = t.startClockTime;
}

// Gives `fresh` the storage of `old`, empty: a vector that is empty behaves
// as a new one whatever its capacity, so results cannot depend on the reuse.
template <typename T>
void reuseStorage(std::vector<T>& fresh, std::vector<T>& old) {
  // Clearing keeps the capacity and the swap hands it over without copying an element. The old
  // vector is left with whatever storage the fresh one had.
  old.clear();
  fresh.swap(old);
}

// A workspace in its initial state, holding the arrays of the one the
// project closed last (if any), so that open and close cycles of the same
// network allocate nothing.
std::shared_ptr<HydraulicState::Workspace> freshWorkspace(Project& project) {
  auto ws = std::make_shared<HydraulicState::Workspace>();
  // Moving the pointer out empties the project's spare, so the same arrays cannot be handed out
  // twice; what remains of the old workspace is released on return. Only arrays are taken over,
  // while flags and other scalars keep the initial values of the new workspace.
  std::shared_ptr<HydraulicState::Workspace> old = std::move(project.spareWorkspace);
  if (!old) return ws;
  reuseStorage(ws->unknown, old->unknown);
  reuseStorage(ws->resistance, old->resistance);
  reuseStorage(ws->minorLoss, old->minorLoss);
  reuseStorage(ws->pumps, old->pumps);
  reuseStorage(ws->p, old->p);
  reuseStorage(ws->y, old->y);
  reuseStorage(ws->excessFlow, old->excessFlow);
  reuseStorage(ws->consumerFlow, old->consumerFlow);
  reuseStorage(ws->links, old->links);
  reuseStorage(ws->nodeColumn, old->nodeColumn);
  reuseStorage(ws->emitterNodes, old->emitterNodes);
  reuseStorage(ws->checkedLinks, old->checkedLinks);
  reuseStorage(ws->roughnessPow, old->roughnessPow);
  reuseStorage(ws->diameterPow, old->diameterPow);
  reuseStorage(ws->flowPow, old->flowPow);
  reuseStorage(ws->friction, old->friction);
  reuseStorage(ws->emitterPow, old->emitterPow);
  reuseStorage(ws->demandPow, old->demandPow);
  reuseStorage(ws->adjStart, old->adjStart);
  reuseStorage(ws->adjLink, old->adjLink);
  reuseStorage(ws->pipeMask, old->pipeMask);
  reuseStorage(ws->otherLinks, old->otherLinks);
  reuseStorage(ws->loggedLinkStatus, old->loggedLinkStatus);
  reuseStorage(ws->loggedTankStatus, old->loggedTankStatus);
  // The sparse system is taken over array by array for the same reason: its scalar members must
  // start from their initial values.
  hydraulics::SparseSystem& to = ws->system;
  hydraulics::SparseSystem& from = old->system;
  reuseStorage(to.position, from.position);
  reuseStorage(to.unknownAt, from.unknownAt);
  reuseStorage(to.diagonalSlot, from.diagonalSlot);
  reuseStorage(to.values, from.values);
  reuseStorage(to.columnStart, from.columnStart);
  reuseStorage(to.rowOf, from.rowOf);
  reuseStorage(to.rhs, from.rhs);
  reuseStorage(to.updateStart, from.updateStart);
  reuseStorage(to.updates, from.updates);
  reuseStorage(to.update, from.update);
  reuseStorage(to.rowStart, from.rowStart);
  reuseStorage(to.rowEntries, from.rowEntries);
  reuseStorage(to.columnOrder, from.columnOrder);
  return ws;
}

// Codes above 100 are errors and go to the report; lower ones are warnings and pass through. The
// code comes back unchanged, so a caller can return the result directly.
int fail(Project& project, int code) {
  if (code > 100) writeReportError(project, code);
  return code;
}

}  // namespace

// Stores the period under the current time, so it must run before the time advances. The length of
// the step is not known yet and is added by endSavedPeriod.
int keepSavedPeriod(Project& project) {
  HydraulicState& st = project.hydraulics;
  if (!st.saveResults) return 0;
  return keepPeriod(st.periods, st.time, st.demand, st.head, st.flow, st.status, st.setting);
}

void endSavedPeriod(Project& project, long step) {
  HydraulicState& st = project.hydraulics;
  if (st.saveResults) setLastPeriodStep(st.periods, step);
}

// Creates the workspace and a first flow for every link. The flows are set here because
// initHydraulics keeps existing ones unless told otherwise. The open flag is raised last, once
// everything is in place.
int openHydraulics(Project& project) {
  HydraulicState& st = project.hydraulics;
  st.workspace = freshWorkspace(project);
  st.open = false;
  st.initialized = false;
  Context c = contextOf(project);
  hydraulics::buildWorkspace(c);
  for (size_t k = 0; k < project.network.links.size(); ++k) {
    const Link& link = project.network.links[k];
    hydraulics::initialLinkFlow(c, static_cast<int>(k), initialStatusOf(link), initialSettingOf(link));
  }
  st.open = true;
  return 0;
}

// Puts the state back to time zero and needs the workspace that openHydraulics makes. The flag
// holds two digits: the units digit 1 saves results and a non-zero tens digit resets the flows, so
// 11 does both and 10 only the reset.
int initHydraulics(Project& project, int initFlag) {
  HydraulicState& st = project.hydraulics;
  if (!st.workspace) return 103;  // precondition: not written to the report
  Context c = contextOf(project);
  const Network& net = project.network;
  st.saveResults = (initFlag % 10) == 1;
  const bool reinitFlows = initFlag / 10 > 0;
  st.saved = false;
  beginSavedPeriods(st.periods, net.nodes.size(), net.links.size(), savedHydraulicsBoundBytes());
  hydraulics::updateLinkConstants(c);
  // Has to come before the first report time is set below, which is taken from the report step
  // worked out here.
  setTimeParameters(c);

  for (size_t t = 0; t < net.tanks.size(); ++t) {
    const Tank& tank = net.tanks[t];
    st.tankVolume[t] = tank.isReservoir ? 0.0 : tank.initialVolumeFt3;
    st.head[tank.node] = tank.initialHeadFt;
    st.demand[tank.node] = 0.0;
  }
  for (size_t i = 0; i < net.nodes.size(); ++i) {
    // Emitters start from a guess of 1 cfs, which the solver's trials then correct; nodes without
    // one stay at zero so that they add nothing to the junction outflow.
    st.emitterFlow[i] = (net.nodes[i].type == NodeType::Junction && net.nodes[i].emitterCoeff > 0.0) ? 1.0 : 0.0;
  }
  for (size_t k = 0; k < net.links.size(); ++k) {
    const Link& link = net.links[k];
    st.status[k] = initialStatusOf(link);
    st.setting[k] = initialSettingOf(link);
    if (isControlValve(link.type) && st.setting[k] != kMissingSetting) st.status[k] = SolverLinkStatus::Active;
    // A closed link gets the token zero flow. An open one keeps the flow of an earlier run as its
    // starting guess, unless that is negligible, as after being closed, or a reset was asked for.
    if (st.status[k] <= SolverLinkStatus::Closed) {
      st.flow[k] = hydraulics::kZeroFlow;
    } else if (std::fabs(st.flow[k]) <= hydraulics::kZeroFlow || reinitFlows) {
      hydraulics::initialLinkFlow(c, static_cast<int>(k), st.status[k], st.setting[k]);
    }
  }
  std::fill(st.energy.begin(), st.energy.end(), 0.0);
  c.ws.halted = false;
  c.ws.reportTime = c.ws.reportStep;
  hydraulics::writeStatusHeader(c);
  st.time = 0;
  st.nextStep = 0;
  st.lastWarning = 0;
  st.warningFlag = 0;
  st.initialized = true;
  return 0;
}

// Solves the period at the current time without advancing it. Demands come first, then controls,
// which may switch links, and only then the solution, so that it reflects both. The time is
// reported even when the call fails for want of a workspace.
int runHydraulics(Project& project, long* timeSec) {
  HydraulicState& st = project.hydraulics;
  if (timeSec) *timeSec = st.time;
  if (!st.workspace) return 103;  // precondition: not written to the report
  Context c = contextOf(project);
  hydraulics::updateDemands(c);
  hydraulics::applyTimeControls(c);
  int trials = 0;
  double relErr = 0.0;
  int code = hydraulics::solvePeriod(c, trials, relErr);
  if (code == 0) {
    hydraulics::logPeriodStatus(c, trials, relErr);
    // With a negative number of extra trials an unbalanced period ends the run: nextHydraulics
    // sees this flag and jumps to the end.
    if (relErr > project.network.options.accuracy && project.network.options.extraTrials < 0) c.ws.halted = true;
    code = hydraulics::writeHydraulicWarnings(c, trials, relErr);
    // Only non-zero codes are stored, so a later period without warnings does not erase an earlier
    // warning.
    if (code > 0) st.warningFlag = code;
  } else {
    // Without a solution the junctions keep the demands of the period.
    for (size_t i = 0; i < project.network.nodes.size(); ++i)
      if (c.ws.unknown[i] >= 0) st.demand[i] = st.fullDemand[i];
    if (c.ws.illConditionedNode >= 0) hydraulics::logPeriodStatus(c, trials, relErr);
    hydraulics::countDisconnected(c, project.network.options.messages);
    fail(project, code);
  }
  st.lastWarning = code;
  return code;
}

// Moves the clock to the next period and reports the step taken; a step of zero tells the caller
// that the run is over.
int nextHydraulics(Project& project, long* stepSec) {
  HydraulicState& st = project.hydraulics;
  if (stepSec) *stepSec = 0;
  if (!st.workspace) return 103;  // precondition: not written to the report
  Context c = contextOf(project);
  auto& ws = c.ws;
  // The period is kept as it stands when the caller moves on from it (as
  // EPANET writes its hydraulics file), changes made after ENrunH included.
  const int saveCode = keepSavedPeriod(project);
  // Setting the time to the duration makes both tests below fail, so a halted run ends with a step
  // of zero.
  if (ws.halted) st.time = ws.duration;
  long step = 0;
  if (st.time < ws.duration) step = hydraulics::nextTimeStep(c);
  if (st.time < ws.duration) {
    st.time += step;
    // Once the report time is reached it moves on by one interval: with a report step of 3600,
    // arriving at 3600 sets it to 7200.
    if (st.time >= ws.reportTime) ws.reportTime += ws.reportStep;
  } else {
    st.time++;
  }
  st.nextStep = step;
  // The final period, whose step is zero, enters the flow balance once; the flag keeps repeated
  // calls after the end from adding it again.
  if (!ws.balanceWritten) {
    hydraulics::addToFlowBalance(c, step);
    if (step == 0) ws.balanceWritten = true;
  }
  endSavedPeriod(project, step);
  if (stepSec) *stepSec = step;
  // A failed save is returned only after the clock and the step are updated, but before the run
  // can be marked as saved.
  if (saveCode) return fail(project, saveCode);
  if (step == 0 && st.saveResults) st.saved = true;
  return 0;
}

// The move leaves the workspace pointer null, which is what the other entry points and the change
// hooks test. The result vectors stay in the state and can still be read.
void closeHydraulics(Project& project) {
  project.hydraulics.open = false;
  project.hydraulics.initialized = false;
  // Kept for the storage of its arrays: the next ENopenH reuses it.
  project.spareWorkspace = std::move(project.hydraulics.workspace);
}

// Replaces the whole state by a default one, so any field added later is reset without further
// code; the vectors only pass on their storage.
void resetHydraulicState(Project& project) {
  HydraulicState fresh;
  HydraulicState& old = project.hydraulics;
  reuseStorage(fresh.head, old.head);
  reuseStorage(fresh.demand, old.demand);
  reuseStorage(fresh.fullDemand, old.fullDemand);
  reuseStorage(fresh.emitterFlow, old.emitterFlow);
  reuseStorage(fresh.flow, old.flow);
  reuseStorage(fresh.setting, old.setting);
  reuseStorage(fresh.status, old.status);
  reuseStorage(fresh.tankVolume, old.tankVolume);
  reuseStorage(fresh.energy, old.energy);
  reuseSavedPeriodStorage(fresh.periods, old.periods);
  // Tested first so that an absent workspace does not overwrite a spare kept by an earlier close.
  if (old.workspace) project.spareWorkspace = std::move(old.workspace);
  project.hydraulics = std::move(fresh);
}

// Runs the whole simulation with results saved. The close is reached after errors too, so the
// workspace is handed back in every case.
int solveHydraulics(Project& project) {
  int code = openHydraulics(project);
  if (code == 0) code = initHydraulics(project, 1);
  if (code == 0) {
    long t = 0, step = 0;
    do {
      // Only codes above 100 stop the loop; a period with a warning is followed by the next one.
      if ((code = runHydraulics(project, &t)) > 100) break;
      if ((code = nextHydraulics(project, &step)) > 100) break;
    } while (step > 0);
  }
  // The loop overwrites a period's warning with the code of nextHydraulics, so it is fetched from
  // the state. The larger code wins: error 110 outranks any warning.
  const int warning = project.hydraulics.warningFlag;
  closeHydraulics(project);
  return std::max(code, warning);
}

// Does nothing when no solver is open, since initHydraulics will read the network's own values.
// Active is neither open nor closed and is therefore left alone.
void applyLinkStatus(Project& project, int link, LinkStatus status) {
  if (!project.hydraulics.workspace || link < 0 || link >= static_cast<int>(project.network.links.size())) return;
  Context c = contextOf(project);
  if (status == LinkStatus::Active) return;
  hydraulics::setSolverLinkStatus(c, link, status == LinkStatus::Open);
}

// For pipes the argument is ignored and the roughness is read from the network, so the caller must
// store the new value there first.
void applyLinkSetting(Project& project, int link, double setting) {
  if (!project.hydraulics.workspace || link < 0 || link >= static_cast<int>(project.network.links.size())) return;
  Context c = contextOf(project);
  const LinkType t = project.network.links[link].type;
  if (t == LinkType::Pipe || t == LinkType::CvPipe) {
    // A pipe's setting is its roughness: the resistance follows.
    c.st.setting[link] = project.network.links[link].roughness;
    hydraulics::updateLinkConstant(c, link);
    return;
  }
  if (t == LinkType::Gpv) return;
  hydraulics::setSolverLinkSetting(c, link, setting);
}

// Recomputes the constants of every link, because an option can affect them all.
void optionsChanged(Project& project) {
  if (!project.hydraulics.workspace) return;
  Context c = contextOf(project);
  hydraulics::updateLinkConstants(c);
}

// Refreshes a single link after its data changed. The index is passed on without a range check
// here, so it must be valid.
void linkChanged(Project& project, int link) {
  if (!project.hydraulics.workspace) return;
  Context c = contextOf(project);
  hydraulics::updateLinkConstant(c, link);
}

// Pump models are rebuilt from the changed curves; the link constants are not touched here.
void curvesChanged(Project& project) {
  if (!project.hydraulics.workspace) return;
  Context c = contextOf(project);
  hydraulics::updatePumpModels(c);
}

}  // namespace engine
