// Parsers of [CONTROLS] (simple controls) and [RULES] (rule-based
// controls). Levels, settings and rule values stay in the file's units
// until finalizeNetwork().
#include <cmath>

#include "toolkit/input/parser.h"
#include "toolkit/input/text_values.h"
#include "toolkit/report/error_table.h"

namespace engine {

// LINK id status|setting IF NODE id ABOVE|BELOW value [DISABLED]
// LINK id status|setting AT TIME t [units] [DISABLED]
// LINK id status|setting AT CLOCKTIME t [AM|PM] [DISABLED]
int parseControl(Parser& p) {
  // A last word DISABLED keeps the control, switched off.
  const bool disabled = p.tok.size() > 1 && matchesKeyword(p.tok.back(), "DISABLED");
  // Taken off before the words are counted, so the tests on n and the fixed token positions below
  // hold with or without it.
  if (disabled) p.tok.pop_back();
  const size_t n = p.tok.size();
  // Six words is the shortest form, as in LINK P1 OPEN AT TIME 5, where the time is token 5. The
  // node form needs eight and is checked again below.
  if (n < 6) return p.fail(kErrSyntax);
  int link = p.findLink(p.tok[1]);
  if (link < 0) return p.fail(kErrUndefLink, 1);
  LinkType type = p.net.links[link].type;
  if (type == LinkType::CvPipe) return p.fail(kErrControlCv, 1);
  Control c;
  c.link = link;
  const std::string& action = p.tok[2];
  // For a pump the two words also stand for a speed, 1.0 or 0.0, the same pair that parseStatus()
  // stores for it.
  if (matchesKeyword(action, "OPEN")) {
    c.status = LinkStatus::Open;
    if (type == LinkType::Pump) { c.setting = 1.0; c.hasSetting = true; }
  } else if (matchesKeyword(action, "CLOSED")) {
    c.status = LinkStatus::Closed;
    if (type == LinkType::Pump) { c.setting = 0.0; c.hasSetting = true; }
  } else {
    // A general purpose valve can only be opened or closed here: its curve is its setting, so a
    // number is refused, and the error names the link rather than the number.
    if (type == LinkType::Gpv) return p.fail(kErrControlCv, 1);
    if (!parseNumber(action, c.setting)) return p.fail(kErrNumber, 2);
    c.hasSetting = true;
    c.status = LinkStatus::Active;
    // On a pump or pipe the number decides the status too: 0 closes it, 0.5 opens it. The
    // remaining valve types stay Active and work to the number.
    if (type == LinkType::Pump || type == LinkType::Pipe) {
      if (c.setting < 0.0) return p.fail(kErrLinkValue, 2);
      c.status = c.setting == 0.0 ? LinkStatus::Closed : LinkStatus::Open;
    }
  }
  // Token 4 selects the form. A word that is neither TIME nor CLOCKTIME leads to the node form.
  if (matchesKeyword(p.tok[4], "TIME")) {
    c.type = ControlType::Timer;
  } else if (matchesKeyword(p.tok[4], "CLOCKTIME")) {
    c.type = ControlType::TimeOfDay;
  } else {
    // LINK P1 OPEN IF NODE T1 BELOW 5 has its value in token 7, so fewer than eight words would
    // make the reads below run past the end.
    if (n < 8) return p.fail(kErrSyntax);
    c.node = p.findNode(p.tok[5]);
    if (c.node < 0) return p.fail(kErrUndefNode, 5);
    if (matchesKeyword(p.tok[6], "BELOW")) c.type = ControlType::LowLevel;
    else if (matchesKeyword(p.tok[6], "ABOVE")) c.type = ControlType::HighLevel;
    else return p.fail(kErrOptionValue, 6);
  }
  if (c.type == ControlType::Timer || c.type == ControlType::TimeOfDay) {
    // The units or AM/PM word is optional. In AT CLOCKTIME 6 PM the time is token 5 and PM token
    // 6; with six words an empty string is passed instead.
    double hours = parseHours(p.tok[5], n >= 7 ? p.tok[6] : std::string());
    if (hours < 0.0) return p.fail(kErrOptionValue, 5);
    c.timeSec = hoursToSeconds(hours);
    // A time of day is kept within one day: 25 hours gives 90000 s, stored as 3600, and 24 hours
    // becomes 0. A TIME control keeps its full count of seconds.
    if (c.type == ControlType::TimeOfDay) c.timeSec %= 86400;
  } else {
    double level = 0.0;
    if (!parseNumber(p.tok[7], level)) return p.fail(kErrNumber, 7);
    c.gradeFt = level;  // level or pressure for now; a grade after finalizeNetwork()
  }
  c.enabled = !disabled;
  // Added only after the last check, so a line that fails leaves no half-filled control behind.
  p.net.controls.push_back(c);
  return 0;
}

namespace {

// Sorts a rule's object word into node, link or system. Both kind outputs are set before the first
// test, so they hold a value even when the word is unknown; `object` is written only on a match.
bool parseObject(const std::string& word, RuleObject& object, NodeType* nodeKind, int* linkKind) {
  *nodeKind = NodeType::Junction;
  *linkKind = -1;
  if (matchesKeyword(word, "NODE") || matchesKeyword(word, "JUNC")) { object = RuleObject::Node; return true; }
  if (matchesKeyword(word, "RESERV")) { object = RuleObject::Node; *nodeKind = NodeType::Reservoir; return true; }
  if (matchesKeyword(word, "TANK")) { object = RuleObject::Node; *nodeKind = NodeType::Tank; return true; }
  if (matchesKeyword(word, "LINK") || matchesKeyword(word, "PIPE")) { object = RuleObject::Link; return true; }
  if (matchesKeyword(word, "PUMP")) { object = RuleObject::Link; *linkKind = 2; return true; }
  if (matchesKeyword(word, "VALVE")) { object = RuleObject::Link; *linkKind = 3; return true; }
  if (matchesKeyword(word, "SYSTEM")) { object = RuleObject::System; return true; }
  return false;
}

// Compares whole words, ignoring case, so TIME cannot be taken for CLOCKTIME or FILLTIME. `v` is
// left alone when nothing matches.
bool parseVariable(const std::string& word, RuleVariable& v) {
  static const struct { const char* word; RuleVariable var; } kVars[] = {
      {"DEMAND", RuleVariable::Demand},   {"HEAD", RuleVariable::Head},         {"GRADE", RuleVariable::Grade},
      {"LEVEL", RuleVariable::Level},     {"PRESSURE", RuleVariable::Pressure}, {"FLOW", RuleVariable::Flow},
      {"STATUS", RuleVariable::Status},   {"SETTING", RuleVariable::Setting},   {"POWER", RuleVariable::Power},
      {"CLOCKTIME", RuleVariable::ClockTime}, {"TIME", RuleVariable::Time},     {"FILLTIME", RuleVariable::FillTime},
      {"DRAINTIME", RuleVariable::DrainTime}};
  for (const auto& k : kVars)
    if (equalsIgnoreCase(word, k.word)) { v = k.var; return true; }
  return false;
}

// Symbols and words map to values of their own: "=" gives Eq and IS gives Is, "<" gives Lt and
// BELOW gives Below. Code that evaluates a relation has to handle both of each pair.
bool parseRelation(const std::string& word, RuleRelation& r) {
  static const struct { const char* word; RuleRelation rel; } kRels[] = {
      {"=", RuleRelation::Eq},  {"<>", RuleRelation::Ne},   {"<=", RuleRelation::Le},     {">=", RuleRelation::Ge},
      {"<", RuleRelation::Lt},  {">", RuleRelation::Gt},    {"IS", RuleRelation::Is},     {"NOT", RuleRelation::Not},
      {"BELOW", RuleRelation::Below}, {"ABOVE", RuleRelation::Above}};
  for (const auto& k : kRels)
    if (equalsIgnoreCase(word, k.word)) { r = k.rel; return true; }
  return false;
}

bool parseStatusWord(const std::string& word, LinkStatus& s) {
  if (equalsIgnoreCase(word, "OPEN")) s = LinkStatus::Open;
  else if (equalsIgnoreCase(word, "CLOSED")) s = LinkStatus::Closed;
  else if (equalsIgnoreCase(word, "ACTIVE")) s = LinkStatus::Active;
  else return false;
  return true;
}

// Whether an object may be compared on a variable: the system on its
// demand and the time, nodes on demands, heads and pressures (tanks and
// reservoirs also on filling and draining times), links on flow, status
// and setting.
bool variableFits(const Network& net, RuleObject object, int index, RuleVariable v) {
  // POWER is a word parseVariable() knows, but no object accepts it here, so a premise on it ends
  // as a syntax error.
  switch (object) {
    case RuleObject::System:
      return v == RuleVariable::Demand || v == RuleVariable::Time || v == RuleVariable::ClockTime;
    case RuleObject::Node:
      switch (v) {
        case RuleVariable::Demand:
        case RuleVariable::Head:
        case RuleVariable::Grade:
        case RuleVariable::Level:
        case RuleVariable::Pressure: return true;
        case RuleVariable::FillTime:
        // The one place that uses `index`, so for a node the caller must have found it first.
        // parsePremise() does, and returns early when the ID is unknown.
        case RuleVariable::DrainTime: return net.nodes[index].type != NodeType::Junction;
        default: return false;
      }
    case RuleObject::Link:
      return v == RuleVariable::Flow || v == RuleVariable::Status || v == RuleVariable::Setting;
  }
  return false;
}

// IF|AND|OR object id variable relation value
// IF|AND|OR SYSTEM variable relation value [units]
// Five or six words; the value is the last word (a time takes the word
// after the relation and, in six words, its units).
int parsePremise(Parser& p, RuleLogic logic) {
  const size_t n = p.tok.size();
  if (n != 5 && n != 6) return p.fail(kErrSyntax);
  RulePremise pr;
  pr.logic = logic;
  NodeType nodeKind;
  int linkKind;
  if (!parseObject(p.tok[1], pr.object, &nodeKind, &linkKind)) return p.fail(kErrSyntax);
  // v is the position of the variable: token 2 after SYSTEM, token 3 after an object and its ID.
  // The relation and value are located from it.
  size_t v = 2;
  if (pr.object != RuleObject::System) {
    v = 3;
    if (!parseVariable(p.tok[v], pr.variable)) return p.fail(kErrSyntax);
    if (pr.object == RuleObject::Node) {
      pr.index = p.findNode(p.tok[2]);
      if (pr.index < 0) return p.fail(kErrUndefNode, 2);
    } else {
      pr.index = p.findLink(p.tok[2]);
      if (pr.index < 0) return p.fail(kErrUndefLink, 2);
    }
  } else if (!parseVariable(p.tok[v], pr.variable)) {
    return p.fail(kErrSyntax);
  }
  if (!variableFits(p.net, pr.object, pr.index, pr.variable)) return p.fail(kErrSyntax);
  if (v + 1 >= n || !parseRelation(p.tok[v + 1], pr.relation)) return p.fail(kErrSyntax);
  // variableFits() lets only SYSTEM through with these two, so v is 2 here and the five-word
  // minimum guarantees token 4. In IF SYSTEM CLOCKTIME >= 8 AM the relation is token 3, the time
  // token 4 and AM token 5.
  if (pr.variable == RuleVariable::Time || pr.variable == RuleVariable::ClockTime) {
    double hours = parseHours(p.tok[v + 2], v + 3 < n ? p.tok[v + 3] : std::string());
    if (hours < 0.0) return p.fail(kErrNumber, v + 2);
    pr.value = static_cast<double>(hoursToSeconds(hours));
  } else {
    const std::string& value = p.tok[n - 1];
    if (pr.variable == RuleVariable::Status) {
      if (!parseStatusWord(value, pr.status)) return p.fail(kErrSyntax);
      // Marks that the operand is in `status` and not in `value`.
      pr.comparesStatus = true;
    } else if (!parseNumber(value, pr.value)) {
      return p.fail(kErrNumber, n - 1);
    }
  }
  // Goes to the rule opened last. parseRuleLine() refuses clauses before the first RULE line, so
  // back() has a rule to return. Premises stay in file order, each with its own IF, AND or OR.
  p.net.rules.back().premises.push_back(pr);
  return 0;
}

// THEN|ELSE|AND object id STATUS|SETTING = value
int parseAction(Parser& p, bool elseBranch) {
  const size_t n = p.tok.size();
  if (n != 6) return p.fail(kErrSyntax);
  RuleObject object;
  NodeType nodeKind;
  int linkKind;
  // Only links can be acted on; a node or SYSTEM in an action is a syntax error.
  if (!parseObject(p.tok[1], object, &nodeKind, &linkKind) || object != RuleObject::Link) return p.fail(kErrSyntax);
  RuleAction a;
  a.link = p.findLink(p.tok[2]);
  if (a.link < 0) return p.fail(kErrUndefLink, 2);
  if (p.net.links[a.link].type == LinkType::CvPipe) return p.fail(kErrControlCv, 2);
  if (matchesKeyword(p.tok[3], "STATUS")) {
    if (!parseStatusWord(p.tok[5], a.status)) return p.fail(kErrNumber, 5);
    a.setsStatus = true;
  } else if (matchesKeyword(p.tok[3], "SETTING")) {
    if (!parseNumber(p.tok[5], a.setting) || a.setting < 0.0) return p.fail(kErrNumber, 5);
    const LinkType type = p.net.links[a.link].type;
    if (type == LinkType::Gpv) return p.fail(kErrNumber, 5);
    // Tells which of `status` and `setting` the action carries. Pumps and the valves accepted here
    // keep the number; a pipe is switched back to a status below.
    a.setsStatus = false;
    // A pipe's setting stands for its status: 0 closes it, anything else opens it.
    if (type == LinkType::Pipe) {
      a.setsStatus = true;
      a.status = a.setting == 0.0 ? LinkStatus::Closed : LinkStatus::Open;
      a.setting = 0.0;
    }
  } else {
    return p.fail(kErrSyntax);
  }
  Rule& rule = p.net.rules.back();
  (elseBranch ? rule.elseActions : rule.thenActions).push_back(a);
  return 0;
}

}  // namespace

// A small state machine over one line at a time. RULE opens a rule, IF starts its premises, THEN
// and ELSE its actions, and p.ruleState remembers the last clause to decide what may follow. The
// state moves on before parsePremise() or parseAction() runs, so it has advanced even if that
// clause then fails. The line must have at least one token.
int parseRuleLine(Parser& p) {
  using S = Parser::RuleState;
  const std::string& key = p.tok[0];
  if (equalsIgnoreCase(key, "RULE")) {
    if (p.tok.size() < 2) return p.fail(kErrSyntax);
    Rule r;
    r.id = p.tok[1];
    p.net.rules.push_back(r);
    // Accepted in any state, so a new RULE line is also what ends the rule before it.
    p.ruleState = S::Rule;
    return 0;
  }
  // Until a RULE line is read, net.rules may be empty, and the clauses below write to its last
  // element.
  if (p.ruleState == S::None) return p.fail(kErrRuleClause);
  if (equalsIgnoreCase(key, "IF")) {
    if (p.ruleState != S::Rule) return p.fail(kErrRuleClause);
    p.ruleState = S::If;
    return parsePremise(p, RuleLogic::If);
  }
  if (equalsIgnoreCase(key, "AND") || equalsIgnoreCase(key, "OR")) {
    bool isAnd = equalsIgnoreCase(key, "AND");
    // AND takes its meaning from the state: after IF or another premise it adds a premise, after
    // THEN or ELSE an action to that same branch. OR joins premises only.
    if (p.ruleState == S::If || p.ruleState == S::Premise) {
      p.ruleState = S::Premise;
      return parsePremise(p, isAnd ? RuleLogic::And : RuleLogic::Or);
    }
    if (isAnd && (p.ruleState == S::Then || p.ruleState == S::Else)) return parseAction(p, p.ruleState == S::Else);
    return p.fail(kErrRuleClause);
  }
  if (equalsIgnoreCase(key, "THEN")) {
    // Needs at least the IF line before it, and a second THEN in the same rule is refused.
    if (p.ruleState != S::If && p.ruleState != S::Premise) return p.fail(kErrRuleClause);
    p.ruleState = S::Then;
    return parseAction(p, false);
  }
  if (equalsIgnoreCase(key, "ELSE")) {
    // Follows the THEN actions directly, so a rule has at most one ELSE; later AND lines then fill
    // elseActions.
    if (p.ruleState != S::Then) return p.fail(kErrRuleClause);
    p.ruleState = S::Else;
    return parseAction(p, true);
  }
  if (matchesKeyword(key, "DISABLED")) {
    // Keeps the rule, switched off; the clause that may follow is unchanged.
    if (p.ruleState != S::Then && p.ruleState != S::Else && p.ruleState != S::Priority) return p.fail(kErrRuleClause);
    p.net.rules.back().enabled = false;
    return 0;
  }
  if (equalsIgnoreCase(key, "PRIORITY")) {
    // Closes the actions: once the state is Priority, only DISABLED or the next RULE is accepted.
    if (p.ruleState != S::Then && p.ruleState != S::Else) return p.fail(kErrRuleClause);
    // If the number is missing, fail() finds no token 1 and leaves the error token empty.
    if (p.tok.size() < 2 || !parseNumber(p.tok[1], p.net.rules.back().priority)) return p.fail(kErrNumber, 1);
    p.ruleState = S::Priority;
    return 0;
  }
  // An unknown first word is a syntax error, while a known one in the wrong place gives
  // kErrRuleClause.
  return p.fail(kErrSyntax);
}

}  // namespace engine
