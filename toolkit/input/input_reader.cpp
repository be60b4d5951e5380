// The line loop of the input reader: section headings, the first pass that
// gives every node, link, pattern and curve its index (junctions first, then
// tanks and reservoirs, each in file order; links in file order), and the
// second pass that parses each line and reports faulty ones.
#include "toolkit/input/input_reader.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "toolkit/input/parser.h"
#include "toolkit/input/text_values.h"
#include "toolkit/report/error_table.h"

namespace engine {
namespace {

struct SectionInfo {
  Section section;
  const char* name;
};

constexpr SectionInfo kSections[] = {
    {Section::Title, "[TITLE]"},         {Section::Junctions, "[JUNCTIONS]"}, {Section::Reservoirs, "[RESERVOIRS]"},
    {Section::Tanks, "[TANKS]"},         {Section::Pipes, "[PIPES]"},         {Section::Pumps, "[PUMPS]"},
    {Section::Valves, "[VALVES]"},       {Section::Controls, "[CONTROLS]"},   {Section::Rules, "[RULES]"},
    {Section::Demands, "[DEMANDS]"},     {Section::Sources, "[SOURCES]"},     {Section::Emitters, "[EMITTERS]"},
    {Section::Patterns, "[PATTERNS]"},   {Section::Curves, "[CURVES]"},       {Section::Quality, "[QUALITY]"},
    {Section::Status, "[STATUS]"},       {Section::Roughness, "[ROUGHNESS]"}, {Section::Energy, "[ENERGY]"},
    {Section::Reactions, "[REACTIONS]"}, {Section::Mixing, "[MIXING]"},       {Section::Report, "[REPORT]"},
    {Section::Times, "[TIMES]"},         {Section::Options, "[OPTIONS]"},     {Section::Coordinates, "[COORDINATES]"},
    {Section::Vertices, "[VERTICES]"},   {Section::Labels, "[LABELS]"},       {Section::Backdrop, "[BACKDROP]"},
    {Section::Tags, "[TAGS]"},           {Section::Leakage, "[LEAKAGE]"},     {Section::End, "[END]"},
};

struct Line {
  std::string_view raw;   // as in the file, without the line end
  std::string_view data;  // before the comment
  std::string_view comment;
  bool ended = true;      // the line has a line end (the file's last may not)
};

std::string_view trim(std::string_view s) {
  size_t a = s.find_first_not_of(" \t");
  if (a == std::string_view::npos) return {};
  size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

// Splits `text` into lines that point into it. NUL bytes were made blanks
// by the caller, so that no byte can derail the reader.
std::vector<Line> splitLines(const std::string& text) {
  std::vector<Line> lines;
  const std::string_view all(text);
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    if (end == std::string_view::npos) end = all.size();
    Line line;
    line.raw = all.substr(start, end - start);
    line.ended = end < all.size();
    while (!line.raw.empty() && line.raw.back() == '\r') line.raw.remove_suffix(1);
    size_t semi = line.raw.find(';');
    line.data = line.raw.substr(0, semi);
    if (semi != std::string_view::npos) line.comment = trim(line.raw.substr(semi + 1));
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The first non-blank character of a line's data, or 0.
char firstChar(std::string_view data) {
  for (char c : data)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\v' && c != '\f') return c;
  return 0;
}

// Sections whose lines the engine does not use: only headings matter there.
bool ignoredSection(Section s) {
  switch (s) {
    case Section::Labels:
    case Section::Backdrop:
    case Section::Tags:
    case Section::Leakage:
    case Section::Roughness:
    case Section::Unknown:
      return true;
    default:
      return false;
  }
}

bool validId(const std::string& id) { return !id.empty() && id.size() <= kMaxIdLength; }

// EPANET 2.3.5 passes over a link line too short to name its end nodes (and,
// for a valve, its diameter and type): no link, no error.
size_t minimumLinkTokens(Section section) { return section == Section::Valves ? 5 : 3; }

// First pass: IDs and indices of nodes, links, patterns and curves.
void registerObjects(const std::vector<Line>& lines, Parser& p) {
  Network& net = p.net;
  std::vector<std::pair<std::string, int>> junctions, storage, links;
  std::vector<NodeType> storageType;
  std::vector<LinkType> linkType;
  IdIndex seenNode, seenLink;  // ID -> line number
  Section section = Section::None;
  int lineNumber = 0;
  std::vector<std::string> tok;
  for (const Line& line : lines) {
    ++lineNumber;
    if (line.raw.size() > kMaxLineLength) continue;
    const char first = firstChar(line.data);
    if (first == 0) continue;
    bool idSection = section == Section::Junctions || section == Section::Reservoirs || section == Section::Tanks ||
                     section == Section::Pipes || section == Section::Pumps || section == Section::Valves ||
                     section == Section::Patterns || section == Section::Curves;
    if (first != '[' && !idSection) continue;
    splitTokens(line.data, tok);
    if (tok.empty()) continue;
    if (tok[0][0] == '[') {
      section = findSection(tok[0]);
      if (section == Section::End) break;
      continue;
    }
    const std::string& id = tok[0];
    if (!validId(id)) continue;
    switch (section) {
      case Section::Junctions:
      case Section::Reservoirs:
      case Section::Tanks:
        if (!seenNode.insert(id, lineNumber)) break;
        if (section == Section::Junctions) {
          junctions.emplace_back(id, lineNumber);
        } else {
          // As in EPANET, the number of values decides: ID and head (and a
          // pattern) make a reservoir, the full tank data a tank, in
          // either section.
          storage.emplace_back(id, lineNumber);
          NodeType type = section == Section::Tanks ? NodeType::Tank : NodeType::Reservoir;
          if (tok.size() <= 3) type = NodeType::Reservoir;
          else if (tok.size() >= 6) type = NodeType::Tank;
          storageType.push_back(type);
        }
        break;
      case Section::Pipes:
      case Section::Pumps:
      case Section::Valves:
        if (tok.size() < minimumLinkTokens(section)) break;  // passed over, as EPANET does
        if (!seenLink.insert(id, lineNumber)) break;
        links.emplace_back(id, lineNumber);
        linkType.push_back(section == Section::Pipes ? LinkType::Pipe
                                                     : section == Section::Pumps ? LinkType::Pump : LinkType::Prv);
        break;
      case Section::Patterns:
        if (net.patternIndex.insert(id, static_cast<int>(net.patterns.size()))) net.patterns.push_back(Pattern{id, {}});
        break;
      case Section::Curves:
        if (net.curveIndex.insert(id, static_cast<int>(net.curves.size()))) {
          Curve c;
          c.id = id;
          net.curves.push_back(c);
        }
        break;
      default:
        break;
    }
  }
  auto addNode = [&](const std::string& id, int at, NodeType type) {
    Node n;
    n.id = id;
    n.type = type;
    net.nodeIndex.assign(id, static_cast<int>(net.nodes.size()));
    net.nodes.push_back(std::move(n));
    p.nodeDefinedAt.push_back(at);
  };
  net.nodes.reserve(junctions.size() + storage.size());
  net.links.reserve(links.size());
  for (auto& j : junctions) addNode(j.first, j.second, NodeType::Junction);
  for (size_t i = 0; i < storage.size(); ++i) {
    int nodeIdx = static_cast<int>(net.nodes.size());
    addNode(storage[i].first, storage[i].second, storageType[i]);
    Tank t;
    t.node = nodeIdx;
    t.isReservoir = storageType[i] == NodeType::Reservoir;
    net.nodes[nodeIdx].tank = static_cast<int>(net.tanks.size());
    net.tanks.push_back(t);
  }
  for (size_t i = 0; i < links.size(); ++i) {
    Link l;
    l.id = links[i].first;
    l.type = linkType[i];
    net.linkIndex.assign(l.id, static_cast<int>(net.links.size()));
    if (l.type == LinkType::Pump) {
      l.pump = static_cast<int>(net.pumps.size());
      Pump pump;
      pump.link = static_cast<int>(net.links.size());
      net.pumps.push_back(pump);
    } else if (l.type != LinkType::Pipe) {
      l.valve = static_cast<int>(net.valves.size());
      Valve v;
      v.link = static_cast<int>(net.links.size());
      net.valves.push_back(v);
    }
    net.links.push_back(std::move(l));
    p.linkDefinedAt.push_back(links[i].second);
  }
  p.demandsReplaced.assign(net.nodes.size(), 0);
  p.pumpHasPower.assign(net.pumps.size(), 0);
}

// A node or link line must be the one that defined its ID in the first pass.
int checkDefinition(Parser& p) {
  const std::string& id = p.tok[0];
  if (!validId(id)) return p.fail(kErrIdName, 0);
  bool nodeSection = p.section == Section::Junctions || p.section == Section::Reservoirs || p.section == Section::Tanks;
  auto& ids = nodeSection ? p.net.nodeIndex : p.net.linkIndex;
  const int index = ids.find(id);
  int definedAt = index < 0 ? -1 : (nodeSection ? p.nodeDefinedAt[index] : p.linkDefinedAt[index]);
  if (definedAt != p.lineNumber) return p.fail(kErrDuplicateId, 0);
  return 0;
}

int parseDataLine(Parser& p) {
  switch (p.section) {
    case Section::Junctions:
    case Section::Reservoirs:
    case Section::Tanks:
    case Section::Pipes:
    case Section::Pumps:
    case Section::Valves: {
      const bool linkSection = p.section == Section::Pipes || p.section == Section::Pumps || p.section == Section::Valves;
      if (linkSection && p.tok.size() < minimumLinkTokens(p.section)) return 0;
      if (int e = checkDefinition(p)) return e;
      switch (p.section) {
        case Section::Junctions: return parseJunction(p);
        case Section::Reservoirs:
        case Section::Tanks:
          return p.net.nodes[p.ownNode()].type == NodeType::Reservoir ? parseReservoir(p) : parseTank(p);
        case Section::Pipes: return parsePipe(p);
        case Section::Pumps: return parsePump(p);
        default: return parseValve(p);
      }
    }
    case Section::Demands: return parseDemand(p);
    case Section::Emitters: return parseEmitter(p);
    case Section::Status: return parseStatus(p);
    case Section::Patterns: return parsePattern(p);
    case Section::Curves: return parseCurve(p);
    case Section::Controls: return parseControl(p);
    case Section::Rules: return parseRuleLine(p);
    case Section::Options: return parseOption(p);
    case Section::Times: return parseTime(p);
    case Section::Report: return parseReport(p);
    case Section::Energy: return parseEnergy(p);
    case Section::Quality: return parseQuality(p);
    case Section::Sources: return parseSource(p);
    case Section::Reactions: return parseReaction(p);
    case Section::Mixing: return parseMixing(p);
    case Section::Coordinates: return parseCoordinates(p);
    case Section::Vertices: return parseVertex(p);
    default: return 0;  // sections accepted without use (coordinates, tags, ...)
  }
}

}  // namespace

const char* sectionName(Section section) {
  for (const SectionInfo& s : kSections)
    if (s.section == section) return s.name;
  return "";
}

Section findSection(const std::string& token) {
  for (const SectionInfo& s : kSections)
    if (matchesKeyword(token, s.name)) return s.section;
  return Section::Unknown;
}

// As in EPANET, which reads the file once in order, a node or link can be
// referred to only after the line that defines it.
int Parser::findNode(const std::string& id) const {
  const int index = net.nodeIndex.find(id);
  if (index < 0 || nodeDefinedAt[index] >= lineNumber) return -1;
  return index;
}
int Parser::findLink(const std::string& id) const {
  const int index = net.linkIndex.find(id);
  if (index < 0 || linkDefinedAt[index] >= lineNumber) return -1;
  return index;
}
int Parser::ownNode() const { return net.nodeIndex.at(tok[0]); }
int Parser::ownLink() const { return net.linkIndex.at(tok[0]); }
int Parser::findPattern(const std::string& id) const {
  return net.patternIndex.find(id) + 1;
}
int Parser::findCurve(const std::string& id) const {
  return net.curveIndex.find(id) + 1;
}

InputResult parseInput(const std::string& text, Network& network) {
  network = Network();
  // Viscosity and diffusivity are read as given (usually relative to
  // water) and resolved at the end of input.
  network.options.viscosity = 1.0;
  network.options.diffusivity = 1.0;
  InputResult result;
  Parser p(network);
  std::string clean(text);
  for (char& c : clean)
    if (c == '\0') c = ' ';
  std::vector<Line> lines = splitLines(clean);
  registerObjects(lines, p);

  int errors = 0;
  int titleLines = 0;
  auto report = [&](int code, const Line& line) {
    char head[64];
    std::snprintf(head, sizeof head, "Error %d: ", code);
    result.reportLines.push_back(std::string(head) + errorText(code) + " " + p.errorToken + " in " +
                                 sectionName(p.section) + " section:");
    // The faulty line is echoed with its line end, which leaves a blank
    // line after it (none after a last line without one).
    result.reportLines.emplace_back(line.raw);
    if (line.ended) result.reportLines.push_back("");
    ++errors;
  };

  for (const Line& line : lines) {
    ++p.lineNumber;
    if (line.raw.size() > kMaxLineLength) {
      p.errorToken.clear();
      report(kErrLineTooLong, line);
      continue;
    }
    const char first = firstChar(line.data);
    if (first == 0 || (first != '[' && ignoredSection(p.section))) continue;
    splitTokens(line.data, p.tok);
    p.comment.assign(line.comment.data(), line.comment.size());
    if (p.tok.empty()) continue;
    if (p.tok[0][0] == '[') {
      p.section = findSection(p.tok[0]);
      if (p.section == Section::End) break;
      if (p.section == Section::Unknown) {
        result.reportLines.push_back("Error 299: invalid section keyword " + p.tok[0] + ": section contents ignored.");
        result.reportLines.emplace_back(line.raw);
        if (line.ended) result.reportLines.push_back("");
        ++errors;
      }
      continue;
    }
    if (p.section == Section::Title) {
      if (titleLines < 3) network.titleLines.emplace_back(line.raw);
      if (titleLines++ == 0) network.title = std::string(line.raw);
      continue;
    }
    if (p.section == Section::Rules && p.rulesFailed) continue;
    int code = parseDataLine(p);
    if (code == 0) continue;
    if (p.section == Section::Rules) {
      // Rule errors name the rule and the clause; the rest of the section is skipped.
      char head[64];
      std::snprintf(head, sizeof head, "Input Error %d: ", code);
      // Before the first RULE line there is no rule to name, only the section.
      const std::string where = network.rules.empty() ? "[RULES] section" : "Rule " + network.rules.back().id;
      result.reportLines.push_back(std::string(head) + (code == kErrRuleClause ? "mis-placed clause" : errorText(code)) +
                                   " in following line of " + where + ":");
      result.reportLines.emplace_back(line.raw);
      p.errorToken.clear();
      report(kErrInputFile, line);
      p.rulesFailed = true;
      continue;
    }
    report(code, line);
  }
  placeVertices(p);

  if (errors == 0) {
    std::string errorId;
    int code = finalizeNetwork(network, errorId);
    if (code) {
      char head[64];
      std::snprintf(head, sizeof head, "Error %d: ", code);
      result.reportLines.push_back(std::string(head) + errorText(code) + " " + errorId);
      ++errors;
    }
  }
  result.code = errors ? kErrInputFile : 0;
  return result;
}

InputResult readInputFile(const std::string& path, Network& network) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    InputResult r;
    r.code = kErrInputOpen;
    return r;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return parseInput(text.str(), network);
}

}  // namespace engine
