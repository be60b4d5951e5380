// The hydraulic solver's private working storage for one project and the
// constants of the gradient method. Shared by the solver's source files only.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "toolkit/hydraulics/hydraulic_state.h"
#include "toolkit/hydraulics/sparse_system.h"
#include "toolkit/network/units.h"
#include "toolkit/project.h"

namespace engine {

namespace hydraulics {

// Tolerances and limits, internal units (ft, cfs).
constexpr double kBigCoeff = 1.0e8;      // resistance standing for a closed link or a fixed head
constexpr double kSmallCoeff = 1.0e-6;   // resistance of an open valve without minor loss
constexpr double kBig = 1.0e10;
constexpr double kZeroFlow = 1.0e-6;     // flow of a closed link, cfs
constexpr double kHeadTol = 0.0005;      // ft, status-check head tolerance
constexpr double kFlowTol = 0.0001;      // cfs, status-check flow tolerance
constexpr double kMinGradient = 1.0e-7;  // smallest headloss gradient used; below it losses are linear
constexpr double kTiny = 1.0e-6;
constexpr double kMaxDemandStep = 0.4;   // largest change of a pressure-driven demand per trial, x full demand
constexpr double kPi = 3.14159265358979323846;
constexpr double kMinorLossFactor = 0.02517;  // K -> ft/cfs^2 with d in ft: 8/(g pi^2)
constexpr double kHpHeadFactor = 8.814;       // head (ft) = 8.814 * hp / cfs for water

// The last pow(x, y) of one link or node, where the solver forms the same
// power again: an emitter's or pressure-driven demand's in the assembly and
// again in the flow update of a trial, a pipe's resistance at ENopenH and
// again at ENinitH, a link's flow power in every trial where its flow has
// not changed (links at rest, parts of a network already settled), a pump's
// speed power at an unchanged speed. The kept result has the bits a new
// call would give, since pow is a function of its arguments only; keyed on
// the arguments, it needs no clearing when a setter changes the link.
struct PowMemo {
  std::uint64_t x = 0, y = 0;
  double value = 0.0;
  bool filled = false;
};

// The last Darcy-Weisbach friction factor of a pipe and its derivative,
// keyed on the bits of the flow, relative roughness and viscosity x diameter
// it was formed from: a pipe whose flow has not changed since the last trial
// keeps them (and saves a pow and a log).
struct FrictionMemo {
  std::uint64_t q = 0, e = 0, s = 0;
  double f = 0.0, dfdq = 0.0;
  bool filled = false;
};

// Scratch of the batched powers: those that links', emitters' or demands'
// memos do not hold, gathered to be formed by one powBatch call (the link or
// node, the arguments, the results). Meaningless between calls; grown to the
// largest count met.
struct PowBatchScratch {
  std::vector<int> item;
  std::vector<double> x, y, value;
};

enum class PumpKind { ConstantPower, PowerFunction, Custom };

// A pump's curve in head-loss form: hloss = h0 + r q^n, h0 <= 0 (minus the
// shutoff head). Custom curves are linearised per segment at every trial.
struct PumpModel {
  PumpKind kind = PumpKind::PowerFunction;
  double h0 = 0.0, r = 0.0, n = 1.0;
  double q0 = 1.0;    // design flow at full speed, the initial flow (cfs)
  double qmax = kBig; // largest flow of the curve at full speed (cfs)
  double hmax = kBig; // shutoff head at full speed (ft)
  int curve = -1;     // 0-based head curve (custom curves)
  PowMemo speedPow;   // the affinity law's speed^(2-n) at the last speed
};

inline std::uint64_t bitsOf(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Declared here, defined with the engine's pow in coefficients.cpp.
double memoPow(PowMemo& memo, double x, double y);

// A link as the trial loops read it, in a few bytes instead of the network's
// whole record: its ends, the columns of their heads in the ordered system
// (-1 for a fixed-grade end), the slot of its entry off the diagonal (-1 if
// an end is fixed) and its kind. Fixed while the solver is open.
struct SolverLink {
  int from = -1, to = -1;
  int fromColumn = -1, toColumn = -1;
  int offSlot = -1;
  LinkType type = LinkType::Pipe;
};

}  // namespace hydraulics

// The run's flow balance for the status report: flows in cfs, summed as
// flow x seconds over the periods, and the last period's flows.
struct FlowBalance {
  double inflow = 0.0, consumer = 0.0, deficit = 0.0, emitter = 0.0, outflow = 0.0, storage = 0.0;
};

struct HydraulicState::Workspace {
  UnitFactors units;
  FlowBalance balanceSum, balanceLast;
  double balanceSeconds = 0.0;
  bool balanceWritten = false;
  int junctions = 0;
  std::vector<int> unknown;         // node -> unknown head index, -1 for fixed-grade nodes
  std::vector<double> resistance;   // per link: R of the headloss formula
  std::vector<double> minorLoss;    // per link: Km = 0.02517 K / d^4
  std::vector<hydraulics::PumpModel> pumps;  // per Network::pumps entry
  std::vector<double> p, y;         // per link: inverse headloss gradient and flow correction
  std::vector<double> excessFlow;   // per node: net inflow during assembly
  std::vector<double> consumerFlow; // per node: delivered demand during the trials (PDA)
  std::vector<hydraulics::SolverLink> links;  // per link: ends, columns, slot and kind
  std::vector<int> nodeColumn;      // per node: column of its head in the ordered system, -1 for fixed grade
  std::vector<int> emitterNodes;    // the junctions with an emitter in the period being solved
  std::vector<int> checkedLinks;    // links the trials' status checks can change (fixed per open)
  std::vector<std::int32_t> pipeMask;  // per link: all ones for a pipe or check-valve pipe, else 0
  std::vector<int> otherLinks;      // the links that are not pipes, ascending
  std::vector<hydraulics::PowMemo> roughnessPow, diameterPow;  // per link: powers of its resistance
  std::vector<hydraulics::PowMemo> flowPow;     // per link: its last flow power (pipe or pump curve)
  std::vector<hydraulics::FrictionMemo> friction;  // per link: its last Darcy-Weisbach friction factor
  std::vector<hydraulics::PowMemo> emitterPow;  // per node: its emitter's last flow power
  std::vector<hydraulics::PowMemo> demandPow;   // per node: its pressure-driven demand's last power
  hydraulics::PowBatchScratch powBatch;         // headlossCoefficients' batched powers
  hydraulics::SparseSystem system;
  double headExponent = 1.852;
  double flowExponentEmitter = 2.0; // 1 / emitter exponent

  // Time keeping (s)
  long hydStep = 3600, patternStep = 3600, patternStart = 0, reportStep = 3600, ruleStep = 360;
  long duration = 0, startClock = 0;
  long reportTime = 3600;           // next reporting time
  bool halted = false;              // unbalanced period under UNBALANCED STOP
  long ruleWindowStart = 0;         // start of the interval rules are evaluated over
  double systemDemand = 0.0;        // total positive demand of the period (cfs)
  std::vector<double> periodFactors;  // per pattern (1-based, [0] = no pattern): this period's factor

  // Node-link adjacency (CSR, links in reverse order of index, as lists
  // built by pushing to the front would hold them).
  std::vector<int> adjStart, adjLink;

  // Statuses last written to the status log (links, then tanks).
  std::vector<SolverLinkStatus> loggedLinkStatus, loggedTankStatus;

  double maxFlowChange = 0.0;
  double maxHeadError = 0.0;
  int maxFlowChangeLink = 0, maxHeadErrorLink = 0;
  int maxFlowChangeNode = -1;  // an emitter's or a demand's, when larger than any link's
  int illConditionedNode = -1;  // where the last failed solution broke down
};

namespace hydraulics {

// Everything a solver routine works on.
struct Context {
  Project& project;
  const Network& net;
  HydraulicState& st;
  HydraulicState::Workspace& ws;
};

inline Context contextOf(Project& project) {
  return Context{project, project.network, project.hydraulics, *project.hydraulics.workspace};
}

inline bool isFixedGrade(const Context& c, int node) { return c.ws.unknown[node] < 0; }
inline const Tank* tankOfNode(const Context& c, int node) {
  int t = c.net.nodes[node].tank;
  return t >= 0 ? &c.net.tanks[t] : nullptr;
}

// model_setup.cpp
void buildWorkspace(Context& c);           // pattern, adjacency, sizes
void updateLinkConstants(Context& c);      // resistances, minor losses, pump curves
void updateLinkConstant(Context& c, int link);  // the same for one link (and its pump)
void updatePumpModels(Context& c);         // pump curves only
void initialLinkFlow(Context& c, int link, SolverLinkStatus status, double setting);
double curveValue(const Curve& curve, double x, bool yFromX);  // linear interpolation, clamped
double tankVolumeAt(const Context& c, int tank, double head);
double tankHeadAt(const Context& c, int tank, double volume);
double patternFactor(const Network& net, int pattern1Based, long period);

// coefficients.cpp
void headlossCoefficients(Context& c);
void valveHeadlossCoefficients(Context& c, int link);  // plain valve treatment
void curveSegment(const Context& c, int curve, double flowCfs, double& h0Ft, double& slope);
void emitterHeadloss(const Context& c, int node, double& hloss, double& hgrad);
void demandHeadloss(const Context& c, int node, double dp, double n, double& hloss, double& hgrad);
// Form the powers that the emitters' (the pressure-driven demands', of
// exponent n) memos miss by one powBatch call: the per-node calls above then
// find them kept, with the same bits.
void formMissingEmitterPowers(Context& c);
void formMissingDemandPowers(Context& c, double n);

// gga_solver.cpp: solves the current period; returns 0 or 110.
int solvePeriod(Context& c, int& trials, double& relativeError);

// link_status.cpp
bool valveStatusChecks(Context& c);
bool linkStatusChecks(Context& c);
bool pressureSwitchControls(Context& c);
bool fixBadValve(Context& c, int node);
void setSolverLinkStatus(Context& c, int link, bool open);
void setSolverLinkSetting(Context& c, int link, double value);
SolverLinkStatus checkValveStatus(SolverLinkStatus s, double dh, double q);
// The status and setting a simple control sets on its link.
void controlTarget(const Context& c, const Control& control, SolverLinkStatus& status, double& setting);

// controls.cpp
int applyTimeControls(Context& c);
void controlTimeStep(Context& c, long& step);

// rules.cpp
int checkRules(Context& c, long dt);

// time_steps.cpp
void updateDemands(Context& c);
void updateTankLevels(Context& c, long dt);
long nextTimeStep(Context& c);

// warnings.cpp
int writeHydraulicWarnings(Context& c, int trials, double relativeError);
int countDisconnected(Context& c, bool report);
void writeStatusLine(Context& c, const std::string& text);
const char* linkTypeWord(LinkType type);       // "Pipe", "Pump", "PRV", ...
const char* statusWord(SolverLinkStatus status);  // "open", "closed", ...

// status_log.cpp: the [REPORT] STATUS log.
void writeStatusHeader(Context& c);
// STATUS FULL: the period's heading, each trial's flow change, the largest
// flow change and head error once converged, and the statuses a trial's
// checks switched (from the statuses before them, which logSwitches brings
// up to date in the states it reports).
void logBalancing(Context& c);
void logTrial(Context& c, int trial, double relativeError);
void logLargestChanges(Context& c, double headError);
void logSwitches(Context& c, std::vector<SolverLinkStatus>& before);
// Adds the period just solved, held for dt seconds, to the flow balance;
// writes the balance when the run has reached its end (dt == 0).
void addToFlowBalance(Context& c, long dt);
void logControlAction(Context& c, const Control& control);
void logRuleAction(Context& c, int link, const std::string& ruleId);
void logPeriodStatus(Context& c, int trials, double relativeError);

}  // namespace hydraulics
}  // namespace engine
