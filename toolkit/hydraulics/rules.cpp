// Rule-based controls, evaluated at every rule time step between hydraulic
// periods: premises on node, link and system variables (compared in the
// network's user units with an equality tolerance of 0.001), THEN/ELSE
// actions collected per link with the higher-priority rule winning.
#include <cmath>

#include "toolkit/hydraulics/solver_workspace.h"

namespace engine {
namespace hydraulics {
namespace {

// Decides which links the rules switch at a rule step and applies the changes. checkRules sets the
// time window, tests each enabled rule's premises against the solver state and gathers THEN or
// ELSE actions in a list with one entry per link. takeActions touches the state only after the
// last rule has been judged, so no rule sees what another did in the same step. The premise tests
// only read, and report false when the node, link or tank they need is missing.
constexpr double kRuleTol = 1.0e-3;
constexpr long kSecondsPerDay = 86400;

enum class Relation { Eq, Ne, Lt, Le, Gt, Ge };

Relation relationOf(RuleRelation r) {
  switch (r) {
    case RuleRelation::Eq:
    case RuleRelation::Is: return Relation::Eq;
    case RuleRelation::Ne:
    case RuleRelation::Not: return Relation::Ne;
    case RuleRelation::Lt:
    case RuleRelation::Below: return Relation::Lt;
    case RuleRelation::Le: return Relation::Le;
    case RuleRelation::Gt:
    case RuleRelation::Above: return Relation::Gt;
    case RuleRelation::Ge: return Relation::Ge;
  }
  return Relation::Eq;
}

bool checkTime(const Context& c, const RulePremise& p) {
  long t1, t2;
  if (p.variable == RuleVariable::Time) {
    t1 = c.ws.ruleWindowStart;
    t2 = c.st.time;
  } else {
    // Both ends become seconds since midnight, so a window across midnight has t2 below t1 and is
    // tested as two pieces. With startClock 0, the window 86341 to 86400 gives t1 = 86341 and t2 =
    // 0: clock times 86350 and 0 are inside, 43200 is not.
    t1 = (c.ws.ruleWindowStart + c.ws.startClock) % kSecondsPerDay;
    t2 = (c.st.time + c.ws.startClock) % kSecondsPerDay;
  }
  const long x = static_cast<long>(p.value);
  const Relation rel = relationOf(p.relation);
  switch (rel) {
    case Relation::Lt: return t2 < x;
    case Relation::Le: return t2 <= x;
    case Relation::Gt: return t2 > x;
    case Relation::Ge: return t2 >= x;
    case Relation::Eq:
    case Relation::Ne: {
      // Equality means the time was passed during the evaluation interval.
      bool inside = t2 < t1 ? (x >= t1 || x <= t2) : (x >= t1 && x <= t2);
      return rel == Relation::Eq ? inside : !inside;
    }
  }
  return false;
}

// Answers only equality and inequality; an ordering relation, a premise on anything but a link, or
// an index out of range gives false.
bool checkStatus(const Context& c, const RulePremise& p) {
  if (p.object != RuleObject::Link || p.index < 0 || p.index >= static_cast<int>(c.net.links.size())) return false;
  const SolverLinkStatus s = c.st.status[p.index];
  // Relies on the order of SolverLinkStatus: values up to Closed count as closed, and those above
  // it, Active apart, as open.
  LinkStatus now = s <= SolverLinkStatus::Closed ? LinkStatus::Closed
                   : s == SolverLinkStatus::Active ? LinkStatus::Active
                                                   : LinkStatus::Open;
  const Relation rel = relationOf(p.relation);
  if (rel == Relation::Eq) return now == p.status;
  if (rel == Relation::Ne) return now != p.status;
  return false;
}

// The premise value is held in internal units like the state, so both sides take the same factor;
// scaling one alone would compare unlike quantities. Demand is the one variable here that accepts
// the System object.
bool checkValue(const Context& c, const RulePremise& p) {
  const UnitFactors& u = c.ws.units;
  const int i = p.index;
  double x = 0.0, value = p.value;
  const bool node = p.object == RuleObject::Node && i >= 0 && i < static_cast<int>(c.net.nodes.size());
  const bool link = p.object == RuleObject::Link && i >= 0 && i < static_cast<int>(c.net.links.size());
  switch (p.variable) {
    case RuleVariable::Demand:
      if (p.object == RuleObject::System) x = c.ws.systemDemand * u.flow;
      else if (node) x = c.st.demand[i] * u.flow;
      else return false;
      value *= u.flow;
      break;
    case RuleVariable::Head:
    case RuleVariable::Grade:
      if (!node) return false;
      x = c.st.head[i] * u.length;
      value *= u.length;
      break;
    case RuleVariable::Pressure:
      if (!node) return false;
      x = (c.st.head[i] - c.net.nodes[i].elevationFt) * u.pressure;
      value *= u.pressure;
      break;
    case RuleVariable::Level:
      if (!node) return false;
      x = (c.st.head[i] - c.net.nodes[i].elevationFt) * u.length;
      value *= u.length;
      break;
    case RuleVariable::Flow:
      if (!link) return false;
      x = std::fabs(c.st.flow[i]) * u.flow;
      value *= u.flow;
      break;
    case RuleVariable::Setting: {
      if (!link) return false;
      // A link without a setting fails the premise under every relation, Ne included.
      if (c.st.setting[i] == kMissingSetting) return false;
      x = c.st.setting[i];
      double f = 1.0;
      const LinkType t = c.net.links[i].type;
      if (t == LinkType::Prv || t == LinkType::Psv || t == LinkType::Pbv) f = u.pressure;
      else if (t == LinkType::Fcv) f = u.flow;
      x *= f;
      value *= f;
      break;
    }
    // Seconds until the tank is full or empty at the present net inflow, compared without a unit
    // factor. With 3600 ft3 of room and 2 cfs coming in, the fill time is 1800 s. Draining divides
    // two negative numbers, so the time is again positive; the kTiny tests keep out a wrong flow
    // direction and division by almost zero.
    case RuleVariable::FillTime:
    case RuleVariable::DrainTime: {
      if (!node) return false;
      const int t = c.net.nodes[i].tank;
      if (t < 0 || c.net.tanks[t].isReservoir) return false;
      const double q = c.st.demand[i];
      if (p.variable == RuleVariable::FillTime) {
        if (q <= kTiny) return false;
        x = (c.net.tanks[t].maxVolumeFt3 - c.st.tankVolume[t]) / q;
      } else {
        if (q >= -kTiny) return false;
        x = (c.net.tanks[t].minVolumeFt3 - c.st.tankVolume[t]) / q;
      }
      break;
    }
    default: return false;
  }
  switch (relationOf(p.relation)) {
    case Relation::Eq: return !(std::fabs(x - value) > kRuleTol);
    case Relation::Ne: return !(std::fabs(x - value) < kRuleTol);
    case Relation::Lt: return !(x > value + kRuleTol);
    case Relation::Le: return !(x > value - kRuleTol);
    case Relation::Gt: return !(x < value - kRuleTol);
    case Relation::Ge: return !(x < value + kRuleTol);
  }
  return false;
}

bool checkPremise(const Context& c, const RulePremise& p) {
  if (p.variable == RuleVariable::Time || p.variable == RuleVariable::ClockTime) return checkTime(c, p);
  if (p.comparesStatus || p.variable == RuleVariable::Status) return checkStatus(c, p);
  return checkValue(c, p);
}

// Works strictly left to right, without precedence. An Or premise is tested only while the result
// is false; any other premise met with a false result ends the rule at once, so a later Or cannot
// rescue it. For "A and B or C" with C true, A true and B false gives true, but A false gives
// false without reading C. A rule without premises holds.
bool evaluatePremises(const Context& c, const Rule& rule) {
  bool result = true;
  for (const RulePremise& p : rule.premises) {
    if (p.logic == RuleLogic::Or) {
      if (!result) result = checkPremise(c, p);
    } else {
      if (!result) return false;
      result = checkPremise(c, p);
    }
  }
  return result;
}

struct PendingAction {
  const RuleAction* action;
  int rule;
};

void collectActions(const Context& c, int ruleIndex, const std::vector<RuleAction>& actions, std::vector<PendingAction>& list) {
  for (const RuleAction& a : actions) {
    bool listed = false;
    for (PendingAction& item : list) {
      if (item.action->link != a.link) continue;
      // Priority must be strictly higher to replace an entry: on a tie the earlier rule keeps the
      // link, and of two actions on one link in the same rule the first stays. A replaced entry
      // keeps its place in the list.
      if (c.net.rules[ruleIndex].priority > c.net.rules[item.rule].priority) {
        item.action = &a;
        item.rule = ruleIndex;
      }
      listed = true;
      break;
    }
    if (!listed) list.push_back(PendingAction{&a, ruleIndex});
  }
}

int takeActions(Context& c, const std::vector<PendingAction>& list) {
  int taken = 0;
  // Most recently listed first, as a list built at its head is walked.
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    const RuleAction& a = *it->action;
    const int k = a.link;
    if (k < 0 || k >= static_cast<int>(c.net.links.size())) continue;
    const SolverLinkStatus s = c.st.status[k];
    bool done = false;
    // An action that asks for the state the link already has is neither counted nor logged, so the
    // total returned is of real changes.
    if (a.setsStatus && a.status == LinkStatus::Open && s <= SolverLinkStatus::Closed) {
      setSolverLinkStatus(c, k, true);
      done = true;
    } else if (a.setsStatus && a.status == LinkStatus::Closed && s > SolverLinkStatus::Closed) {
      setSolverLinkStatus(c, k, false);
      done = true;
    } else if (!a.setsStatus) {
      if (std::fabs(a.setting - c.st.setting[k]) > kRuleTol) {
        setSolverLinkSetting(c, k, a.setting);
        done = true;
      }
    }
    if (done) {
      ++taken;
      logRuleAction(c, k, c.net.rules[it->rule].id);
    }
  }
  return taken;
}

}  // namespace

int checkRules(Context& c, long dt) {
  // The window starts one second after the previous step's end, so consecutive windows do not
  // overlap and a time equality holds in just one of them: at time 3600 with dt 360 it runs from
  // 3241 to 3600.
  c.ws.ruleWindowStart = c.st.time - dt + 1;
  std::vector<PendingAction> list;
  const int nr = static_cast<int>(c.net.rules.size());
  for (int r = 0; r < nr; ++r) {
    const Rule& rule = c.net.rules[r];
    if (!rule.enabled) continue;  // a switched-off rule neither acts nor takes its ELSE branch
    if (evaluatePremises(c, rule)) collectActions(c, r, rule.thenActions, list);
    else if (!rule.elseActions.empty()) collectActions(c, r, rule.elseActions, list);
  }
  if (list.empty()) return 0;
  return takeActions(c, list);
}

}  // namespace hydraulics
}  // namespace engine
