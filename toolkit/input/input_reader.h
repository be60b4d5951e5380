// Reader of EPANET 2 input files (.inp): fills a Network in internal units
// and collects the report lines for faulty input, as EPANET words them.
#pragma once

#include <string>
#include <vector>

#include "toolkit/network/network.h"

namespace engine {

struct InputResult {
  int code = 0;                          // 0, 200 (input errors) or 302 (cannot open)
  std::vector<std::string> reportLines;  // one entry per report line, "" for a blank line
};

// Parses the whole text of an input file. `network` is replaced.
InputResult parseInput(const std::string& text, Network& network);

// Reads and parses a file.
InputResult readInputFile(const std::string& path, Network& network);

}  // namespace engine
