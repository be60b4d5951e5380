// Drawing the response curves with cairo: one figure per aspect of service
// (pressure, supply, contamination), three panels each (volume affected,
// fraction affected, failure duration), with the minimum, mean and maximum
// failure against the number of failed elements. PNG and SVG.
#pragma once

#include <string>
#include <vector>

#include "cli/response_curves.h"

namespace velmo::cli {

struct PlotLabels {
  std::string title;        // run title
  int stressMode = 1;       // 1 pipe, 2 pump, 3 demand, 4 contaminant: names the x axis
  std::string meanNote;     // what the mean is taken over, shown under the legend
  std::vector<int> fewRunMagnitudes;  // drawn hollow: too few sound runs behind them
};

// The x-axis label of a stress mode: "Number of pipes failed", ...,
// "Number of nodes contaminated".
std::string magnitudeAxisLabel(int stressMode);

// Panel headings of an aspect: volume, fraction, duration.
std::vector<std::string> panelHeadings(const std::string& aspect);

// Points of fewRunMagnitudes are hollow, with a note under the legend.
// Values below 0 are "not computed" (the summary's -1): they are gaps in
// the curves, which are not drawn through, and the legend says so.
// Writes <basePath>.png and <basePath>.svg; false with a reason on failure.
bool drawResponseCurve(const ResponseCurve& curve, const PlotLabels& labels,
                       const std::string& basePath, std::string& error);

}  // namespace velmo::cli
