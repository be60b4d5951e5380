/*
 * Reads a network file line by line, remembering the current section, and picks out the few
 * settings the command line needs. Lines are cut at the comment sign and split into words, and
 * keywords are compared in upper case. Times go through one parser that returns seconds, or -1 for
 * text it cannot read. A fact that is absent keeps the default it was given in the struct.
 */
#include "cli/network_facts.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace velmo::cli {
namespace {

std::string upper(std::string text) {
  // The cast matters: toupper is undefined for negative char values, which accented letters can
  // have.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::vector<std::string> tokens(const std::string& line) {
  // Without a semicolon find returns npos, and substr then keeps the whole line.
  std::istringstream in(line.substr(0, line.find(';')));
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

}  // namespace

// The clock form ignores units: "1:30" gives 1 * 3600 + 30 * 60 = 5400 s, with missing parts
// counting as 0.
double parseTimeSec(const std::string& value, const std::string& units) {
  if (value.find(':') != std::string::npos) {
    double parts[3] = {0, 0, 0};
    int n = 0;
    std::istringstream in(value);
    for (std::string part; n < 3 && std::getline(in, part, ':'); ++n) {
      char* end = nullptr;
      parts[n] = std::strtod(part.c_str(), &end);
      if (end == part.c_str()) return -1;
    }
    return parts[0] * 3600 + parts[1] * 60 + parts[2];
  }
  char* end = nullptr;
  double number = std::strtod(value.c_str(), &end);
  if (end == value.c_str() || *end != '\0') return -1;
  std::string u = upper(units);
  // Only the start of the unit is compared, so "min" and "MINUTES" both match.
  if (u.rfind("SEC", 0) == 0) return number;
  if (u.rfind("MIN", 0) == 0) return number * 60;
  if (u.rfind("DAY", 0) == 0) return number * 86400;
  return number * 3600;  // hours, also when no unit is given
}

NetworkFacts scanNetwork(const std::string& path) {
  NetworkFacts facts;
  std::ifstream in(path);
  if (!in) return facts;
  facts.read = true;
  std::string section, line;
  while (std::getline(in, line)) {
    std::vector<std::string> w = tokens(line);
    if (w.empty()) continue;
    if (w[0][0] == '[') {
      section = upper(w[0]);
      continue;
    }
    if (section == "[TIMES]" && w.size() >= 3 && upper(w[0]) == "HYDRAULIC" &&
        upper(w[1]) == "TIMESTEP") {
      double step = parseTimeSec(w[2], w.size() > 3 ? w[3] : "");
      // An unreadable time (-1) or a zero step leaves the default of 3600 s.
      if (step > 0) facts.hydraulicStepSec = step;
    } else if (section == "[OPTIONS]" && w.size() >= 2 && upper(w[0]) == "UNBALANCED") {
      facts.unbalancedStop = upper(w[1]) == "STOP";
    } else if (section == "[PUMPS]" && w.size() >= 5) {
      // ID, start node, end node, then keyword-value pairs (HEAD, POWER, SPEED, PATTERN).
      for (size_t k = 3; k + 1 < w.size(); k += 2)
        if (upper(w[k]) == "PATTERN") facts.speedPatternPumps.push_back(w[0]);
    }
  }
  return facts;
}

}  // namespace velmo::cli
