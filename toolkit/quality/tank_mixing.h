// Tank mixing models of the EPANET 2.2 manual: complete mixing (MIXED),
// two-compartment mixing (2COMP), plug flow first-in first-out (FIFO) and
// last-in first-out (LIFO). Each takes the volume and mass that entered the
// tank over a quality step and the net volume change, updates the tank's
// water and sets the quality of the water it releases.
#pragma once

#include "toolkit/quality/quality_state.h"

namespace engine {

// Fills a tank with its initial volume of uniform quality.
void initTankSegments(QualityState& state, TankQuality& tank, double volumeFt3, double conc);

// volumeIn, massIn: inflow over the step; netVolume = inflow - outflow.
void mixTank(QualityState& state, TankQuality& tank, double volumeIn, double massIn, double netVolume);

}  // namespace engine
