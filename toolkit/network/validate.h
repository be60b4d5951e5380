// Checks of a network before a hydraulic analysis (ENopenH): enough nodes,
// a tank or reservoir, valid tank levels, pump and other curves, and every
// node connected to a tank or reservoir.
#pragma once

#include <string>
#include <vector>

#include "toolkit/network/network.h"

namespace engine {

// Returns 0, 223, 224, 233 or 110 (an element's data is invalid). The lines
// naming each faulty element ("Error 227: invalid head curve for pump P1")
// are appended to `reportLines`; the caller reports the returned code.
int validateNetwork(Network& net, std::vector<std::string>& reportLines);

}  // namespace engine
