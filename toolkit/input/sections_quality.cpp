// Parsers of the water-quality sections: [QUALITY], [SOURCES],
// [REACTIONS] and [MIXING]. Coefficients are kept as given (per day); the
// quality solver converts them.
#include "toolkit/input/parser.h"
#include "toolkit/input/text_values.h"
#include "toolkit/report/error_table.h"

namespace engine {

// node value, or a range of node IDs: id1 id2 value (numeric IDs in range).
int parseQuality(Parser& p) {
  const auto& t = p.tok;
  const size_t n = t.size();
  if (n < 2) return 0;
  double c = 0.0;
  if (!parseNumber(t[n - 1], c)) return p.fail(kErrNumber, n - 1);
  if (c < 0.0) return p.fail(kErrNodeValue, n - 1);
  if (n == 2) {
    int node = p.findNode(t[0]);
    if (node < 0) return p.fail(kErrUndefNode, 0);
    p.net.nodes[node].initialQuality = c;
    return 0;
  }
  double lo = 0.0, hi = 0.0;
  if (!parseNumber(t[0], lo) || !parseNumber(t[1], hi)) return p.fail(kErrUndefNode, 0);
  for (Node& node : p.net.nodes) {
    double id = 0.0;
    if (parseNumber(node.id, id) && id >= lo && id <= hi) node.initialQuality = c;
  }
  return 0;
}

// node [type] strength [pattern]
int parseSource(Parser& p) {
  const auto& t = p.tok;
  const size_t n = t.size();
  if (n < 2) return p.fail(kErrSyntax);
  int node = p.findNode(t[0]);
  if (node < 0) return p.fail(kErrUndefNode, 0);
  SourceType type = SourceType::Concen;
  size_t i = 2;
  if (matchesKeyword(t[1], "CONC")) type = SourceType::Concen;
  else if (matchesKeyword(t[1], "MASS")) type = SourceType::Mass;
  else if (matchesKeyword(t[1], "SETP")) type = SourceType::Setpoint;
  else if (matchesKeyword(t[1], "FLOW")) type = SourceType::FlowPaced;
  else i = 1;
  double strength = 0.0;
  if (i >= n || !parseNumber(t[i], strength)) return p.fail(kErrNumber, i);
  int pattern = 0;
  if (n > i + 1 && t[i + 1] != "*") {
    pattern = p.findPattern(t[i + 1]);
    if (!pattern) return p.fail(kErrUndefPattern, i + 1);
  }
  Source& s = p.net.nodes[node].source;
  s.present = true;
  s.type = type;
  s.strength = strength;
  s.pattern = pattern;
  return 0;
}

// ORDER BULK|WALL|TANK n; GLOBAL BULK|WALL k; BULK|WALL pipe k; TANK tank k;
// LIMITING POTENTIAL c; ROUGHNESS CORRELATION f
int parseReaction(Parser& p) {
  const auto& t = p.tok;
  const size_t n = t.size();
  if (n < 3) return 0;
  Reactions& r = p.net.reactions;
  double y = 0.0;
  if (!parseNumber(t[n - 1], y)) return p.fail(kErrNumber, n - 1);
  if (matchesKeyword(t[0], "ORDER")) {
    if (matchesKeyword(t[1], "BULK")) r.bulkOrder = y;
    else if (matchesKeyword(t[1], "TANK")) r.tankOrder = y;
    else if (matchesKeyword(t[1], "WALL")) {
      if (y != 0.0 && y != 1.0) return p.fail(kErrOptionValue, n - 1);
      r.wallOrder = y;
    } else {
      return p.fail(kErrOptionValue, 1);
    }
    return 0;
  }
  if (matchesKeyword(t[0], "ROUGH")) { r.roughnessCorrelation = y; return 0; }
  if (matchesKeyword(t[0], "LIMIT")) { r.limitingPotential = y; return 0; }
  if (matchesKeyword(t[0], "GLOB")) {
    if (matchesKeyword(t[1], "BULK")) r.globalBulk = y;
    else if (matchesKeyword(t[1], "WALL")) r.globalWall = y;
    else return p.fail(kErrSyntax);
    return 0;
  }
  const bool bulk = matchesKeyword(t[0], "BULK");
  const bool wall = matchesKeyword(t[0], "WALL");
  const bool tank = matchesKeyword(t[0], "TANK");
  if (!bulk && !wall && !tank) return p.fail(kErrSyntax);
  if (tank) {
    int node = p.findNode(t[1]);
    if (node < 0) return p.fail(kErrUndefNode, 1);
    if (p.net.nodes[node].type != NodeType::Tank) return 0;
    Tank& tk = p.net.tanks[p.net.nodes[node].tank];
    tk.bulkCoeff = y;
    tk.bulkCoeffSet = true;
    return 0;
  }
  auto apply = [&](Link& l) {
    if (bulk) { l.bulkCoeff = y; l.bulkCoeffSet = true; }
    else { l.wallCoeff = y; l.wallCoeffSet = true; }
  };
  if (n == 3) {
    int link = p.findLink(t[1]);
    if (link < 0) return p.fail(kErrUndefLink, 1);
    apply(p.net.links[link]);
    return 0;
  }
  double lo = 0.0, hi = 0.0;
  if (!parseNumber(t[1], lo) || !parseNumber(t[2], hi)) return p.fail(kErrUndefLink, 1);
  for (Link& l : p.net.links) {
    double id = 0.0;
    if (parseNumber(l.id, id) && id >= lo && id <= hi) apply(l);
  }
  return 0;
}

// tank MIXED|2COMP|FIFO|LIFO [fraction]
int parseMixing(Parser& p) {
  const auto& t = p.tok;
  const size_t n = t.size();
  if (n < 2) return 0;  // no model given: the tank stays fully mixed
  int node = p.findNode(t[0]);
  if (node < 0) return p.fail(kErrUndefNode, 0);
  if (p.net.nodes[node].type != NodeType::Tank) return 0;
  MixModel model;
  if (matchesKeyword(t[1], "MIXED")) model = MixModel::Mixed;
  else if (matchesKeyword(t[1], "2COMP")) model = MixModel::TwoComp;
  else if (matchesKeyword(t[1], "FIFO")) model = MixModel::Fifo;
  else if (matchesKeyword(t[1], "LIFO")) model = MixModel::Lifo;
  else return p.fail(kErrOptionValue, 1);
  double fraction = 1.0;
  if (model == MixModel::TwoComp && n >= 3) {
    if (!parseNumber(t[2], fraction)) return p.fail(kErrNumber, 2);
    if (fraction == 0.0) fraction = 1.0;
    if (fraction < 0.0 || fraction > 1.0) return p.fail(kErrNodeValue, 2);
  }
  Tank& tk = p.net.tanks[p.net.nodes[node].tank];
  tk.mixModel = model;
  tk.mixFraction = fraction;
  return 0;
}

}  // namespace engine
