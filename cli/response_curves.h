// Reading the response-curve files that Velmo_ExtractSummary writes
// ("RESPONSECURVEDATA_Pressure.txt" and its two siblings) back into rows,
// for the command line's table and plots.
#pragma once

#include <string>
#include <vector>

namespace velmo::cli {

// One row: magnitude, then min/mean/max of the volume (L), of the fraction
// and of the duration (s), in the order of the file's columns 2 to 10.
struct ResponseRow {
  int magnitude = 0;
  double volume[3] = {0, 0, 0};
  double fraction[3] = {0, 0, 0};
  double durationSec[3] = {0, 0, 0};
};

struct ResponseCurve {
  std::string aspect;      // "Pressure", "Supply" or "Contamination"
  std::string effectLine;  // e.g. "Effect of pipe failure on pressure"
  std::vector<ResponseRow> rows;
};

// The three aspects in file order.
const std::vector<std::string>& responseAspects();
std::string responseFileName(const std::string& aspect);

// Reads one file; false with a reason when it cannot be opened or parsed.
bool readResponseCurve(const std::string& path, const std::string& aspect,
                       ResponseCurve& curve, std::string& error);

}  // namespace velmo::cli
