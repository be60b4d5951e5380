// What the command line reads from the network file itself, to check the
// options against it and to warn before an analysis: the hydraulic time
// step, whether an unbalanced period stops the run, and the pumps whose
// speed follows a pattern. A light scan of the EPANET 2 input format; the
// toolkit remains the judge of the file.
#pragma once

#include <string>
#include <vector>

namespace velmo::cli {

struct NetworkFacts {
  bool read = false;                    // the file could be opened
  double hydraulicStepSec = 3600;       // [TIMES] HYDRAULIC TIMESTEP, EPANET's default 1 h
  bool unbalancedStop = true;           // [OPTIONS] UNBALANCED: STOP is EPANET's default
  std::vector<std::string> speedPatternPumps;  // [PUMPS] ... PATTERN id
};

NetworkFacts scanNetwork(const std::string& path);

// A time as the input format writes it: "1:30", "0.5 hours", "30 min",
// "90 SEC", a bare number in hours. Negative when it does not parse.
double parseTimeSec(const std::string& value, const std::string& units);

}  // namespace velmo::cli
