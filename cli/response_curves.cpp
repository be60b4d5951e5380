// The file's rows follow the second line of hyphens after the column-number
// line; each row holds ten tab-separated numbers.
#include "cli/response_curves.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace velmo::cli {

const std::vector<std::string>& responseAspects() {
  static const std::vector<std::string> aspects = {"Pressure", "Supply", "Contamination"};
  return aspects;
}

std::string responseFileName(const std::string& aspect) {
  return "RESPONSECURVEDATA_" + aspect + ".txt";
}

// The curve is emptied only once the file is open, so after a failed open the caller's old curve
// stays. A row that fails to parse leaves the rows before it in place, so the curve counts only
// when the result is true.
bool readResponseCurve(const std::string& path, const std::string& aspect,
                       ResponseCurve& curve, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  curve = ResponseCurve{};
  curve.aspect = aspect;
  std::string line;
  int hyphenLines = 0;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    // Files with CRLF line ends leave a carriage return here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("Effect of ", 0) == 0) curve.effectLine = line;
    if (line.rfind("-----", 0) == 0) {
      ++hyphenLines;
      continue;
    }
    // Until two hyphen lines have passed, titles and column heads are skipped unparsed; blank
    // lines are skipped anywhere.
    if (hyphenLines < 2 || line.find_first_not_of(" \t") == std::string::npos) continue;
    ResponseRow row;
    double v[9];
    int n = std::sscanf(line.c_str(), "%d %lf %lf %lf %lf %lf %lf %lf %lf %lf", &row.magnitude,
                        &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]);
    if (n != 10) {
      error = path + ": line " + std::to_string(lineNumber) + " is not a row of ten numbers";
      return false;
    }
    // The nine values are three triples: v[0..2] volume, v[3..5] fraction, v[6..8] duration.
    for (int k = 0; k < 3; ++k) {
      row.volume[k] = v[k];
      row.fraction[k] = v[3 + k];
      row.durationSec[k] = v[6 + k];
    }
    curve.rows.push_back(row);
  }
  // A table with both hyphen lines but no rows still succeeds, with empty rows.
  if (hyphenLines < 2) {
    error = path + ": no table found";
    return false;
  }
  return true;
}

}  // namespace velmo::cli
