// Drawing the response curves with cairo: one figure per aspect of service
// (pressure, supply, contamination), three panels each (volume affected,
// fraction affected, failure duration), with the minimum, mean and maximum
// failure against the number of failed elements. PNG and SVG.
#pragma once

#include <string>

#include "cli/response_curves.h"

namespace velmo::cli {

struct PlotLabels {
  std::string title;        // run title
  std::string elementWord;  // "pipes", "pumps", "demand nodes", "nodes"
};

// Writes <basePath>.png and <basePath>.svg; false with a reason on failure.
bool drawResponseCurve(const ResponseCurve& curve, const PlotLabels& labels,
                       const std::string& basePath, std::string& error);

}  // namespace velmo::cli
