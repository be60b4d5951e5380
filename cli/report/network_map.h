// The network map of one measure: links coloured by the failure their own
// failure caused (pipe and pump failure), or nodes by the failure that
// stressing them caused (demand increase, contaminant intrusion), on a
// perceptual scale; tanks, reservoirs and pumps as symbols; a colour bar
// with units; the five worst labelled. PNG and SVG, drawn with cairo.
#pragma once

#include <map>
#include <string>

#include "cli/report/map_geometry.h"

namespace velmo::cli::report {

struct Rgb {
  double r = 0, g = 0, b = 0;
};

// Viridis at t in [0, 1] (dark purple to yellow), interpolated from its
// published anchor colours.
Rgb viridis(double t);

// The map's colours come in kColourLevels + 1 steps of the scale (the
// colour bar shows the same steps): level 0 is no failure, the top level
// the largest value. The scale runs from yellow (no failure) to dark purple
// (the largest value), so that the worst stand out on white.
constexpr int kColourLevels = 100;
int colourLevel(double value, double largest);
Rgb levelColour(int level);
Rgb mapColour(double value, double largest);  // levelColour(colourLevel(...))

struct ElementValue {
  double value = 0;     // litres
  bool failed = false;  // the simulation failed: drawn apart, not on the scale
};

struct MapContent {
  std::string title;                           // e.g. "Pipe failure: demand at low pressure"
  std::string valueLabel;                      // colour bar heading, e.g. "Demand at low pressure"
  bool colourNodes = false;                    // demand and contaminant modes
  std::map<std::string, ElementValue> values;  // by element ID
};

// Pixel size of the drawing for a geometry (aspect kept).
void mapSize(const NetworkGeometry& geometry, double& width, double& height);

// Writes <basePath>.png and <basePath>.svg. False with a reason when the
// network has no coordinates (nothing is written) or a file fails.
bool drawNetworkMap(const NetworkGeometry& geometry, const MapContent& content,
                    const std::string& basePath, std::string& error);

}  // namespace velmo::cli::report
