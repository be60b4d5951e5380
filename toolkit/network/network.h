// The network model of one project: nodes, links, pumps, valves, tanks,
// curves, patterns, controls, rules and the analysis options, as read from
// an EPANET 2 input file (or changed through the API).
//
// Quantities are held in internal units throughout (feet, cubic feet per
// second, seconds, feet of head); the input reader converts from the file's
// units and the API converts back, so the solvers never see user units.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/network/id_index.h"

namespace engine {

// Published toolkit codes (EN_JUNCTION..., EN_CVPIPE...) are used as values.
enum class NodeType { Junction = 0, Reservoir = 1, Tank = 2 };
enum class LinkType { CvPipe = 0, Pipe = 1, Pump = 2, Prv = 3, Psv = 4, Pbv = 5, Fcv = 6, Tcv = 7, Gpv = 8 };

// Link status as given in the input file or set by controls.
enum class LinkStatus { Closed = 0, Open = 1, Active = 2 };

enum class FlowUnits { Cfs = 0, Gpm = 1, Mgd = 2, Imgd = 3, Afd = 4, Lps = 5, Lpm = 6, Mld = 7, Cmh = 8, Cmd = 9 };
enum class PressureUnits { Psi = 0, Kpa = 1, Meters = 2, Bar = 3, Feet = 4 };
enum class HeadlossFormula { HazenWilliams = 0, DarcyWeisbach = 1, ChezyManning = 2 };
enum class DemandModel { Dda = 0, Pda = 1 };
enum class QualityType { None = 0, Chemical = 1, Age = 2, Trace = 3 };
enum class SourceType { Concen = 0, Mass = 1, Setpoint = 2, FlowPaced = 3 };
enum class MixModel { Mixed = 0, TwoComp = 1, Fifo = 2, Lifo = 3 };
enum class CurveType { Volume = 0, Pump = 1, Efficiency = 2, Headloss = 3, Generic = 4 };
enum class PumpCurveKind { ConstantPower = 0, PowerFunction = 1, Custom = 2, NoCurve = 3 };

struct Demand {
  double baseCfs = 0.0;
  int pattern = 0;          // 1-based pattern index, 0 = none (default pattern applies at input)
  std::string category;
  bool usesDefaultPattern = false;  // `pattern` is the default pattern, not one named in the file
};

// A node's demand categories, used as a vector. Nearly every junction has
// one: it is held in place, and a vector holds them all from the second on,
// so that copying a network (at every open of a kept file) allocates nothing
// for most nodes.
class DemandList {
 public:
  std::size_t size() const { return many_.empty() ? (hasOne_ ? 1 : 0) : many_.size(); }
  bool empty() const { return size() == 0; }
  Demand* begin() { return many_.empty() ? &one_ : many_.data(); }
  Demand* end() { return begin() + size(); }
  const Demand* begin() const { return many_.empty() ? &one_ : many_.data(); }
  const Demand* end() const { return begin() + size(); }
  Demand& operator[](std::size_t i) { return begin()[i]; }
  const Demand& operator[](std::size_t i) const { return begin()[i]; }
  Demand& front() { return *begin(); }
  const Demand& front() const { return *begin(); }
  Demand& back() { return end()[-1]; }
  const Demand& back() const { return end()[-1]; }
  const Demand& at(std::size_t i) const {
    if (i >= size()) throw std::out_of_range("no such demand");
    return begin()[i];
  }
  void push_back(Demand d) {
    if (many_.empty() && !hasOne_) {
      one_ = std::move(d);
      hasOne_ = true;
      return;
    }
    if (many_.empty()) many_.push_back(std::move(one_));
    many_.push_back(std::move(d));
  }
  void clear() {
    many_.clear();
    one_ = Demand();
    hasOne_ = false;
  }

 private:
  Demand one_;               // the only one, while many_ is empty
  bool hasOne_ = false;
  std::vector<Demand> many_;
};

struct Source {
  bool present = false;
  SourceType type = SourceType::Concen;
  double strength = 0.0;    // concentration (mass/L) or mass rate (mass/min)
  int pattern = 0;
};

struct Node {
  std::string id;
  NodeType type = NodeType::Junction;
  double elevationFt = 0.0;
  DemandList demands;
  // Emitter as read: its discharge coefficient, in flow units per pressure
  // unit^exponent; once the network is finalized, the head-loss coefficient
  // ke of p = ke q^(1/exponent), ft per cfs^(1/exponent). 0: no emitter.
  double emitterCoeff = 0.0;
  double initialQuality = 0.0;
  Source source;
  int tank = -1;               // index into Network::tanks for tanks and reservoirs
  std::string comment;
  // Map position from [COORDINATES]; used by no computation.
  bool hasCoordinates = false;
  double x = 0.0, y = 0.0;
};

// Tanks and reservoirs (a reservoir has area 0 and a fixed or patterned head).
struct Tank {
  int node = -1;               // 0-based node index
  bool isReservoir = false;
  double areaFt2 = 0.0;
  double initialHeadFt = 0.0;  // elevation + initial level; reservoir head
  double minHeadFt = 0.0;
  double maxHeadFt = 0.0;
  double diameterFt = 0.0;
  double minVolumeFt3 = 0.0;
  double maxVolumeFt3 = 0.0;
  double initialVolumeFt3 = 0.0;
  int volumeCurve = 0;         // 1-based curve index, 0 = cylindrical
  int headPattern = 0;         // reservoirs: head pattern
  bool canOverflow = false;
  bool zeroDiameterTank = false;  // a [TANKS] entry of diameter 0, run as a reservoir
  MixModel mixModel = MixModel::Mixed;
  double mixFraction = 1.0;    // 2COMP mixing zone fraction of total volume
  double bulkCoeff = 0.0;      // per day as given; solver converts
  bool bulkCoeffSet = false;   // false: use the global bulk coefficient
};

struct MapPoint {
  double x = 0.0, y = 0.0;
};

struct Link {
  std::string id;
  LinkType type = LinkType::Pipe;
  int from = -1, to = -1;      // 0-based node indices
  double diameterFt = 0.0;
  double lengthFt = 0.0;
  double roughness = 0.0;      // H-W C, D-W epsilon (ft), Manning n, as given (D-W converted to ft)
  double minorLoss = 0.0;      // coefficient as given (K); solver scales
  LinkStatus initialStatus = LinkStatus::Open;
  double initialSetting = 0.0; // pipes: roughness; pumps: speed; valves: setting in internal units
  double bulkCoeff = 0.0;      // per day; see bulkCoeffSet
  bool bulkCoeffSet = false;
  double wallCoeff = 0.0;
  bool wallCoeffSet = false;
  int pump = -1;               // index into Network::pumps
  int valve = -1;              // index into Network::valves
  std::string comment;
  // Interior points of the link's drawn shape from [VERTICES], in file
  // order: Network::vertices[firstVertex .. firstVertex + vertexCount).
  int firstVertex = 0;
  int vertexCount = 0;
};

struct Pump {
  int link = -1;
  PumpCurveKind curveKind = PumpCurveKind::NoCurve;
  int headCurve = 0;           // 1-based curve index
  double powerHp = 0.0;        // constant-power pumps, horsepower
  // Power function h = h0 - r q^n fitted from the head curve (internal units)
  double shutoffHeadFt = 0.0;  // h0
  double curveR = 0.0;         // r
  double curveN = 1.0;         // n
  double maxFlowCfs = 0.0;
  double maxHeadFt = 0.0;
  double initialSpeed = 1.0;
  int speedPattern = 0;
  int efficiencyCurve = 0;
  double energyPrice = 0.0;
  int pricePattern = 0;
};

struct Valve {
  int link = -1;
  int curve = 0;               // GPV headloss curve (1-based)
};

struct Curve {
  std::string id;
  CurveType type = CurveType::Generic;
  std::vector<double> x, y;    // as given in the file (user units)
};

struct Pattern {
  std::string id;
  std::vector<double> factors;
};

enum class ControlType { LowLevel = 0, HighLevel = 1, Timer = 2, TimeOfDay = 3 };

struct Control {
  ControlType type = ControlType::Timer;
  int link = -1;               // 0-based link index
  LinkStatus status = LinkStatus::Open;
  double setting = 0.0;        // internal units; see hasSetting
  bool hasSetting = false;     // false: the control sets status only
  int node = -1;               // level controls: 0-based node index
  double gradeFt = 0.0;        // level controls: head (elevation + level or pressure head)
  long timeSec = 0;            // timer / time-of-day controls
  bool enabled = true;         // false: switched off (DISABLED in the file, or by a program)
  bool detached = false;       // a program set it to link 0: it acts on no link
};

// Whether a simple control takes part in the simulation.
inline bool controlActs(const Control& c) { return c.enabled && !c.detached; }

// Rule-based controls. A premise compares an object's variable with a value
// or a status; actions set a link's status or setting.
enum class RuleObject { Node, Link, System };
enum class RuleVariable {
  Demand, Head, Grade, Level, Pressure, Flow, Status, Setting, Power,
  Time, ClockTime, FillTime, DrainTime
};
enum class RuleRelation { Eq, Ne, Le, Ge, Lt, Gt, Is, Not, Below, Above };
enum class RuleLogic { If, And, Or };

struct RulePremise {
  RuleLogic logic = RuleLogic::If;
  RuleObject object = RuleObject::System;
  int index = -1;              // 0-based node or link index
  RuleVariable variable = RuleVariable::Time;
  RuleRelation relation = RuleRelation::Eq;
  LinkStatus status = LinkStatus::Open;  // for status comparisons
  bool comparesStatus = false;
  double value = 0.0;          // internal units; times, fill and drain times in seconds
};

struct RuleAction {
  int link = -1;
  bool setsStatus = true;
  LinkStatus status = LinkStatus::Open;
  double setting = 0.0;        // internal units
};

struct Rule {
  std::string id;
  std::vector<RulePremise> premises;
  std::vector<RuleAction> thenActions;
  std::vector<RuleAction> elseActions;
  double priority = 0.0;
  bool enabled = true;         // false: switched off (DISABLED in the file, or by a program)
};

struct Options {
  FlowUnits flowUnits = FlowUnits::Gpm;
  PressureUnits pressureUnits = PressureUnits::Psi;
  bool pressureUnitsGiven = false;  // else psi for US flow units, metres for SI
  HeadlossFormula headloss = HeadlossFormula::HazenWilliams;
  double specificGravity = 1.0;
  double viscosity = 1.1e-5;       // ft2/s (relative 1.0 given in file)
  double diffusivity = 1.3e-8;     // ft2/s
  int maxTrials = 200;
  double accuracy = 0.001;
  double headError = 0.0;          // 0 = not used
  double flowChange = 0.0;
  bool unbalancedContinue = false;
  int extraTrials = -1;            // UNBALANCED CONTINUE n; -1 = STOP
  int defaultPattern = 0;          // 1-based; resolved at end of input
  std::string defaultPatternId = "1";
  double demandMultiplier = 1.0;
  double emitterExponent = 0.5;
  bool emitterBackflow = true;     // emitters may take water in at negative pressure
  int checkFrequency = 2;
  int maxCheck = 10;
  double dampLimit = 0.0;
  DemandModel demandModel = DemandModel::Dda;
  double minPressure = 0.0;        // PDA, internal (ft)
  double requiredPressure = 0.1;   // PDA, internal (ft)
  double pressureExponent = 0.5;
  QualityType qualityType = QualityType::None;
  std::string chemicalName = "Chemical";
  std::string chemicalUnits = "mg/L";
  int traceNode = -1;              // 0-based
  double qualityTolerance = 0.01;
  bool messages = true;            // [REPORT] MESSAGES
  bool statusReport = false;       // [REPORT] STATUS YES/FULL
  bool statusFull = false;         // [REPORT] STATUS FULL: each trial too
  bool summaryReport = true;       // [REPORT] SUMMARY
  int reportNodes = 0;             // [REPORT] NODES: 0 none, 1 all, 2 selected
  int reportLinks = 0;             // [REPORT] LINKS: 0 none, 1 all, 2 selected
  // [ENERGY] global values (pumps may override price, pattern, efficiency)
  double energyPrice = 0.0;        // per kWh
  int energyPricePattern = 0;      // 1-based
  double pumpEfficiency = 75.0;    // percent
  double demandCharge = 0.0;
};

struct Times {
  long duration = 0;
  long hydraulicStep = 3600;
  long qualityStep = 0;            // 0: one tenth of the hydraulic step (set at end of input)
  long patternStep = 3600;
  long patternStart = 0;
  long reportStep = 3600;
  long reportStart = 0;
  long ruleStep = 0;               // 0: one tenth of the hydraulic step
  long startClockTime = 0;
  int statistic = 0;
};

struct Reactions {
  double bulkOrder = 1.0;
  double wallOrder = 1.0;
  double tankOrder = 1.0;
  double globalBulk = 0.0;         // per day
  double globalWall = 0.0;
  double limitingPotential = 0.0;
  double roughnessCorrelation = 0.0;
};

struct Network {
  std::string title;
  std::vector<std::string> titleLines;  // up to three [TITLE] lines, as written
  std::vector<Node> nodes;         // junctions first, then reservoirs and tanks (EPANET order)
  std::vector<Link> links;
  std::vector<Tank> tanks;
  std::vector<Pump> pumps;
  std::vector<Valve> valves;
  std::vector<Curve> curves;
  std::vector<Pattern> patterns;   // 1-based indices in the API: patterns[i - 1]
  std::vector<Control> controls;
  std::vector<Rule> rules;
  // Every link's vertices, link after link. One array rather than one per
  // link: nothing changes them after input, and each open copies them.
  std::vector<MapPoint> vertices;
  Options options;
  Times times;
  Reactions reactions;

  IdIndex nodeIndex;     // ID -> 0-based
  IdIndex linkIndex;
  IdIndex patternIndex;  // ID -> 0-based
  IdIndex curveIndex;

  int junctionCount() const;
  int tankCount() const { return static_cast<int>(tanks.size()); }
};

}  // namespace engine
