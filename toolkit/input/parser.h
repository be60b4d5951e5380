// Internal state of the input reader, shared by the section parsers.
// Section parsers read values in the file's units; finalizeNetwork()
// converts everything to internal units once the whole file is read
// (options that set the units may come anywhere in the file).
#pragma once

#include <string>
#include <vector>

#include "toolkit/network/network.h"

namespace engine {

enum class Section {
  None, Title, Junctions, Reservoirs, Tanks, Pipes, Pumps, Valves, Controls, Rules, Demands,
  Sources, Emitters, Patterns, Curves, Quality, Status, Roughness, Energy, Reactions, Mixing,
  Report, Times, Options, Coordinates, Vertices, Labels, Backdrop, Tags, Leakage, End, Unknown
};

const char* sectionName(Section section);  // "[JUNCTIONS]"
Section findSection(const std::string& token);

constexpr size_t kMaxIdLength = 31;
constexpr size_t kMaxLineLength = 1024;

// Raw [STATUS] and [ENERGY] values are kept until the end of the file.
struct Parser {
  Network& net;
  Section section = Section::None;
  std::vector<std::string> tok;   // tokens of the current line
  std::string comment;            // text after ';' on the current line
  int lineNumber = 0;
  std::string errorToken;         // token named in the current error message

  std::vector<int> nodeDefinedAt; // line of each node's defining entry
  std::vector<int> linkDefinedAt;
  std::vector<char> demandsReplaced;  // a [DEMANDS] entry replaced the junction demand
  std::vector<char> pumpHasPower;
  // [VERTICES] points in file order, placed link by link at the end of input.
  struct VertexLine {
    int link;
    MapPoint point;
  };
  std::vector<VertexLine> vertexLines;

  // Rule-based controls: the clause that may come next.
  enum class RuleState { None, Rule, If, Premise, Then, Else, Priority } ruleState = RuleState::None;
  bool rulesFailed = false;       // after an error the rest of [RULES] is skipped

  explicit Parser(Network& n) : net(n) {}

  int fail(int code, size_t tokenIndex) {
    errorToken = tokenIndex < tok.size() ? tok[tokenIndex] : std::string();
    return code;
  }
  int fail(int code) {
    errorToken.clear();
    return code;
  }
  // A node or link defined on an earlier line (0-based), -1 otherwise.
  int findNode(const std::string& id) const;
  int findLink(const std::string& id) const;
  // The node or link that the current (defining) line describes.
  int ownNode() const;
  int ownLink() const;
  int findPattern(const std::string& id) const;  // 1-based, 0 when missing
  int findCurve(const std::string& id) const;    // 1-based, 0 when missing
};

// Section parsers: each handles one data line and returns 0 or an error
// code, with Parser::errorToken set.
int parseJunction(Parser& p);
int parseReservoir(Parser& p);
int parseTank(Parser& p);
int parsePipe(Parser& p);
int parsePump(Parser& p);
int parseValve(Parser& p);
int parseDemand(Parser& p);
int parseEmitter(Parser& p);
int parseStatus(Parser& p);
int parsePattern(Parser& p);
int parseCurve(Parser& p);
int parseControl(Parser& p);
int parseRuleLine(Parser& p);
int parseOption(Parser& p);
int parseTime(Parser& p);
int parseReport(Parser& p);
int parseEnergy(Parser& p);
int parseQuality(Parser& p);
int parseSource(Parser& p);
int parseReaction(Parser& p);
int parseMixing(Parser& p);
// Map data: a line that names no earlier node or link, or has no two
// numbers, is passed over without an error, as EPANET 2.3 does.
int parseCoordinates(Parser& p);
int parseVertex(Parser& p);
// Moves the vertices read into Network::vertices, grouped by link.
void placeVertices(Parser& p);

// Converts the model to internal units and applies the end-of-input
// defaults (default pattern, time steps, pump curve fits). Returns 0 or an
// input error code with the offending ID in `errorId`.
int finalizeNetwork(Network& net, std::string& errorId);

}  // namespace engine
