// Curve helpers shared by the reader, the API and the solvers: linear
// interpolation and the pump head curve fits of the EPANET manual.
#pragma once

#include <vector>

#include "toolkit/network/network.h"

namespace engine {

// y at x on a piecewise-linear curve, held at the end values outside it.
double interpolate(const std::vector<double>& x, const std::vector<double>& y, double at);

// Classifies pump `pumpIndex`'s head curve and fills its curve fields in
// internal units: a 1-point curve (design point; shutoff head 133% of the
// design head, maximum flow 200% of the design flow) or a 3-point curve
// starting at zero flow become the power function h = h0 - r q^n; any other
// curve is used as given (custom). Returns 0, 226 (no curve or power) or
// 227 (invalid curve).
int updatePumpCurve(Network& net, int pumpIndex);

// Tank volume (ft3) at head h (ft) for tank `tankIndex`, cylindrical or from
// its volume curve.
double tankVolumeAt(const Network& net, int tankIndex, double headFt);

}  // namespace engine
