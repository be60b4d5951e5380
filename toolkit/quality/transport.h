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

// Fills every pipe with one parcel of the water of its end node (the node
// it runs to as written), the state at the start of a quality run; no link
// has a flow direction yet.
void fillLinks(const Network& network, QualityState& state);

// Takes the flows and demands of a hydraulic period, turns round the
// parcels of links whose flow changed sign and orders the nodes anew when
// any flow direction changed.
void loadPeriod(const Network& network, const SavedPeriod& period, QualityState& state);

// Advances the quality solution by one step of dt seconds starting at
// time (s, used for source patterns).
void transportStep(const Network& network, QualityState& state, long dt, long time);

}  // namespace engine
