// Parsers of the network sections: junctions, reservoirs, tanks, pipes,
// pumps, valves, demands, emitters, status, patterns and curves. Values are
// kept in the file's units here; finalizeNetwork() converts them.
#include "toolkit/input/parser.h"
#include "toolkit/input/text_values.h"
#include "toolkit/report/error_table.h"

namespace engine {
namespace {

// Reads token i as a number into v; on failure reports 202 for that token.
bool number(Parser& p, size_t i, double& v) { return i < p.tok.size() && parseNumber(p.tok[i], v); }

int patternRef(Parser& p, size_t i, int& pattern) {
  pattern = 0;
  if (i >= p.tok.size() || p.tok[i] == "*") return 0;
  pattern = p.findPattern(p.tok[i]);
  return pattern ? 0 : p.fail(kErrUndefPattern, i);
}

}  // namespace

int parseJunction(Parser& p) {
  const size_t n = p.tok.size();
  double elevation = 0.0, demand = 0.0;  // a junction given by its ID alone lies at elevation 0
  if (n >= 2 && !number(p, 1, elevation)) return p.fail(kErrNumber, 1);
  if (n >= 3 && !number(p, 2, demand)) return p.fail(kErrNumber, 2);
  int pattern = 0;
  if (int e = patternRef(p, 3, pattern)) return e;
  Node& node = p.net.nodes[p.ownNode()];
  node.elevationFt = elevation;
  node.demands.clear();
  node.demands.push_back(Demand{demand, pattern, ""});
  node.comment = p.comment;
  return 0;
}

int parseReservoir(Parser& p) {
  const size_t n = p.tok.size();
  if (n < 2) return p.fail(kErrSyntax);
  double head = 0.0;
  if (!number(p, 1, head)) return p.fail(kErrNumber, 1);
  int pattern = 0;
  if (int e = patternRef(p, 2, pattern)) return e;
  Node& node = p.net.nodes[p.ownNode()];
  node.elevationFt = head;
  node.comment = p.comment;
  Tank& t = p.net.tanks[node.tank];
  t.initialHeadFt = head;
  t.headPattern = pattern;
  return 0;
}

int parseTank(Parser& p) {
  const size_t n = p.tok.size();
  if (n < 6) return p.fail(kErrSyntax);
  double v[7] = {0, 0, 0, 0, 0, 0, 0};  // elevation, init, min, max level, diameter, min volume
  for (size_t i = 1; i <= 5; ++i)
    if (!number(p, i, v[i - 1])) return p.fail(kErrNumber, i);
  if (n >= 7 && p.tok[6] != "*" && !number(p, 6, v[5])) return p.fail(kErrNumber, 6);
  int curve = 0;
  if (n >= 8 && p.tok[7] != "*") {
    curve = p.findCurve(p.tok[7]);
    if (!curve) return p.fail(kErrUndefCurve, 7);
  }
  bool overflow = false;
  if (n >= 9) {
    if (matchesKeyword(p.tok[8], "YES")) overflow = true;
    else if (matchesKeyword(p.tok[8], "NO")) overflow = false;
    else return p.fail(kErrOptionValue, 8);
  }
  for (int i = 1; i <= 5; ++i)
    if (v[i] < 0.0) return p.fail(kErrNodeValue, static_cast<size_t>(i + 1));
  Node& node = p.net.nodes[p.ownNode()];
  node.elevationFt = v[0];
  node.comment = p.comment;
  Tank& t = p.net.tanks[node.tank];
  // Levels for now; finalizeNetwork() turns them into heads and volumes.
  t.initialHeadFt = v[1];
  t.minHeadFt = v[2];
  t.maxHeadFt = v[3];
  t.diameterFt = v[4];
  t.minVolumeFt3 = v[5];
  t.volumeCurve = curve;
  t.canOverflow = overflow;
  if (t.diameterFt == 0.0) {
    // EPANET runs a tank of zero diameter as a fixed-head reservoir at its
    // initial water level (volume curve or not).
    node.type = NodeType::Reservoir;
    t.isReservoir = true;
    t.zeroDiameterTank = true;
  }
  return 0;
}

namespace {

// The start and end nodes of a link line (tokens 1 and 2): both defined,
// and not the same node.
int linkEnds(Parser& p, int& from, int& to) {
  from = p.findNode(p.tok[1]);
  if (from < 0) return p.fail(kErrUndefNode, 1);
  to = p.findNode(p.tok[2]);
  if (to < 0) return p.fail(kErrUndefNode, 2);
  if (from == to) return p.fail(kErrSameNodes, 0);
  return 0;
}

}  // namespace

// What EPANET 2.3.5 gives a pipe whose line leaves out its length,
// diameter or roughness, in the file's units.
constexpr double kDefaultPipeLength = 330.0;
constexpr double kDefaultPipeDiameter = 10.0;
constexpr double kDefaultPipeRoughness = 130.0;

int parsePipe(Parser& p) {
  const size_t n = p.tok.size();
  if (n < 3) return p.fail(kErrSyntax);
  int from = -1, to = -1;
  if (int e = linkEnds(p, from, to)) return e;
  double length = kDefaultPipeLength, diameter = kDefaultPipeDiameter;
  double roughness = kDefaultPipeRoughness, minorLoss = 0;
  if (n > 3 && !number(p, 3, length)) return p.fail(kErrNumber, 3);
  if (n > 4 && !number(p, 4, diameter)) return p.fail(kErrNumber, 4);
  if (n > 5 && !number(p, 5, roughness)) return p.fail(kErrNumber, 5);
  LinkType type = LinkType::Pipe;
  LinkStatus status = LinkStatus::Open;
  auto statusWord = [&](size_t i) {
    if (matchesKeyword(p.tok[i], "CV")) type = LinkType::CvPipe;
    else if (matchesKeyword(p.tok[i], "CLOSED")) status = LinkStatus::Closed;
    else if (matchesKeyword(p.tok[i], "OPEN")) status = LinkStatus::Open;
    else return false;
    return true;
  };
  if (n == 7) {
    if (!statusWord(6) && !number(p, 6, minorLoss)) return p.fail(kErrNumber, 6);
  } else if (n >= 8) {
    if (!number(p, 6, minorLoss)) return p.fail(kErrNumber, 6);
    if (!statusWord(7)) return p.fail(kErrOptionValue, 7);
  }
  if (length <= 0.0) return p.fail(kErrNumber, 3);
  if (diameter <= 0.0) return p.fail(kErrNumber, 4);
  if (roughness <= 0.0) return p.fail(kErrNumber, 5);
  if (minorLoss < 0.0) return p.fail(kErrNumber, 6);
  Link& link = p.net.links[p.ownLink()];
  link.type = type;
  link.from = from;
  link.to = to;
  link.lengthFt = length;
  link.diameterFt = diameter;
  link.roughness = roughness;
  link.minorLoss = minorLoss;
  link.initialStatus = status;
  link.initialSetting = roughness;
  link.comment = p.comment;
  return 0;
}

int parsePump(Parser& p) {
  const size_t n = p.tok.size();
  if (n < 3) return p.fail(kErrSyntax);
  int from = -1, to = -1;
  if (int e = linkEnds(p, from, to)) return e;
  Link& link = p.net.links[p.ownLink()];
  Pump& pump = p.net.pumps[link.pump];
  link.from = from;
  link.to = to;
  link.initialStatus = LinkStatus::Open;
  link.initialSetting = 1.0;
  link.comment = p.comment;
  // Version 1.x format: a number after the nodes is a constant power.
  double value = 0.0;
  if (n >= 4 && parseNumber(p.tok[3], value)) {
    if (n > 4) return p.fail(kErrSyntax);
    if (value <= 0.0) return p.fail(kErrNumber, 3);
    pump.curveKind = PumpCurveKind::ConstantPower;
    pump.powerHp = value;
    p.pumpHasPower[link.pump] = 1;
    return 0;
  }
  // Keyword-value pairs; a last keyword without its value is passed over,
  // as EPANET does.
  for (size_t i = 3; i + 1 < n; i += 2) {
    const std::string& key = p.tok[i];
    const std::string& arg = p.tok[i + 1];
    if (matchesKeyword(key, "HEAD")) {
      int c = p.findCurve(arg);
      if (!c) return p.fail(kErrUndefCurve, i + 1);
      pump.headCurve = c;
    } else if (matchesKeyword(key, "POWER")) {
      if (!parseNumber(arg, value) || value <= 0.0) return p.fail(kErrNumber, i + 1);
      pump.powerHp = value;
      p.pumpHasPower[link.pump] = 1;
    } else if (matchesKeyword(key, "PATTERN")) {
      int pat = p.findPattern(arg);
      if (!pat) return p.fail(kErrUndefPattern, i + 1);
      pump.speedPattern = pat;
    } else if (matchesKeyword(key, "SPEED")) {
      if (!parseNumber(arg, value) || value < 0.0) return p.fail(kErrNumber, i + 1);
      pump.initialSpeed = value;
      link.initialSetting = value;
    } else {
      return p.fail(kErrSyntax, i);
    }
  }
  return 0;
}

int parseValve(Parser& p) {
  const size_t n = p.tok.size();
  if (n < 5) return p.fail(kErrSyntax);
  int from = -1, to = -1;
  if (int e = linkEnds(p, from, to)) return e;
  static const struct { const char* word; LinkType type; } kTypes[] = {
      {"PRV", LinkType::Prv}, {"PSV", LinkType::Psv}, {"PBV", LinkType::Pbv},
      {"FCV", LinkType::Fcv}, {"TCV", LinkType::Tcv}, {"GPV", LinkType::Gpv}};
  LinkType type = LinkType::Pipe;
  for (const auto& t : kTypes)
    if (matchesKeyword(p.tok[4], t.word)) type = t.type;
  if (type == LinkType::Pipe) return p.fail(kErrOptionValue, 4);
  double diameter = 0.0, setting = 0.0, minorLoss = 0.0;
  if (!number(p, 3, diameter)) return p.fail(kErrNumber, 3);
  int curve = 0;
  // A valve without its setting gets 0, as EPANET reads it.
  if (type == LinkType::Gpv) {
    if (n >= 6) {
      curve = p.findCurve(p.tok[5]);
      if (!curve) return p.fail(kErrUndefCurve, 5);
    }
    setting = curve;
  } else if (n >= 6 && !number(p, 5, setting)) {
    return p.fail(kErrNumber, 5);
  }
  if (n >= 7 && !number(p, 6, minorLoss)) return p.fail(kErrNumber, 6);
  if (diameter <= 0.0) return p.fail(kErrNumber, 3);
  if (minorLoss < 0.0) return p.fail(kErrNumber, 6);
  // Pressure valves and flow control valves cannot sit on a tank or reservoir.
  if (type == LinkType::Prv || type == LinkType::Psv || type == LinkType::Fcv) {
    if (p.net.nodes[from].type != NodeType::Junction) return p.fail(kErrValveTank, 1);
    if (p.net.nodes[to].type != NodeType::Junction) return p.fail(kErrValveTank, 2);
  }
  Link& link = p.net.links[p.ownLink()];
  link.type = type;
  link.from = from;
  link.to = to;
  link.diameterFt = diameter;
  link.minorLoss = minorLoss;
  link.initialSetting = setting;
  // General purpose valves start open; the others start active.
  link.initialStatus = type == LinkType::Gpv ? LinkStatus::Open : LinkStatus::Active;
  link.comment = p.comment;
  p.net.valves[link.valve].curve = curve;
  return 0;
}

int parseDemand(Parser& p) {
  const size_t n = p.tok.size();
  if (n < 2) return p.fail(kErrSyntax);
  double value = 0.0;
  if (!number(p, 1, value)) return p.fail(kErrNumber, 1);
  if (matchesKeyword(p.tok[0], "MULTIPLY")) {
    if (value <= 0.0) return p.fail(kErrOptionValue, 1);
    p.net.options.demandMultiplier = value;
    return 0;
  }
  int node = p.findNode(p.tok[0]);
  if (node < 0) return p.fail(kErrUndefNode, 0);
  if (p.net.nodes[node].type != NodeType::Junction) return 0;  // demands belong to junctions only
  int pattern = 0;
  if (int e = patternRef(p, 2, pattern)) return e;
  Node& j = p.net.nodes[node];
  // The first [DEMANDS] entry of a junction replaces its [JUNCTIONS] demand.
  if (!p.demandsReplaced[node]) {
    j.demands.clear();
    p.demandsReplaced[node] = 1;
  }
  j.demands.push_back(Demand{value, pattern, p.comment});
  return 0;
}

int parseEmitter(Parser& p) {
  if (p.tok.size() < 2) return p.fail(kErrSyntax);
  int node = p.findNode(p.tok[0]);
  if (node < 0) return p.fail(kErrUndefNode, 0);
  if (p.net.nodes[node].type != NodeType::Junction) return 0;  // emitters belong to junctions only
  double k = 0.0;
  if (!number(p, 1, k)) return p.fail(kErrNumber, 1);
  if (k < 0.0) return p.fail(kErrNodeValue, 1);
  p.net.nodes[node].emitterCoeff = k;
  return 0;
}

// [STATUS]: a link's initial status or, for pumps and valves, a setting.
int parseStatus(Parser& p) {
  const size_t n = p.tok.size();
  if (n < 2) return p.fail(kErrSyntax);
  int index = p.findLink(p.tok[0]);
  if (index < 0) return p.fail(kErrUndefLink, 0);
  Link& link = p.net.links[index];
  const std::string& word = p.tok[n - 1];
  bool hasSetting = false;
  LinkStatus status = LinkStatus::Open;
  double setting = 0.0;
  if (matchesKeyword(word, "OPEN")) status = LinkStatus::Open;
  else if (matchesKeyword(word, "CLOSED")) status = LinkStatus::Closed;
  else if (parseNumber(word, setting)) hasSetting = true;
  else return p.fail(kErrNumber, n - 1);
  if (hasSetting && setting < 0.0) return p.fail(kErrLinkValue, n - 1);
  if (link.type == LinkType::CvPipe) return p.fail(kErrControlCv, 0);
  // A general purpose valve takes no setting here: its curve is its setting.
  if (link.type == LinkType::Gpv && hasSetting) return p.fail(kErrControlCv, 0);
  switch (link.type) {
    case LinkType::Pipe:
    case LinkType::Gpv:
      if (!hasSetting) link.initialStatus = status;
      break;
    case LinkType::Pump:
      if (hasSetting) {
        link.initialSetting = setting;
        link.initialStatus = setting == 0.0 ? LinkStatus::Closed : LinkStatus::Open;
      } else {
        link.initialSetting = status == LinkStatus::Open ? 1.0 : 0.0;
        link.initialStatus = status;
      }
      break;
    default:  // valves: a number is a setting and makes the valve active
      if (hasSetting) {
        link.initialSetting = setting;
        link.initialStatus = LinkStatus::Active;
      } else {
        link.initialStatus = status;
      }
      break;
  }
  return 0;
}

int parsePattern(Parser& p) {
  if (p.tok.size() < 2) return p.fail(kErrSyntax);
  int index = p.findPattern(p.tok[0]);
  if (!index) return p.fail(kErrIdName, 0);
  Pattern& pat = p.net.patterns[index - 1];
  for (size_t i = 1; i < p.tok.size(); ++i) {
    double f = 0.0;
    if (!number(p, i, f)) return p.fail(kErrNumber, i);
    pat.factors.push_back(f);
  }
  return 0;
}

int parseCurve(Parser& p) {
  if (p.tok.size() < 3) return p.fail(kErrSyntax);
  int index = p.findCurve(p.tok[0]);
  if (!index) return p.fail(kErrIdName, 0);
  double x = 0.0, y = 0.0;
  if (!number(p, 1, x)) return p.fail(kErrNumber, 1);
  if (!number(p, 2, y)) return p.fail(kErrNumber, 2);
  Curve& c = p.net.curves[index - 1];
  c.x.push_back(x);
  c.y.push_back(y);
  return 0;
}

// Coordinates and vertices only draw the map: EPANET passes over a faulty
// line rather than stopping the run for it.
int parseCoordinates(Parser& p) {
  if (p.tok.size() < 3) return 0;
  const int node = p.findNode(p.tok[0]);
  double x = 0.0, y = 0.0;
  if (node < 0 || !number(p, 1, x) || !number(p, 2, y)) return 0;
  Node& n = p.net.nodes[node];
  n.hasCoordinates = true;
  n.x = x;
  n.y = y;
  return 0;
}

int parseVertex(Parser& p) {
  if (p.tok.size() < 3) return 0;
  const int link = p.findLink(p.tok[0]);
  double x = 0.0, y = 0.0;
  if (link < 0 || !number(p, 1, x) || !number(p, 2, y)) return 0;
  ++p.net.links[link].vertexCount;
  p.vertexLines.push_back(Parser::VertexLine{link, MapPoint{x, y}});
  return 0;
}

void placeVertices(Parser& p) {
  Network& net = p.net;
  int first = 0;
  for (Link& l : net.links) {
    l.firstVertex = first;
    first += l.vertexCount;
    l.vertexCount = 0;
  }
  net.vertices.resize(static_cast<size_t>(first));
  for (const Parser::VertexLine& v : p.vertexLines) {
    Link& l = net.links[static_cast<size_t>(v.link)];
    net.vertices[static_cast<size_t>(l.firstVertex + l.vertexCount++)] = v.point;
  }
}

}  // namespace engine
