// Exported toolkit functions for rule-based controls: reading a rule, its
// premises and actions in user units, and switching rules off and on.
#include "toolkit/api/api_common.h"
#include "toolkit/hydraulics/prefix_reuse.h"

using namespace engine;

namespace {

// The rule of a 1-based index, null for none.
const Rule* ruleAt(const Project& p, int index) {
  const std::vector<Rule>& rules = p.network.rules;
  // The size is cast to int so that a negative index is compared as signed. With three rules,
  // index 3 gives rules[2], while 0 and 4 give null. The pointer refers into the vector and holds
  // only while the rules are not added to or removed.
  return index >= 1 && index <= static_cast<int>(rules.size()) ? &rules[index - 1] : nullptr;
}

// The switch has no default, so a compiler can warn when a status is added without a code. The
// last return covers a value outside the enumeration.
int statusCode(LinkStatus s) {
  switch (s) {
    case LinkStatus::Open: return EN_R_IS_OPEN;
    case LinkStatus::Closed: return EN_R_IS_CLOSED;
    case LinkStatus::Active: return EN_R_IS_ACTIVE;
  }
  return EN_R_IS_OPEN;
}

// Synonyms read as their symbols (IS as =, NOT as <>, BELOW as <, ABOVE as >).
int relationCode(RuleRelation r) {
  switch (r) {
    case RuleRelation::Is: return EN_R_EQ;
    case RuleRelation::Not: return EN_R_NE;
    case RuleRelation::Below: return EN_R_LT;
    case RuleRelation::Above: return EN_R_GT;
    // The remaining relations go out as their own enumerator numbers, so these must stay equal to
    // the public relation codes. Reordering RuleRelation would change what callers read.
    default: return static_cast<int>(r);
  }
}

// A valve's setting in user units (pressure or flow); other links' as held.
double linkSettingToUser(const Project& p, int link, double internal) {
  const UnitFactors& f = factors(p);
  // The link index is not checked here, so callers must pass a valid 0-based one. A pressure valve
  // held at 80 with a pressure factor of 0.5 reads as 40; a pipe's setting passes through
  // unchanged.
  switch (p.network.links[link].type) {
    case LinkType::Prv:
    case LinkType::Psv:
    case LinkType::Pbv: return internal * f.pressure;
    case LinkType::Fcv: return internal * f.flow;
    default: return internal;
  }
}

// A premise's value in user units; times (also filling and draining) in seconds.
double premiseValueToUser(const Project& p, const RulePremise& pr) {
  // A premise on a status has no number to compare with. EN_MISSING says so, and EN_getpremise
  // gives the status through its own output.
  if (pr.comparesStatus) return EN_MISSING;
  const UnitFactors& f = factors(p);
  switch (pr.variable) {
    case RuleVariable::Demand:
    case RuleVariable::Flow: return pr.value * f.flow;
    case RuleVariable::Head:
    case RuleVariable::Grade:
    case RuleVariable::Level: return pr.value * f.length;
    case RuleVariable::Pressure: return pr.value * f.pressure;
    case RuleVariable::Power: return pr.value * f.power;
    case RuleVariable::Setting:
      // The unit of a setting depends on the type of link it belongs to, so the link must be
      // looked up. Without a link index the value is returned as held, which avoids indexing the
      // links with a negative number.
      return pr.object == RuleObject::Link && pr.index >= 0 ? linkSettingToUser(p, pr.index, pr.value) : pr.value;
    default: return pr.value;
  }
}

int objectCode(RuleObject o) {
  switch (o) {
    case RuleObject::Node: return EN_R_NODE;
    case RuleObject::Link: return EN_R_LINK;
    case RuleObject::System: return EN_R_SYSTEM;
  }
  return EN_R_SYSTEM;
}

// Serves both branches of a rule; elseBranch picks the list. The outputs are cleared before the
// open check, so every failure after that point leaves zeros, while a dead handle or a null output
// leaves them untouched.
int getAction(EN_Project ph, int ruleIndex, int actionIndex, bool elseBranch, int* linkIndex, int* status,
              double* setting) {
  if (!isLive(ph)) return kErrNoNetwork;
  const Project& p = *ph->project;
  if (!linkIndex || !status || !setting) return kErrNumber;
  *linkIndex = *status = 0;
  *setting = 0.0;
  if (!p.open) return kErrNoNetwork;
  const Rule* rule = ruleAt(p, ruleIndex);
  if (!rule) return kErrNoRule;
  const std::vector<RuleAction>& actions = elseBranch ? rule->elseActions : rule->thenActions;
  // A missing clause has a different code from a missing rule. In a rule with two actions in the
  // branch, actionIndex 2 reads actions[1], and 0 or 3 returns kErrNoRuleClause.
  if (actionIndex < 1 || actionIndex > static_cast<int>(actions.size())) return kErrNoRuleClause;
  const RuleAction& a = actions[actionIndex - 1];
  *linkIndex = a.link + 1;
  // An action sets either a status or a setting, and the unused output carries a marker:
  // EN_MISSING as the setting of a status action, -1 as the status of a setting action. Callers
  // tell the two kinds apart by these.
  if (a.setsStatus) {
    *status = statusCode(a.status);
    *setting = EN_MISSING;
  } else {
    *status = -1;
    *setting = linkSettingToUser(p, a.link, a.setting);
  }
  return 0;
}

// The single-precision form of an action's reading.
int getActionFloat(int(TOOLKIT_CALL* get)(EN_Project, int, int, int*, int*, double*), int ruleIndex, int actionIndex,
                   int* linkIndex, int* status, float* setting) {
  // The getter writes a double, which the caller's float cannot hold, so it goes through this
  // local. A null setting is passed on as null to let the getter refuse it with kErrNumber.
  double wide = 0.0;
  const int code = get(defaultHandle(), ruleIndex, actionIndex, linkIndex, status, setting ? &wide : nullptr);
  // Done whatever the code, so a getter that fails early still leaves 0 in the caller's float.
  if (setting) *setting = static_cast<float>(wide);
  return code;
}

}  // namespace

// The three counts are the upper limits of the 1-based indexes that EN_getpremise,
// EN_getthenaction and EN_getelseaction accept for this rule. A count of 0 means that every index
// of that kind is refused.
TOOLKIT_API EN_getrule(EN_Project ph, int index, int* nPremises, int* nThenActions, int* nElseActions,
                       double* priority) {
  if (!isLive(ph)) return kErrNoNetwork;
  const Project& p = *ph->project;
  if (!nPremises || !nThenActions || !nElseActions || !priority) return kErrNumber;
  *nPremises = *nThenActions = *nElseActions = 0;
  *priority = 0.0;
  if (!p.open) return kErrNoNetwork;
  const Rule* rule = ruleAt(p, index);
  if (!rule) return kErrNoRule;
  *nPremises = static_cast<int>(rule->premises.size());
  *nThenActions = static_cast<int>(rule->thenActions.size());
  *nElseActions = static_cast<int>(rule->elseActions.size());
  *priority = rule->priority;
  return 0;
}

// No buffer size is passed, so the caller must provide room for the longest ID and its terminator.
// The buffer is emptied before the open and index checks, so those failures leave an empty string.
TOOLKIT_API EN_getruleID(EN_Project ph, int index, char* id) {
  if (!isLive(ph)) return kErrNoNetwork;
  const Project& p = *ph->project;
  if (!id) return kErrNumber;
  id[0] = '\0';
  if (!p.open) return kErrNoNetwork;
  const Rule* rule = ruleAt(p, index);
  if (!rule) return kErrNoRule;
  copyId(rule->id, id);
  return 0;
}

// A premise compares either a status or a number. For a status the value is EN_MISSING; for a
// number the status is 0.
TOOLKIT_API EN_getpremise(EN_Project ph, int ruleIndex, int premiseIndex, int* logop, int* object, int* objIndex,
                          int* variable, int* relop, int* status, double* value) {
  if (!isLive(ph)) return kErrNoNetwork;
  const Project& p = *ph->project;
  if (!logop || !object || !objIndex || !variable || !relop || !status || !value) return kErrNumber;
  *logop = *object = *objIndex = *variable = *relop = *status = 0;
  *value = 0.0;
  if (!p.open) return kErrNoNetwork;
  const Rule* rule = ruleAt(p, ruleIndex);
  if (!rule) return kErrNoRule;
  if (premiseIndex < 1 || premiseIndex > static_cast<int>(rule->premises.size())) return kErrNoRuleClause;
  // Objects are held 0-based, so a held 6 reads as 7, while a system premise has no object and
  // reads 0. The variable goes out as its enumerator number, which makes the numbering of
  // RuleVariable part of the interface.
  const RulePremise& pr = rule->premises[premiseIndex - 1];
  *logop = pr.logic == RuleLogic::Or ? TK_RULE_OR : TK_RULE_AND;  // IF reads as AND
  *object = objectCode(pr.object);
  *objIndex = pr.object == RuleObject::System ? 0 : pr.index + 1;
  *variable = static_cast<int>(pr.variable);
  *relop = relationCode(pr.relation);
  *status = pr.comparesStatus ? statusCode(pr.status) : 0;
  *value = premiseValueToUser(p, pr);
  return 0;
}

TOOLKIT_API EN_getthenaction(EN_Project ph, int ruleIndex, int actionIndex, int* linkIndex, int* status,
                             double* setting) {
  return getAction(ph, ruleIndex, actionIndex, false, linkIndex, status, setting);
}

TOOLKIT_API EN_getelseaction(EN_Project ph, int ruleIndex, int actionIndex, int* linkIndex, int* status,
                             double* setting) {
  return getAction(ph, ruleIndex, actionIndex, true, linkIndex, status, setting);
}

// A bad rule index answers 241 here, as in EPANET 2.3.5 (257 elsewhere).
TOOLKIT_API EN_getruleenabled(EN_Project ph, int index, int* enabled) {
  if (!isLive(ph)) return kErrNoNetwork;
  const Project& p = *ph->project;
  if (!enabled) return kErrNumber;
  *enabled = 0;
  if (!p.open) return kErrNoNetwork;
  const Rule* rule = ruleAt(p, index);
  if (!rule) return kErrNoControl;
  *enabled = rule->enabled ? 1 : 0;
  return 0;
}

// The call is logged before it is checked. The index is tested before the flag, so when both are
// bad the answer is kErrNoControl; a flag other than 0 or 1 returns kErrNumber and changes
// nothing.
TOOLKIT_API EN_setruleenabled(EN_Project ph, int index, int enabled) {
  if (!isLive(ph)) return kErrNoNetwork;
  Project& p = *ph->project;
  logCall(p, LoggedCall::SetRuleEnabled, index, enabled);
  if (!p.open) return kErrNoNetwork;
  // ruleAt returns a pointer to const, so it serves only as the range check here and the write
  // below goes through the vector.
  if (!ruleAt(p, index)) return kErrNoControl;
  if (enabled != 0 && enabled != 1) return kErrNumber;
  p.network.rules[index - 1].enabled = enabled == 1;
  return 0;
}

// The 2.0-style functions: the same on the default project, values in
// single precision.

TOOLKIT_API ENgetrule(int index, int* nPremises, int* nThenActions, int* nElseActions, float* priority) {
  // Starts at 0 because EN_getrule returns before touching its outputs when the handle is not live
  // or an output is null; the caller's priority is then still given a defined value.
  double wide = 0.0;
  const int code = EN_getrule(defaultHandle(), index, nPremises, nThenActions, nElseActions, priority ? &wide : nullptr);
  if (priority) *priority = static_cast<float>(wide);
  return code;
}

TOOLKIT_API ENgetruleID(int index, char* id) { return EN_getruleID(defaultHandle(), index, id); }

TOOLKIT_API ENgetpremise(int ruleIndex, int premiseIndex, int* logop, int* object, int* objIndex, int* variable,
                         int* relop, int* status, float* value) {
  double wide = 0.0;
  const int code = EN_getpremise(defaultHandle(), ruleIndex, premiseIndex, logop, object, objIndex, variable, relop,
                                 status, value ? &wide : nullptr);
  // The EN_MISSING of a status premise is narrowed as well, so callers of this form see its
  // single-precision value.
  if (value) *value = static_cast<float>(wide);
  return code;
}

TOOLKIT_API ENgetthenaction(int ruleIndex, int actionIndex, int* linkIndex, int* status, float* setting) {
  // The getter is passed as a function pointer, so its signature and calling convention must stay
  // the same as those of EN_getelseaction.
  return getActionFloat(EN_getthenaction, ruleIndex, actionIndex, linkIndex, status, setting);
}

TOOLKIT_API ENgetelseaction(int ruleIndex, int actionIndex, int* linkIndex, int* status, float* setting) {
  return getActionFloat(EN_getelseaction, ruleIndex, actionIndex, linkIndex, status, setting);
}

TOOLKIT_API ENgetruleenabled(int index, int* enabled) { return EN_getruleenabled(defaultHandle(), index, enabled); }

TOOLKIT_API ENsetruleenabled(int index, int enabled) { return EN_setruleenabled(defaultHandle(), index, enabled); }
