// Parsers of the water-quality sections: [QUALITY], [SOURCES],
// [REACTIONS] and [MIXING]. Coefficients are kept as given (per day); the
// quality solver converts them.
#include <cstdlib>
#include <cstring>

#include "toolkit/input/parser.h"
#include "toolkit/input/text_values.h"
#include "toolkit/report/error_table.h"

namespace engine {
namespace {

// An ID range as EPANET reads one: when both ends start with a positive
// integer, the IDs whose leading integer lies between them; otherwise the
// IDs that sort between the two ends.
struct IdRange {
  long lo = 0, hi = 0;
  bool numeric = false;
  std::string first, last;
};

IdRange idRange(const std::string& first, const std::string& last) {
  IdRange r;
  r.lo = std::atol(first.c_str());
  r.hi = std::atol(last.c_str());
  r.numeric = r.lo > 0 && r.hi > 0;
  r.first = first;
  r.last = last;
  return r;
}

bool inRange(const IdRange& r, const std::string& id) {
  if (r.numeric) {
    const long v = std::atol(id.c_str());
    return v >= r.lo && v <= r.hi;
  }
  return std::strcmp(r.first.c_str(), id.c_str()) <= 0 && std::strcmp(r.last.c_str(), id.c_str()) >= 0;
}

}  // namespace

// node value, or a range of node IDs: id1 id2 value.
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
  const IdRange range = idRange(t[0], t[1]);
  for (Node& node : p.net.nodes)
    if (inRange(range, node.id)) node.initialQuality = c;
  return 0;
}

// node [type] strength [pattern]
int parseSource(Parser& p) {
  const auto& t = p.tok;
  const size_t n = t.size();
  if (n < 2) return p.fail(kErrSyntax);
  int node = p.findNode(t[0]);
  if (node < 0) return p.fail(kErrUndefNode, 0);
  // A number straight after the node is a concentration; otherwise the
  // type is spelt out and a missing strength is 0.
  SourceType type = SourceType::Concen;
  size_t i = 2;
  double strength = 0.0;
  if (parseNumber(t[1], strength)) i = 1;
  else if (matchesKeyword(t[1], "CONCEN")) type = SourceType::Concen;
  else if (matchesKeyword(t[1], "MASS")) type = SourceType::Mass;
  else if (matchesKeyword(t[1], "SETPOINT")) type = SourceType::Setpoint;
  else if (matchesKeyword(t[1], "FLOWPACED")) type = SourceType::FlowPaced;
  else return p.fail(kErrOptionValue, 1);
  if (i < n && !parseNumber(t[i], strength)) return p.fail(kErrNumber, i);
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
    else return p.fail(kErrOptionValue, 1);
    return 0;
  }
  const bool bulk = matchesKeyword(t[0], "BULK");
  const bool wall = matchesKeyword(t[0], "WALL");
  const bool tank = matchesKeyword(t[0], "TANK");
  if (!bulk && !wall && !tank) return p.fail(kErrOptionValue, 0);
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
    if (link >= 0) apply(p.net.links[link]);  // an unknown pipe is passed over, as EPANET does
    return 0;
  }
  const IdRange range = idRange(t[1], t[2]);
  for (Link& l : p.net.links)
    if (inRange(range, l.id)) apply(l);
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
    // EPANET takes a fraction above 1 as it is; a negative one is refused.
    if (fraction < 0.0) return p.fail(kErrNodeValue, 2);
  }
  Tank& tk = p.net.tanks[p.net.nodes[node].tank];
  tk.mixModel = model;
  tk.mixFraction = fraction;
  return 0;
}

}  // namespace engine
