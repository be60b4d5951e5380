// Parsers of [OPTIONS], [TIMES], [REPORT] and [ENERGY].
#include "toolkit/input/parser.h"
#include "toolkit/input/text_values.h"
#include "toolkit/report/error_table.h"

namespace engine {
namespace {

// Turns one tokenised input line at a time into settings on the network the parser holds. The four
// parsers outside the inner namespace read p.tok, where token 0 is the keyword, and return 0 or
// the result of p.fail, which is usually given the index of the offending token. Option lines go
// through two stages, first keywords with a word as value, then those with a number. Options,
// report and energy lines share one Options object, so a later line overrides an earlier one.
// Node, link, pattern and curve IDs that are looked up must already be known when the line is
// read.
constexpr double kMinPressureGap = 0.1;

// Option keywords are matched on their leading letters, as the input
// format allows abbreviations and longer spellings.
int choiceOption(Parser& p, bool& handled) {
  // Assumed true so that each matching branch can simply return; only a line that falls past them
  // all resets it. The flag is needed because a return of 0 alone cannot tell an accepted line
  // from one that was not recognised.
  handled = true;
  Options& o = p.net.options;
  const auto& t = p.tok;
  const size_t n = t.size();
  const std::string& key = t[0];
  if (matchesKeyword(key, "UNIT")) {
    // No word here is the beginning of another, so the order of the table does not affect which
    // one matches.
    static const struct { const char* word; FlowUnits units; } kUnits[] = {
        {"CFS", FlowUnits::Cfs}, {"GPM", FlowUnits::Gpm}, {"MGD", FlowUnits::Mgd}, {"IMGD", FlowUnits::Imgd},
        {"AFD", FlowUnits::Afd}, {"LPS", FlowUnits::Lps}, {"LPM", FlowUnits::Lpm}, {"MLD", FlowUnits::Mld},
        {"CMH", FlowUnits::Cmh}, {"CMD", FlowUnits::Cmd}};
    if (n < 2) return 0;
    for (const auto& u : kUnits)
      if (matchesKeyword(t[1], u.word)) { o.flowUnits = u.units; return 0; }
    return p.fail(kErrOptionValue, 1);
  }
  // PRESSURE serves two options. PRESSURE PSI picks units here, while PRESSURE EXPONENT 0.5 must
  // drop through to valueOption, which reads the number from the third token.
  if (matchesKeyword(key, "PRESS") && n >= 2 && !matchesKeyword(t[1], "EXP")) {
    if (matchesKeyword(t[1], "PSI")) o.pressureUnits = PressureUnits::Psi;
    else if (matchesKeyword(t[1], "KPA")) o.pressureUnits = PressureUnits::Kpa;
    else if (matchesKeyword(t[1], "MET")) o.pressureUnits = PressureUnits::Meters;
    else if (matchesKeyword(t[1], "BAR")) o.pressureUnits = PressureUnits::Bar;
    else if (matchesKeyword(t[1], "FEET")) o.pressureUnits = PressureUnits::Feet;
    else return p.fail(kErrOptionValue, 1);
    // Set only after a unit was recognised, so it separates an explicit choice from a value that
    // was merely left in place.
    o.pressureUnitsGiven = true;
    return 0;
  }
  if (matchesKeyword(key, "HEADL")) {
    if (n < 2) return 0;
    if (matchesKeyword(t[1], "H-W")) o.headloss = HeadlossFormula::HazenWilliams;
    else if (matchesKeyword(t[1], "D-W")) o.headloss = HeadlossFormula::DarcyWeisbach;
    else if (matchesKeyword(t[1], "C-M")) o.headloss = HeadlossFormula::ChezyManning;
    else return p.fail(kErrOptionValue, 1);
    return 0;
  }
  if (matchesKeyword(key, "HYDR")) {  // HYDRAULICS USE|SAVE file: no hydraulics files here
    // Only the verb is checked, and only when a third token follows it: HYDRAULICS FOO passes,
    // HYDRAULICS FOO x is refused.
    if (n < 3) return 0;
    if (!matchesKeyword(t[1], "USE") && !matchesKeyword(t[1], "SAVE")) return p.fail(kErrOptionValue, 1);
    return 0;
  }
  if (matchesKeyword(key, "QUAL")) {
    if (n < 2) return 0;
    if (matchesKeyword(t[1], "NONE")) o.qualityType = QualityType::None;
    else if (matchesKeyword(t[1], "CHEM")) o.qualityType = QualityType::Chemical;
    else if (matchesKeyword(t[1], "AGE")) o.qualityType = QualityType::Age;
    else if (matchesKeyword(t[1], "TRACE")) o.qualityType = QualityType::Trace;
    else {
      // Any other word is taken as the name of a constituent, so QUALITY Chlorine mg/L gives type
      // Chemical, name Chlorine and units mg/L. A name that begins with one of the keywords above
      // is read as that keyword.
      o.qualityType = QualityType::Chemical;
      o.chemicalName = t[1];
    }
    if (o.qualityType == QualityType::Trace) {
      if (n < 3) return p.fail(kErrTraceNode);
      // The trace node is resolved to an index at once, so the node has to exist before this line
      // is parsed. The quality type has already changed to Trace if the lookup fails.
      o.traceNode = p.findNode(t[2]);
      if (o.traceNode < 0) return p.fail(kErrTraceNode, 2);
    }
    // Units follow a constituent's own name; after the keyword CHEMICAL
    // they are mg/L whatever is written, as EPANET 2.3.5 reads the line.
    if (o.qualityType == QualityType::Chemical && n >= 3 && !matchesKeyword(t[1], "CHEM")) o.chemicalUnits = t[2];
    return 0;
  }
  // MAP and VERIFY are accepted here because valueOption would try to read their second token as a
  // number.
  if (matchesKeyword(key, "MAP")) return 0;
  if (matchesKeyword(key, "VERIFY")) return 0;
  if (matchesKeyword(key, "UNBA")) {
    if (n < 2) return 0;
    if (matchesKeyword(t[1], "STOP")) {
      o.unbalancedContinue = false;
      // With STOP the count is -1, with a bare CONTINUE it is 0, and CONTINUE 10 gives 10; a
      // fraction is cut off.
      o.extraTrials = -1;
    } else if (matchesKeyword(t[1], "CONT")) {
      o.unbalancedContinue = true;
      o.extraTrials = 0;
      double v = 0.0;
      if (n >= 3) {
        if (!parseNumber(t[2], v)) return p.fail(kErrNumber, 2);
        o.extraTrials = static_cast<int>(v);
      }
    } else {
      return p.fail(kErrOptionValue, 1);
    }
    return 0;
  }
  if (matchesKeyword(key, "PATT")) {
    if (n < 2) return 0;
    // Kept as text and not looked up, so the pattern may be defined later in the input.
    o.defaultPatternId = t[1];
    return 0;
  }
  // Only DEMAND MODEL with a value is taken here. DEMAND MULTIPLIER 1.5 goes on to valueOption,
  // which matches the same leading letters.
  if (matchesKeyword(key, "DEMA") && n >= 3 && matchesKeyword(t[1], "MODEL")) {
    if (matchesKeyword(t[2], "DD")) o.demandModel = DemandModel::Dda;
    else if (matchesKeyword(t[2], "PD")) o.demandModel = DemandModel::Pda;
    else return p.fail(kErrOptionValue, 2);
    return 0;
  }
  // EPANET 2.3.5 passes over any option whose keyword begins with BACK (an
  // emitter backflow switch of later versions among them).
  if (matchesKeyword(key, "BACK")) return 0;
  handled = false;
  return 0;
}

// Finds which token holds the value, parses it once, then picks the field by keyword. Each range
// check comes before its assignment, so a refused value leaves the old setting in place.
int valueOption(Parser& p) {
  Options& o = p.net.options;
  const auto& t = p.tok;
  const size_t n = t.size();
  const std::string& key = t[0];
  // Two-word keywords take their value from the third token.
  size_t at = 1;
  if (matchesKeyword(key, "SPECIFIC") || matchesKeyword(key, "DEMA") || matchesKeyword(key, "EMIT") ||
      matchesKeyword(key, "MINIMUM") || matchesKeyword(key, "REQUIRED") || matchesKeyword(key, "PRESS"))
    at = 2;
  // This test and the number check run before the keyword is known. An unknown word alone
  // therefore passes, with a non-number after it gives kErrNumber, and with a number gives
  // kErrSyntax.
  if (n <= at) return 0;  // an option without its value is passed over, as EPANET does
  double y = 0.0;
  if (!parseNumber(t[at], y)) return p.fail(kErrNumber, at);
  if (matchesKeyword(key, "TOLER")) {
    if (y < 0.0) return p.fail(kErrOptionValue, at);
    o.qualityTolerance = y;
  } else if (matchesKeyword(key, "DIFF")) {
    if (y < 0.0) return p.fail(kErrOptionValue, at);
    o.diffusivity = y;  // relative or absolute: resolved by finalizeNetwork()
  } else if (matchesKeyword(key, "DAMP")) {
    o.dampLimit = y;
  } else if (matchesKeyword(key, "VISC")) {
    if (y <= 0.0) return p.fail(kErrOptionValue, at);
    o.viscosity = y;
  } else if (matchesKeyword(key, "SPECIFIC")) {
    if (y <= 0.0) return p.fail(kErrOptionValue, at);
    o.specificGravity = y;
  } else if (matchesKeyword(key, "TRIAL")) {
    if (y <= 0.0) return p.fail(kErrOptionValue, at);
    // The cast drops the fraction, so 40.9 trials become 40.
    o.maxTrials = static_cast<int>(y);
  } else if (matchesKeyword(key, "ACCU")) {
    // Accuracies outside [1e-5, 1e-1] are brought inside that range.
    if (y <= 0.0) return p.fail(kErrOptionValue, at);
    if (y < 1.0e-5) y = 1.0e-5;
    if (y > 1.0e-1) y = 1.0e-1;
    o.accuracy = y;
  } else if (matchesKeyword(key, "HEADERROR")) {
    if (y < 0.0) return p.fail(kErrOptionValue, at);
    o.headError = y;
  } else if (matchesKeyword(key, "FLOWCHANGE")) {
    if (y < 0.0) return p.fail(kErrOptionValue, at);
    o.flowChange = y;
  } else if (matchesKeyword(key, "DEMA")) {
    // The second word is not checked: DEMAND <any> value sets the multiplier.
    if (y <= 0.0) return p.fail(kErrOptionValue, at);
    o.demandMultiplier = y;
  } else if (matchesKeyword(key, "EMIT")) {
    // Nor here: EMITTER <any> value sets the exponent.
    if (y <= 0.0) return p.fail(kErrOptionValue, at);
    o.emitterExponent = y;
  } else if (matchesKeyword(key, "CHECKFREQ")) {
    if (y <= 0.0) return p.fail(kErrOptionValue, at);
    o.checkFrequency = static_cast<int>(y);
  } else if (matchesKeyword(key, "MAXCHECK")) {
    if (y <= 0.0) return p.fail(kErrOptionValue, at);
    o.maxCheck = static_cast<int>(y);
  } else if (matchesKeyword(key, "MINIMUM")) {
    // Pressure-driven demands need the required pressure at least 0.1
    // (psi or m) above the minimum.
    if (y < 0.0) return p.fail(kErrOptionValue, at);
    // Only a minimum at or just below the current required pressure is refused: with 20 required,
    // 19.95 leaves a gap of 0.05 and fails. A minimum above it passes, so MINIMUM 20 can precede
    // REQUIRED 30, which then makes its own check.
    if (o.requiredPressure >= y && o.requiredPressure - y < kMinPressureGap) return p.fail(kErrPdaLimits, at);
    o.minPressure = y;
  } else if (matchesKeyword(key, "REQUIRED")) {
    if (y < 0.0) return p.fail(kErrOptionValue, at);
    // Compares with the minimum as it stands now, so the order of the two lines matters. A
    // required pressure below the minimum gives a negative gap and fails too.
    if (y - o.minPressure < kMinPressureGap) return p.fail(kErrPdaLimits, at);
    o.requiredPressure = y;
  } else if (matchesKeyword(key, "PRESS")) {
    if (y < 0.0) return p.fail(kErrOptionValue, at);
    o.pressureExponent = y;
  } else if (matchesKeyword(key, "SEGMENTS")) {
    // quality segment limit: no limit here
  } else {
    return p.fail(kErrSyntax);
  }
  return 0;
}

}  // namespace

// The word options must be tried first: DEMAND and PRESSURE occur in both stages, and valueOption
// would report a word such as PSI as missing or bad number input.
int parseOption(Parser& p) {
  bool handled = false;
  int e = choiceOption(p, handled);
  if (handled) return e;
  return valueOption(p);
}

// Time parameters: value in decimal hours, hh:mm[:ss], with units or AM/PM.
int parseTime(Parser& p) {
  const auto& t = p.tok;
  // Needs at least one token, since size() is unsigned and subtracting 1 from 0 would wrap past
  // the check below.
  const size_t last = t.size() - 1;
  if (last < 1) return p.fail(kErrSyntax);
  Times& times = p.net.times;
  if (matchesKeyword(t[0], "STAT")) {
    static const char* kStats[] = {"NONE", "AVERAGE", "MINIMUM", "MAXIMUM", "RANGE"};
    // Three letters are enough, so AVE and AVERAGED both match. The position in kStats is what
    // gets stored, so reordering the names would change the meaning of the statistic.
    for (int i = 0; i < 5; ++i)
      if (matchesKeyword(t[last], std::string(kStats[i]).substr(0, 3))) {
        times.statistic = i;
        return 0;
      }
    return p.fail(kErrOptionValue, last);
  }
  double hours = 0.0;
  // Three readings are tried in turn: a plain number of hours (24), then a colon time (1:30 gives
  // 1.5), then the last two tokens as value and units (7:30 PM gives 19.5, 30 MIN gives 0.5). A
  // negative plain number skips the fallbacks and is refused further down.
  if (!parseNumber(t[last], hours)) {
    hours = parseHours(t[last], "");
    if (hours < 0.0) hours = parseHours(t[last - 1], t[last]);
    // The value is then the token before the units, and is the one named.
    if (hours < 0.0) return p.fail(kErrOptionValue, last - 1);
  }
  if (hours < 0.0) return p.fail(kErrOptionValue, 0);
  long s = hoursToSeconds(hours);
  const std::string& key = t[0];
  // Left empty when the line has only a keyword and a value, so PATTERN 1:00 matches neither TIME
  // nor START and is refused rather than having its value taken for the second word.
  const std::string second = t.size() > 2 ? t[1] : std::string();
  if (matchesKeyword(key, "DURA")) times.duration = s;
  else if (matchesKeyword(key, "HYDR")) times.hydraulicStep = s;
  else if (matchesKeyword(key, "QUAL")) times.qualityStep = s;
  else if (matchesKeyword(key, "RULE")) times.ruleStep = s;
  else if (matchesKeyword(key, "PATT")) {
    if (matchesKeyword(second, "TIME")) times.patternStep = s;
    else if (matchesKeyword(second, "STAR")) times.patternStart = s;
    else return p.fail(kErrOptionValue, 0);
  } else if (matchesKeyword(key, "REPO")) {
    if (matchesKeyword(second, "TIME")) times.reportStep = s;
    else if (matchesKeyword(second, "STAR")) times.reportStart = s;
    else return p.fail(kErrOptionValue, 0);
  } else if (matchesKeyword(key, "STAR")) {
    // Wraps to a time of day: 26:00 is 93600 seconds and is stored as 7200, or 2 AM.
    times.startClockTime = s % 86400;
  } else {
    return p.fail(kErrOptionValue, 0);
  }
  return 0;
}

// [REPORT]: only MESSAGES and STATUS affect this engine; the rest (page
// size, report file, node and link selections, report fields) is checked as
// EPANET 2.3.5 checks it and otherwise passed over. Keywords match on their
// leading letters (PAGE, STATUS, SUMM, MESS, ENER, NODE, LINK, FILE); a
// field's name must be spelt out in full.
int parseReport(Parser& p) {
  const auto& t = p.tok;
  const size_t n = t.size() - 1;  // index of the last token
  if (n < 1) return p.fail(kErrSyntax);
  Options& o = p.net.options;
  const std::string& key = t[0];
  if (matchesKeyword(key, "PAGE")) {
    double y = 0.0;
    if (!parseNumber(t[n], y)) return p.fail(kErrNumber, n);
    if (y < 0.0 || y > 255.0) return p.fail(kErrOptionValue, n);
    return 0;
  }
  if (matchesKeyword(key, "STATUS")) {
    // The last token decides, and an unrecognised word leaves both flags unchanged without an
    // error. YES has to clear statusFull in case an earlier line asked for FULL.
    if (matchesKeyword(t[n], "NO")) o.statusReport = o.statusFull = false;
    else if (matchesKeyword(t[n], "YES")) o.statusReport = true, o.statusFull = false;
    else if (matchesKeyword(t[n], "FULL")) o.statusReport = o.statusFull = true;
    return 0;
  }
  if (matchesKeyword(key, "SUMM")) {
    if (matchesKeyword(t[n], "NO")) o.summaryReport = false;
    else if (matchesKeyword(t[n], "YES")) o.summaryReport = true;
    return 0;
  }
  if (matchesKeyword(key, "MESS")) {
    if (matchesKeyword(t[n], "NO")) o.messages = false;
    else if (matchesKeyword(t[n], "YES")) o.messages = true;
    return 0;
  }
  if (matchesKeyword(key, "ENER")) return 0;
  const bool nodes = matchesKeyword(key, "NODE");
  if (nodes || matchesKeyword(key, "LINK")) {
    // Holds 0 for none, 1 for all and 2 for a list. The listed IDs are checked but not stored, and
    // the value changes only once every one of them has been found.
    int& which = nodes ? o.reportNodes : o.reportLinks;
    if (matchesKeyword(t[n], "NONE")) {
      which = 0;
    } else if (matchesKeyword(t[n], "ALL")) {
      which = 1;
    } else {
      for (size_t i = 1; i <= n; ++i) {
        if (nodes && p.findNode(t[i]) < 0) return p.fail(kErrUndefNode, i);
        if (!nodes && p.findLink(t[i]) < 0) return p.fail(kErrUndefLink, i);
      }
      which = 2;
    }
    return 0;
  }
  static const char* kFields[] = {"ELEVATION", "DEMAND", "HEAD", "PRESSURE", "QUALITY", "LENGTH", "DIAMETER",
                                  "FLOW", "VELOCITY", "HEADLOSS", "STATE", "SETTING", "REACTION", "F-FACTOR"};
  bool field = false;
  for (const char* name : kFields) field = field || matchesKeyword(key, name);
  if (field) {
    if (matchesKeyword(t[1], "YES") || matchesKeyword(t[1], "NO")) return 0;
    if (t.size() < 3) return p.fail(kErrSyntax);
    if (!matchesKeyword(t[1], "BELOW") && !matchesKeyword(t[1], "ABOVE") && !matchesKeyword(t[1], "PRECISION"))
      return p.fail(kErrOptionValue, 1);
    double y = 0.0;
    // The limit or precision must be a valid number, but it is then dropped.
    if (!parseNumber(t[2], y)) return p.fail(kErrNumber, 2);
    return 0;
  }
  if (matchesKeyword(key, "FILE")) return 0;
  return p.fail(kErrSyntax);
}

// [ENERGY]: GLOBAL PRICE|PATTERN|EFFIC v, PUMP id PRICE|PATTERN|EFFIC v,
// DEMAND CHARGE v.
int parseEnergy(Parser& p) {
  const auto& t = p.tok;
  const size_t n = t.size();
  if (n < 3) return p.fail(kErrSyntax);
  Options& o = p.net.options;
  double y = 0.0;
  if (matchesKeyword(t[0], "DEMA")) {
    if (!parseNumber(t[2], y)) return p.fail(kErrNumber, 2);
    o.demandCharge = y;
    return 0;
  }
  // Stays null for GLOBAL lines; the assignments below use it to choose between the pump's own
  // field and the network-wide one.
  Pump* pump = nullptr;
  size_t k = 1;
  if (matchesKeyword(t[0], "GLOB")) {
    k = 1;
  } else if (matchesKeyword(t[0], "PUMP")) {
    // PUMP lines carry an ID before the property, so they need a fourth token for t[k + 1] to
    // exist.
    if (n < 4) return p.fail(kErrSyntax);
    int link = p.findLink(t[1]);
    // The link type is checked before its pump index is used to reach into the pumps.
    if (link < 0 || p.net.links[link].type != LinkType::Pump) return p.fail(kErrUndefPump, 1);
    pump = &p.net.pumps[p.net.links[link].pump];
    k = 2;
  } else {
    return p.fail(kErrSyntax);
  }
  const std::string& what = t[k];
  const std::string& arg = t[k + 1];
  if (matchesKeyword(what, "PRICE")) {
    if (!parseNumber(arg, y) || y < 0.0) return p.fail(kErrNumber, k + 1);
    (pump ? pump->energyPrice : o.energyPrice) = y;
  } else if (matchesKeyword(what, "PATT")) {
    int pat = p.findPattern(arg);
    // Patterns and curves report a failed lookup as 0, unlike nodes and links, where 0 is a valid
    // index and failure is negative.
    if (!pat) return p.fail(kErrUndefPattern, k + 1);
    (pump ? pump->pricePattern : o.energyPricePattern) = pat;
  } else if (matchesKeyword(what, "EFFI")) {
    // The argument means different things: for one pump it is the ID of a curve, for GLOBAL it is
    // a number that must be above zero.
    if (pump) {
      int c = p.findCurve(arg);
      if (!c) return p.fail(kErrUndefCurve, k + 1);
      pump->efficiencyCurve = c;
    } else {
      if (!parseNumber(arg, y) || y <= 0.0) return p.fail(kErrNumber, k + 1);
      o.pumpEfficiency = y;
    }
  } else {
    return p.fail(kErrSyntax);
  }
  return 0;
}

}  // namespace engine
