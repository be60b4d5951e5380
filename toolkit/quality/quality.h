// The water-quality solver's entry points, called by the toolkit API.
// Each returns a published EPANET error code (0 = success). The hydraulic
// periods come from HydraulicState::periods, kept by a run started with
// ENinitH(1) that reached its end.
#pragma once

#include "toolkit/project.h"

namespace engine {

int openQuality(Project& project);                 // ENopenQ (104 when no saved hydraulics)
int initQuality(Project& project, int saveFlag);   // ENinitQ
int runQuality(Project& project, long* timeSec);   // ENrunQ: time of the current hydraulic period
int nextQuality(Project& project, long* stepSec);  // ENnextQ: advance to the next hydraulic period
int stepQuality(Project& project, long* timeLeft); // ENstepQ: one quality step
void closeQuality(Project& project);               // ENcloseQ
int solveQuality(Project& project);                // ENsolveQ

// Current quality per node and per link, in user units (mg/L, hours, percent).
double nodeQuality(const Project& project, int node);
// Mass a node's source has added since the quality run began, as
// EN_SOURCEMASS reports it.
double sourceMassAdded(const Project& project, int node);
double linkQuality(const Project& project, int link);

}  // namespace engine
