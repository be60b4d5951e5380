// Lagrangian time-driven transport (EPANET 2.2 manual, Water Quality
// chapter): within a hydraulic period each quality step reacts the water in
// pipes and tanks, then visits the nodes in flow order, mixing the water
// that reaches each node, adding source mass and releasing the mixture as
// new segments into the links that leave it.
#pragma once

#include "toolkit/hydraulics/hydraulic_state.h"
#include "toolkit/quality/quality_state.h"

namespace engine {

// Node-link incidence lists in routing order; link volumes.
void buildTopology(const Network& network, QualityState& state);

// Takes the flows and demands of a hydraulic period. At the first period
// the links are filled with the quality of their downstream node; later
// periods reverse the segments of links whose flow reversed.
void loadPeriod(const Network& network, const HydraulicSnapshot& period, QualityState& state, bool first);

// Advances the quality solution by one step of dt seconds starting at
// time (s, used for source patterns).
void transportStep(const Network& network, QualityState& state, long dt, long time);

}  // namespace engine
