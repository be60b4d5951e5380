// Case file reader and the contaminant treatment, mirrored exactly by
// trace_epanet_js.mjs so that both producers run the same inputs.
#include "tests/reference/case_file.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace reference {

// Appends to cases without clearing it; on a malformed line the cases read before it stay in the
// vector.
bool readCaseFile(const std::string& path, std::vector<TraceCase>& cases, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read case file " + path;
    return false;
  }
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    std::vector<std::string> fields;
    std::stringstream ss(line);
    for (std::string f; std::getline(ss, f, '\t');) fields.push_back(f);
    // An empty field between tabs counts, but getline yields none after a final tab, so a line
    // whose fifth field is empty has four fields and is refused.
    if (fields.size() != 5) {
      error = path + ":" + std::to_string(lineNo) + ": want 5 tab-separated fields";
      return false;
    }
    cases.push_back({fields[0], fields[1], fields[2], fields[3], fields[4]});
  }
  return true;
}

std::vector<int> contaminantNodes(int nodeCount) {
  std::vector<int> picks;
  if (nodeCount <= 0) return picks;
  for (int quarter : {1, 2, 3}) {
    // For 10 nodes: 13/4, 23/4 and 33/4 give 3, 5 and 8.
    int i = (quarter * nodeCount + 3) / 4;  // ceil(quarter * n / 4)
    i = std::min(std::max(i, 1), nodeCount);
    // Small networks repeat a pick: 2 nodes give 1, 1, 2, kept as 1, 2.
    if (std::find(picks.begin(), picks.end(), i) == picks.end()) picks.push_back(i);
  }
  return picks;
}

std::vector<float> contaminantPattern(long durationS) {
  std::vector<float> values(static_cast<size_t>(durationS / 3600 + 1), 0.0f);
  // The size test matters for short runs: 3 hours give four values, of which only 2 and 3 become
  // 1.
  for (size_t k = 2; k <= 7 && k < values.size(); ++k) values[k] = 1.0f;
  return values;
}

}  // namespace reference
