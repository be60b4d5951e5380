// The hydraulic solver's entry points, called by the toolkit API
// (toolkit/api). Each returns a published EPANET error or warning code
// (0 = success). Preconditions (102 no network, 103 solver not opened) are
// checked by the API before calling; these functions do the work.
#pragma once

#include "toolkit/project.h"

namespace engine {

int openHydraulics(Project& project);                  // ENopenH
int initHydraulics(Project& project, int initFlag);    // ENinitH (flag: 1 save, 10 re-init flows, 11 both)
int runHydraulics(Project& project, long* timeSec);    // ENrunH: solve the current period; warnings 1-6
int nextHydraulics(Project& project, long* stepSec);   // ENnextH: advance to the next period; 0 at the end
void closeHydraulics(Project& project);                // ENcloseH
int solveHydraulics(Project& project);                 // ENsolveH: a whole run
// The saved periods' part of ENnextH: the period as it stands when the
// caller moves on (0, or 308 when it cannot be kept), then its length. Also
// done by a run that follows an earlier one instead of solving
// (toolkit/hydraulics/prefix_reuse.h).
int keepSavedPeriod(Project& project);
void endSavedPeriod(Project& project, long step);
// Puts the project's hydraulic state back to its initial one (ENclose,
// ENopen) keeping the storage of its arrays for the next network.
void resetHydraulicState(Project& project);

// Changes made through the API while the solver is open take effect from
// the next solution. The API writes the model (Network) and calls these so
// the solver's own state follows.
void applyLinkStatus(Project& project, int link, LinkStatus status);   // EN_STATUS
void applyLinkSetting(Project& project, int link, double setting);     // EN_SETTING, EN_INITSETTING during a run
// Demands, patterns, controls and node data are read by the solver where it
// uses them; only the constants made from links, curves and options follow:
void optionsChanged(Project& project);            // units, headloss formula: every link and pump
void linkChanged(Project& project, int link);     // that link's resistance, minor loss, pump curve
void curvesChanged(Project& project);             // the pumps' curves

}  // namespace engine
