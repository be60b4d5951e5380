// The network's drawing from its [COORDINATES] and [VERTICES], read through
// the toolkit's own input reader (ENopen, ENgetcoord, ENgetvertex): the
// engine, or any EPANET 2.2+ library in its place, is the one parser.
#pragma once

#include <string>
#include <vector>

namespace velmo::cli::report {

struct MapNode {
  std::string id;
  int type = 0;         // toolkit node type: 0 junction, 1 reservoir, 2 tank
  bool placed = false;  // has coordinates
  double x = 0, y = 0;
};

struct MapLink {
  std::string id;
  int type = 1;                // toolkit link type: 0 CV pipe, 1 pipe, 2 pump, 3+ valves
  int from = 0, to = 0;        // 0-based node indices
  std::vector<double> vx, vy;  // interior vertices
};

struct NetworkGeometry {
  std::vector<MapNode> nodes;
  std::vector<MapLink> links;
  int placedNodes = 0;
};

// Reads the geometry of a network file. False with the reason when the
// toolkit does not load, lacks ENgetcoord (an EPANET older than 2.2), or
// cannot open the file. A network without coordinates reads fine with
// placedNodes 0. reportFile: where the toolkit may write its report.
bool readNetworkGeometry(const std::string& networkFile, const std::string& reportFile,
                         NetworkGeometry& geometry, std::string& error);

}  // namespace velmo::cli::report
