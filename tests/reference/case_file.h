// The case file of the reference test (trace_format.md): one run per line,
// read by both trace producers, and the contaminant treatment's choices.
#pragma once

#include <string>
#include <vector>

namespace reference {

struct TraceCase {
  std::string name;
  std::string network;   // path of the .inp file
  std::string duration;  // seconds, or "own"
  std::string quality;   // none | own | contam | age | trace:<node ID>
  std::string expect;    // ok | error:<code>
};

// Reads the case file; on a malformed line returns false with the reason.
bool readCaseFile(const std::string& path, std::vector<TraceCase>& cases, std::string& error);

// Nodes that inject in the contaminant treatment: 1-based, distinct,
// ceil(n/4), ceil(n/2), ceil(3n/4).
std::vector<int> contaminantNodes(int nodeCount);

// Pattern "Contam": (duration in hours + 1) multipliers, 0 except 1 at 2..7.
std::vector<float> contaminantPattern(long durationS);

}  // namespace reference
